#include "surface_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "surface_art.h"

namespace korvane {

namespace {

std::array<ElementPicture, 64> buildTable() {
    std::array<ElementPicture, 64> table{};
    auto put = [&table](int element, const char* name, int x, int y, int w, int h) {
        table[static_cast<std::size_t>(element)] = ElementPicture{element, name, x, y, w, h};
    };

    static const char* const faders[9] = {"Fader1",    "ImgFader2", "ImgFader3", "ImgFader4", "ImgFader5",
                                          "ImgFader6", "ImgFader7", "ImgFader8", "ImgFaderM"};
    static const char* const keys[9] = {"ImgTaste1", "ImgTaste2", "ImgTaste3", "ImgTaste4", "ImgTaste5",
                                        "ImgTaste6", "ImgTaste7", "ImgTaste8", "ImgTasteM"};
    static const char* const upper[9] = {"ImgInk1o", "ImgInk2o", "ImgInk3o", "ImgInk4o", "ImgInk5o",
                                         "ImgInk6o", "ImgInk7o", "ImgInk8o", "ImgInkMo"};
    static const char* const lower[9] = {"ImgInk1u", "ImgInk2u", "ImgInk3u", "ImgInk4u", "ImgInk5u",
                                         "ImgInk6u", "ImgInk7u", "ImgInk8u", "ImgInkMu"};
    for (int k = 0; k < 9; ++k) {
        put(k, faders[k], 46 + 72 * k, 222, 28, 73);
        put(9 + k, keys[k], 11 + 72 * k, 128, 28, 20);
        // Strip 1 numbers its lower knob first; every other strip its upper one.
        put(k == 0 ? 30 : 29 + 2 * k, upper[k], 8 + 72 * k, 24, 33, 33);
        put(k == 0 ? 29 : 30 + 2 * k, lower[k], 8 + 72 * k, 72, 33, 33);
    }

    static const char* const functions[5] = {"ImgTasteF1", "ImgTasteF2", "ImgTasteF3", "ImgTasteF4",
                                             "ImgTasteF5"};
    for (int i = 0; i < 5; ++i) put(18 + i, functions[i], 687, 144 + 48 * i, 28, 20);

    static const char* const transport[6] = {"ImgTasteRew",  "ImgTasteForw", "ImgTastePlay",
                                             "ImgTasteStop", "ImgTasteRec",  "ImgTasteInt"};
    for (int i = 0; i < 6; ++i) put(23 + i, transport[i], 749 + 40 * i, 128, 28, 20);

    put(47, "ImgJogShuttle", 780, 170, 177, 193);

    struct Marker {
        int element;
        const char* name;
        int x, y;
    };
    static const Marker markers[16] = {
        {63, "JogWheel00", 860, 188}, {59, "JogWheel01", 876, 190}, {57, "JogWheel02", 892, 195},
        {61, "JogWheel03", 907, 204}, {53, "JogWheel04", 921, 215}, {49, "JogWheel05", 932, 229},
        {51, "JogWheel06", 938, 246}, {55, "JogWheel07", 939, 264}, {54, "JogWheelF8", 786, 281},
        {50, "JogWheelF9", 783, 264}, {48, "JogWheelFA", 785, 246}, {52, "JogWheelFB", 791, 229},
        {60, "JogWheelFC", 801, 215}, {56, "JogWheelFD", 814, 204}, {58, "JogWheelFE", 829, 195},
        {62, "JogWheelFF", 844, 190},
    };
    for (const Marker& m : markers) {
        // The -2 marker's picture is two pixels shorter than the others.
        put(m.element, m.name, m.x, m.y, 13, m.element == 58 ? 11 : 13);
    }
    return table;
}

// Design size of the label text, and the least size it is ever seen at.
constexpr qreal kLabelPixels = 9.0;
constexpr qreal kLeastShownPixels = 7.5;

QPointF jogCentre() {
    const ElementPicture& jog = elementPictures()[47];
    return {jog.x + art::kJogCentreX, jog.y + art::kJogCentreY};
}

}  // namespace

const std::array<ElementPicture, 64>& elementPictures() {
    static const std::array<ElementPicture, 64> table = buildTable();
    return table;
}

LabelPlace labelPlace(int element) {
    if (element < 0 || element >= 64) return {};
    const ElementPicture& e = elementPictures()[static_cast<std::size_t>(element)];
    // The strip a fader, knob or strip key belongs to.
    const auto stripLeft = [&e](int offset) {
        return qreal(kStripX0 + kStripStep * ((e.x - offset) / kStripStep));
    };
    if (element <= 8) return {QRectF(stripLeft(46) + 1.0, 364.0, 70.0, 14.0)};
    if (element <= 17) return {QRectF(stripLeft(11) + 1.0, 110.0, 42.0, 14.0)};
    if (element <= 22) return {QRectF(kFunctionPlateX + 2.0, e.y - 17.0, 66.0, 14.0)};
    if (element <= 28) return {QRectF(e.x + e.width / 2.0 - 20.0, 110.0, 40.0, 14.0)};
    if (element <= 46) {
        // Upper knobs sit at y 24, lower ones at 72.
        const bool upper = e.y < 50;
        return {QRectF(stripLeft(8) + 1.0, upper ? 7.0 : 57.5, 48.0, 13.0)};
    }
    if (element == 47) return {QRectF(kTransportPlateX + 2.0, 348.0, 72.0, 14.0)};
    // A wheel position: along the radius, from just inside its marker
    // towards the centre.
    const QPointF centre = jogCentre();
    const QPointF marker(e.x + e.width / 2.0, e.y + e.height / 2.0);
    const QPointF towards = centre - marker;
    const qreal distance = std::hypot(towards.x(), towards.y());
    constexpr qreal kInset = 8.0, kLength = 24.0;
    const QPointF mid = marker + towards * ((kInset + kLength / 2.0) / distance);
    // Text reads left to right: on the left half it runs towards the centre,
    // on the right half away from it.
    qreal angle = std::atan2(towards.y(), towards.x()) * 180.0 / std::numbers::pi;
    if (angle > 90.0) angle -= 180.0;
    if (angle < -90.0) angle += 180.0;
    return {QRectF(mid.x() - kLength / 2.0, mid.y() - 6.0, kLength, 12.0), angle};
}

QRectF ringLabelPlace() { return QRectF(916.0, 348.0, 76.0, 14.0); }

void paintElementLabels(QPainter& p, const std::array<QString, 64>& labels, const QString& ring,
                        qreal scale) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const qreal least = scale > 0.0 ? kLeastShownPixels / scale : kLeastShownPixels;
    QFont font = p.font();
    font.setBold(true);
    font.setStyleHint(QFont::SansSerif);
    for (int n = 0; n <= 64; ++n) {
        const QString& label = n < 64 ? labels[static_cast<std::size_t>(n)] : ring;
        if (label.isEmpty()) continue;
        const LabelPlace place = n < 64 ? labelPlace(n) : LabelPlace{ringLabelPlace()};
        // The largest size up to the design size at which the text fits its
        // place, but never less than legible.
        qreal pixels = std::min(kLabelPixels, place.rect.height() - 3.0);
        // Pixel sizes are whole numbers: the text is set at twice its size
        // and painted at half, for steps of half a pixel.
        const auto at = [&font](qreal size) {
            QFont f = font;
            f.setPixelSize(std::max(1, int(std::lround(size * 2.0))));
            return f;
        };
        while (pixels > least &&
               QFontMetricsF(at(pixels)).horizontalAdvance(label) / 2.0 > place.rect.width() - 4.0)
            pixels -= 0.5;
        pixels = std::max(pixels, least);
        const QFont shown = at(pixels);
        const qreal textWidth = QFontMetricsF(shown).horizontalAdvance(label) / 2.0;
        const qreal height = std::max(place.rect.height(), pixels + 3.0);
        const qreal width = std::max(place.rect.width(), textWidth + 4.0);
        // Centred on the place, wider or taller where the text needs it.
        const QPointF c = place.rect.center();
        const QRectF pill(-width / 2.0, -height / 2.0, width, height);
        const QRectF tight(-(textWidth + 4.0) / 2.0, -height / 2.0, textWidth + 4.0, height);

        p.save();
        p.translate(c);
        p.rotate(place.angle);
        // A dark pill behind light text reads on the light plates, the dark
        // wheel and the background alike, on screen and on paper.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(24, 26, 28, 225));
        const QRectF back = place.angle != 0.0 ? tight : pill;
        p.drawRoundedRect(back, 3.0, 3.0);
        p.scale(0.5, 0.5);
        p.setFont(shown);
        p.setPen(QColor(245, 244, 236));
        p.drawText(QRectF(back.x() * 2.0, back.y() * 2.0, back.width() * 2.0, back.height() * 2.0),
                   Qt::AlignCenter, label);
        p.restore();
    }
    p.restore();
}

