#pragma once
// Qt's own texts (file dialogs, the standard buttons of message boxes, the
// context menus of text fields, key names such as "Strg+O") in the interface
// language. Qt ships them as catalogs of its own beside the library; without
// one loaded they stay English.

#include <QString>

namespace korvane {

// Makes Qt's own texts speak `code` ("de", "en"), replacing the catalog of
// the language before. English needs no catalog. Where the catalog for
// `code` is missing from `folder` (by default Qt's translations folder),
// Qt's texts fall back to English and the log says so once per language.
// Returns the language Qt's texts speak afterwards.
QString useQtTranslations(const QString& code, const QString& folder = {});

}  // namespace korvane
