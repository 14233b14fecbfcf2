/*
 * Switches Qt's built-in texts to another language by replacing at most one installed qtbase
 * QTranslator. Three function-local statics carry the state from call to call: the translator
 * installed now, the language Qt speaks, and the codes already logged as missing, so a missing
 * catalog is reported once per language.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTranslator>

#include "log_class.h"

namespace korvane {

QString useQtTranslations(const QString& code, const QString& folder) {
    static QPointer<QTranslator> installed;
    static QString speaking = QStringLiteral("en");
    static QSet<QString> reportedMissing;
    auto* app = QCoreApplication::instance();
    if (!app) return speaking;
    // A repeated call does nothing. A QPointer reads null once its translator is destroyed, so a
    // non-English code then loads its catalog again.
    if (code == speaking && (installed || code == QStringLiteral("en"))) return speaking;

    // The new catalog is read before the old one goes, so a missing file
    // never leaves the texts half switched.
    QTranslator* next = nullptr;
    if (code != QStringLiteral("en")) {
        const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
        next = new QTranslator(app);
        if (!next->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), where)) {
            delete next;
            next = nullptr;
            if (!reportedMissing.contains(code)) {
                reportedMissing.insert(code);
                LogInfo("language: no Qt translation '" + code.toStdString() + "' in " + where.toStdString() +
                        ", Qt's own texts stay English");
            }
        }
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (next) QCoreApplication::installTranslator(next);
    installed = next;
    speaking = next ? code : QStringLiteral("en");
    return speaking;
}

}  // namespace korvane