void paintSurface(QPainter& p, const std::array<TEingabeElementFarbe, 64>& states, qreal ratio) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.fillRect(QRectF(0, 0, kBackgroundWidth, kBackgroundHeight), QColor::fromRgb(kBackgroundColour));
    const auto put = [&p](qreal x, qreal y, const QPixmap& art) {
        p.drawPixmap(QRectF(QPointF(x, y), art.deviceIndependentSize()), art, QRectF(art.rect()));
    };
    for (int k = 0; k < 9; ++k) put(kStripX0 + kStripStep * k, 0, art::drawStrip(k, ratio));
    put(kFunctionPlateX, kFunctionPlateY, art::drawFunctionPlate(ratio));
    put(kTransportPlateX, kTransportPlateY, art::drawTransportPlate(ratio));
    QFont font = p.font();
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(150, 150, 150));
    p.drawText(QRectF(768, 370, 200, 24), Qt::AlignCenter, QStringLiteral("Korvane Editor"));
    // The wheel before the positions that lie on it.
    const auto drawOne = [&](int n) {
        const ElementPicture& e = elementPictures()[static_cast<std::size_t>(n)];
        const TEingabeElementFarbe s = states[static_cast<std::size_t>(n)];
        if (n <= 8) {
            put(e.x, e.y, art::drawFader(s, ratio));
        } else if (n <= 28) {
            put(e.x, e.y, art::drawTaster(s, ratio));
        } else if (n <= 46) {
            put(e.x, e.y, art::drawInk(s, ratio));
        } else if (n == 47) {
            put(e.x, e.y, art::drawJog(s, ratio));
        } else {
            put(e.x, e.y, art::drawJogMarker(s, ratio));
        }
    };
    for (int n = 0; n < 48; ++n) drawOne(n);
    for (int n = 48; n < 64; ++n) drawOne(n);
    p.restore();
}

}  // namespace korvane
