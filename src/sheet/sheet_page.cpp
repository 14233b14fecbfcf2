/*
 * Draws the sheet of one configuration as a single landscape page with QPainter, and wraps that
 * drawing into a PDF. paintSheet scales the painter so that one unit is a tenth of a millimetre.
 * It then lays out the page from top to bottom: the title, the labelled surface on the left with
 * the description and assignment count beside it, the table of rows in one or two blocks, and the
 * footer. It restores the painter's state at the end, so a caller can go on drawing with the same
 * painter. paperFor picks the paper from a locale's country, and sheetPdf renders paintSheet into
 * an in-memory buffer at 600 dpi.
 */
#include "sheet_page.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "surface_layout.h"
#include "texts.h"
#include "version.h"

namespace korvane::sheet {
namespace {

// The page is laid out in tenths of a millimetre: font pixel sizes are whole
// numbers, and a tenth of a millimetre is fine enough for text on paper.
constexpr qreal kUnitsPerMm = 10.0;

// Converts using the view's length, so the view need not be null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont fontOf(int units, bool bold = false) {
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    f.setFamily(QStringLiteral("DejaVu Sans"));
    // After the painter's scale, a pixel size counts layout units, so 55 gives a 5.5 mm font.
    // Sizes below one are raised to one.
    f.setPixelSize(std::max(1, units));
    f.setBold(bold);
    // Without shaping Latin text keeps "fi" as two letters instead of one
    // ligature glyph, which a PDF reader's search and copy would not find.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Text cut to width with an ellipsis where it is longer.
void cell(QPainter& p, const QRectF& r, const QString& s) {
    // Fits the text to the rectangle's width in the painter's current font, cutting the end with
    // an ellipsis, and centres it vertically.
    const QString shown = QFontMetricsF(p.font()).elidedText(s, Qt::ElideRight, r.width());
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace

void paintSheet(QPainter& p, QSizeF areaMm, qreal marginMm, const SheetContent& c, std::string_view lang) {
    p.save();
    // Without a device the painter is taken to be at 96 dpi.
    const qreal dpi = p.device() ? p.device()->logicalDpiX() : 96.0;
    // Maps layout units to device pixels. At 600 dpi one unit is 600 / 25.4 / 10 ≈ 2.36 pixels,
    // and a 10 mm margin is 100 units.
    p.scale(dpi / 25.4 / kUnitsPerMm, dpi / 25.4 / kUnitsPerMm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The usable area is areaMm minus the margin on every side, in layout units.
    const QRectF page(marginMm * kUnitsPerMm, marginMm * kUnitsPerMm,
                      (areaMm.width() - 2 * marginMm) * kUnitsPerMm,
                      (areaMm.height() - 2 * marginMm) * kUnitsPerMm);
    const QColor ink(20, 20, 20), muted(90, 90, 90);

    // Title.
    p.setPen(ink);
    p.setFont(fontOf(55, true));
    const qreal titleHeight = 75;
    cell(p, QRectF(page.left(), page.top(), page.width(), titleHeight),
         qs(textWith("sheet.title", lang, c.configuration)));

    // The surface on the left, as wide as leaves room for the description.
    const qreal top = page.top() + titleHeight + 25;
    // The surface takes 64% of the page width, rounded to a whole unit. panelScale converts the
    // artwork's own coordinates to units, and the height follows at the same scale.
    const qreal pictureWidth = std::round(page.width() * 0.64);
    const qreal panelScale = pictureWidth / kBackgroundWidth;
    const qreal pictureHeight = kBackgroundHeight * panelScale;
    {
        std::array<TEingabeElementFarbe, 64> states{};
        std::array<QString, 64> labels;
        for (std::size_t n = 0; n < 64; ++n) {
            // Assigned elements are drawn black, dangling ones red and unassigned ones blue.
            states[n] = c.map.state[n] == ElementState::Assigned   ? EEIMG_BLACK
                        : c.map.state[n] == ElementState::Dangling ? EEIMG_RED
                                                                   : EEIMG_BLUE;
            labels[n] = qs(c.map.label[n]);
        }
        p.save();
        p.translate(page.left(), top);
        p.scale(panelScale, panelScale);
        // Enough artwork detail for print without making the file heavy.
        const qreal deviceRatio = panelScale * dpi / 25.4 / kUnitsPerMm;
        paintSurface(p, states, std::clamp(deviceRatio, 1.0, 3.0));
        paintElementLabels(p, labels, qs(c.map.ring), 1.0);
        p.restore();
    }

    // Beside it: the description and how much is assigned.
    {
        const QRectF side(page.left() + pictureWidth + 50, top, page.width() - pictureWidth - 50,
                          pictureHeight);
        p.setFont(fontOf(32));
        p.setPen(ink);
        qreal y = side.top();
        const qreal line = QFontMetricsF(p.font()).lineSpacing();
        // Each description line is word-wrapped into what is left of the side area. Once another
        // line would run past the bottom, the rest are dropped. The wrapped bounding box, not one
        // line height, advances y, so a wrapped line takes its full height.
        for (const std::string& d : c.description) {
            const QRectF bounds = p.boundingRect(QRectF(side.left(), y, side.width(), side.bottom() - y),
                                                 Qt::TextWordWrap, qs(d));
            if (y + line > side.bottom()) break;
            p.drawText(QRectF(side.left(), y, side.width(), side.bottom() - y), Qt::TextWordWrap, qs(d));
            y += std::max(line, bounds.height());
        }
        p.setPen(muted);
        p.setFont(fontOf(28));
        const QString count =
            qs(c.rows.empty() ? std::string(text("sheet.none", lang))
                              : textWith("sheet.assigned", lang, std::to_string(c.rows.size())));
        // The count sits in the bottom 4 mm of the side area; with no rows it shows the sheet.none
        // text instead.
        p.drawText(QRectF(side.left(), side.bottom() - 40, side.width(), 40), Qt::AlignLeft | Qt::AlignBottom,
                   count);
    }

    // The table below, in one or two blocks side by side.
    const qreal footer = 35;
    const QRectF tableArea(page.left(), top + pictureHeight + 40, page.width(),
                           page.bottom() - footer - (top + pictureHeight + 40));
    const int n = static_cast<int>(c.rows.size());
    // More than 18 rows are split into two blocks side by side. perBlock rounds up, so 25 rows
    // give 13 in the first block and 12 in the second.
    const int blocks = n > 18 ? 2 : 1;
    const int perBlock = std::max(1, (n + blocks - 1) / blocks);
    const qreal gap = 60;
    const qreal blockWidth = (tableArea.width() - gap * (blocks - 1)) / blocks;
    // The header takes a row too, hence perBlock + 1. A row is at most 4.2 mm, and the font is 64%
    // of it, so 42 units give a 26-unit font.
    const qreal rowHeight = std::min(42.0, tableArea.height() / (perBlock + 1));
    const int fontUnits = int(std::floor(rowHeight * 0.64));
    // Element, group, message, what it sends.
    const qreal share[4] = {0.31, 0.22, 0.26, 0.21};
    const char* heads[4] = {"sheet.column.element", "sheet.column.group", "sheet.column.message",
                            "sheet.column.label"};
    // With no rows the n > 0 condition skips the whole table, header included.
    for (int b = 0; b < blocks && n > 0; ++b) {
        const qreal left = tableArea.left() + b * (blockWidth + gap);
        const auto columns = [&](qreal y, const QString(&cells)[4]) {
            qreal x = left;
            for (int k = 0; k < 4; ++k) {
                const qreal w = blockWidth * share[k];
                // Each cell keeps 1 mm free on either side inside its column.
                cell(p, QRectF(x + 10, y, w - 20, rowHeight), cells[k]);
                x += w;
            }
        };
        qreal y = tableArea.top();
        p.fillRect(QRectF(left, y, blockWidth, rowHeight), QColor(215, 215, 215));
        p.setPen(ink);
        p.setFont(fontOf(fontUnits, true));
        const QString headCells[4] = {qs(text(heads[0], lang)), qs(text(heads[1], lang)),
                                      qs(text(heads[2], lang)), qs(text(heads[3], lang))};
        columns(y, headCells);
        y += rowHeight;
        p.setFont(fontOf(fontUnits));
        for (int i = b * perBlock; i < std::min(n, (b + 1) * perBlock); ++i, y += rowHeight) {
            const SheetRow& r = c.rows[static_cast<std::size_t>(i)];
            // Every second row of a block is shaded, counted from the block's own first row.
            if ((i - b * perBlock) % 2 == 1)
                p.fillRect(QRectF(left, y, blockWidth, rowHeight), QColor(241, 241, 241));
            p.setPen(r.dangling ? QColor(170, 0, 0) : ink);
            const QString cells[4] = {qs(r.elementName), qs(r.group), qs(r.message),
                                      qs(r.dangling ? r.sentence : r.label)};
            columns(y, cells);
        }
        p.setPen(QPen(QColor(160, 160, 160), 2));
        // A closing rule under the last row of each block.
        p.drawLine(QPointF(left, y), QPointF(left + blockWidth, y));
    }

    p.setPen(muted);
    p.setFont(fontOf(24));
    p.drawText(QRectF(page.left(), page.bottom() - footer, page.width(), footer),
               Qt::AlignRight | Qt::AlignBottom, qs(textWith("sheet.footer", lang, kVersion)));
    // Undoes the scale, pen and font changes made since the first save.
    p.restore();
}

QPageSize paperFor(const QLocale& locale) {
    // The two-letter code of the locale's country, checked against usesLetterPaper's list.
    const QString territory = QLocale::territoryToCode(locale.territory());
    return QPageSize(usesLetterPaper(territory.toStdString()) ? QPageSize::Letter : QPageSize::A4);
}

QByteArray sheetPdf(const SheetContent& content, std::string_view language, const QPageSize& paper) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        // Zero page margins, because paintSheet draws its own 10 mm margin inside the full page
        // rectangle.
        writer.setPageLayout(QPageLayout(paper, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(qs(textWith("sheet.title", language, content.configuration)));
        writer.setCreator(qs(textWith("sheet.footer", language, kVersion)));
        QPainter painter(&writer);
        paintSheet(painter, writer.pageLayout().fullRect(QPageLayout::Millimeter).size(), 10.0, content,
                   language);
    }
    return bytes;
}

}  // namespace korvane::sheet
