#pragma once
// The printed sheet as one landscape page: title, the surface with its
// labels, the description and the table of assigned elements. Drawn with a
// QPainter onto any paint device (a PDF, a printer, its preview, an image);
// needs Qt Gui, not the windows.

#include <QByteArray>
#include <QPageSize>
#include <QSizeF>
#include <string_view>

#include "sheet_content.h"

class QPainter;
class QLocale;

namespace korvane::sheet {

// Draws the sheet onto painter, whose origin is the top left of an area of
// areaMm millimetres on its device; margin is left free inside it.
void paintSheet(QPainter& painter, QSizeF areaMm, qreal marginMm, const SheetContent& content,
                std::string_view language);

// A4, or Letter where the locale's country uses Letter.
QPageSize paperFor(const QLocale& locale);

// The sheet as a one-page PDF document in landscape (text as text, so it can
// be searched and copied). Needs a QGuiApplication.
QByteArray sheetPdf(const SheetContent& content, std::string_view language, const QPageSize& paper);

}  // namespace korvane::sheet
