// Surface map: layout of the element pictures, the image lists, colouring,
// the fader move and the tag lookup.

#include "surface_map.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

using namespace korvane;

namespace {

// Where every element picture must lie, written out row by row from the
// layout of the device picture rather than computed the way the map does.
struct Expected {
    // Object name the picture must carry; the tests find it with findChild on the panel, and the
    // loop also proves that no name appears twice.
    const char* name;
    // Element number passed to map_->element(); the picture's Tag equals it, except for element 0,
    // whose tag is 64 because tag 0 is left for decorations.
    int element;
    // Position and size in panel pixels, compared exactly with picture->geometry().
    int x, y, width, height;
};

// Covers elements 0 to 63, each exactly once, listed in panel order rather than number order: the
// upper and lower encoders swap numbers in strip 1, and the wheel positions alternate between the
// two sides of the ring.
const Expected kLayout[64] = {
    {"Fader1", 0, 46, 222, 28, 73},         {"ImgFader2", 1, 118, 222, 28, 73},
    {"ImgFader3", 2, 190, 222, 28, 73},     {"ImgFader4", 3, 262, 222, 28, 73},
    {"ImgFader5", 4, 334, 222, 28, 73},     {"ImgFader6", 5, 406, 222, 28, 73},
    {"ImgFader7", 6, 478, 222, 28, 73},     {"ImgFader8", 7, 550, 222, 28, 73},
    {"ImgFaderM", 8, 622, 222, 28, 73},     {"ImgTaste1", 9, 11, 128, 28, 20},
    {"ImgTaste2", 10, 83, 128, 28, 20},     {"ImgTaste3", 11, 155, 128, 28, 20},
    {"ImgTaste4", 12, 227, 128, 28, 20},    {"ImgTaste5", 13, 299, 128, 28, 20},
    {"ImgTaste6", 14, 371, 128, 28, 20},    {"ImgTaste7", 15, 443, 128, 28, 20},
    {"ImgTaste8", 16, 515, 128, 28, 20},    {"ImgTasteM", 17, 587, 128, 28, 20},
    {"ImgInk1o", 30, 8, 24, 33, 33},        {"ImgInk1u", 29, 8, 72, 33, 33},
    {"ImgInk2o", 31, 80, 24, 33, 33},       {"ImgInk2u", 32, 80, 72, 33, 33},
    {"ImgInk3o", 33, 152, 24, 33, 33},      {"ImgInk3u", 34, 152, 72, 33, 33},
    {"ImgInk4o", 35, 224, 24, 33, 33},      {"ImgInk4u", 36, 224, 72, 33, 33},
    {"ImgInk5o", 37, 296, 24, 33, 33},      {"ImgInk5u", 38, 296, 72, 33, 33},
    {"ImgInk6o", 39, 368, 24, 33, 33},      {"ImgInk6u", 40, 368, 72, 33, 33},
    {"ImgInk7o", 41, 440, 24, 33, 33},      {"ImgInk7u", 42, 440, 72, 33, 33},
    {"ImgInk8o", 43, 512, 24, 33, 33},      {"ImgInk8u", 44, 512, 72, 33, 33},
    {"ImgInkMo", 45, 584, 24, 33, 33},      {"ImgInkMu", 46, 584, 72, 33, 33},
    {"ImgTasteF1", 18, 687, 144, 28, 20},   {"ImgTasteF2", 19, 687, 192, 28, 20},
    {"ImgTasteF3", 20, 687, 240, 28, 20},   {"ImgTasteF4", 21, 687, 288, 28, 20},
    {"ImgTasteF5", 22, 687, 336, 28, 20},   {"ImgTasteRew", 23, 749, 128, 28, 20},
    {"ImgTasteForw", 24, 789, 128, 28, 20}, {"ImgTastePlay", 25, 829, 128, 28, 20},
    {"ImgTasteStop", 26, 869, 128, 28, 20}, {"ImgTasteRec", 27, 909, 128, 28, 20},
    {"ImgTasteInt", 28, 949, 128, 28, 20},  {"ImgJogShuttle", 47, 780, 170, 177, 193},
    {"JogWheel00", 63, 860, 188, 13, 13},   {"JogWheelF8", 54, 786, 281, 13, 13},
    {"JogWheel01", 59, 876, 190, 13, 13},   {"JogWheelF9", 50, 783, 264, 13, 13},
    {"JogWheel02", 57, 892, 195, 13, 13},   {"JogWheelFA", 48, 785, 246, 13, 13},
    {"JogWheel03", 61, 907, 204, 13, 13},   {"JogWheelFB", 52, 791, 229, 13, 13},
    {"JogWheel04", 53, 921, 215, 13, 13},   {"JogWheelFC", 60, 801, 215, 13, 13},
    {"JogWheel05", 49, 932, 229, 13, 13},   {"JogWheelFD", 56, 814, 204, 13, 13},
    {"JogWheel06", 51, 938, 246, 13, 13},   {"JogWheelFE", 58, 829, 195, 13, 11},
    {"JogWheel07", 55, 939, 264, 13, 13},   {"JogWheelFF", 62, 844, 190, 13, 13},
};

// A control that reuses the picture class; the lookup must not take it for
// an element picture. It deliberately declares no meta object of its own.
class DerivedImage : public TImage {
public:
    using TImage::TImage;
};

// Counts the mouse presses an object receives itself.
class PressCounter : public QObject {
public:
    // Presses seen so far; the test reads it after one click on the panel.
    int presses = 0;
    // Installed as an event filter on the panel, so it sees only the events sent to the panel
    // itself and not those its children take.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        // Returning false passes each event on, so counting never changes how the panel behaves.
        return false;
    }
};

// Which of the four colours an image shows: the hue most of its strongly
// coloured pixels have, or black when hardly any pixel is coloured.
// Mean difference per channel (0..255) between a picture drawn at another
// size and the design picture smoothly scaled to that size: small for the
// same picture, large for one cut off or shifted.
double differenceFromScaled(const QPixmap& drawn, const QPixmap& design) {
    // Both images are converted to premultiplied ARGB so the two pixel() values share one format,
    // and fully transparent pixels compare as zero whatever colour they hold.
    const QImage a = drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The design is stretched to exactly the drawn size, ignoring aspect ratio, so the two images
    // pair up pixel by pixel.
    const QImage b = design.toImage()
                         .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Each pixel adds its absolute difference over all four channels; a pixel that differs
            // by 10 in red only adds 10.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    // Dividing by four channels times the pixel count gives the mean per channel; a 28×20 picture
    // with a sum of 5600 yields 5600 / (4 × 560) = 2.5.
    return sum / (4.0 * a.width() * a.height());
}

// Counts hues over the opaque pixels only and maps them to one of the four states, so a test can
// tell which colour a pixmap was drawn in without comparing exact pixels.
TEingabeElementFarbe dominantColour(const QPixmap& pixmap) {
    // Non-premultiplied ARGB32, so QColor receives the real RGB values and the hue is not darkened
    // by alpha.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, red = 0, green = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Pixels with alpha below 200 are ignored completely; antialiased edges and
            // transparent margins count neither as opaque nor as coloured.
            if (c.alpha() < 200) continue;
            ++opaque;
            // Grey, dark or washed-out pixels still count as opaque but add to no colour.
            if (c.hsvSaturationF() < 0.45 || c.valueF() < 0.3) continue;
            const int hue = c.hsvHue();
            // Red wraps around 0, covering hues below 20 or above 340; green is 90 to 160 and blue
            // 190 to 250; hues in the gaps count for none.
            if (hue < 20 || hue > 340) ++red;
            if (hue >= 90 && hue <= 160) ++green;
            if (hue >= 190 && hue <= 250) ++blue;
        }
    }
    // The result is black when coloured pixels are under a tenth of the opaque ones: with 500
    // opaque pixels and 40 coloured, 400 < 500 gives black.
    if ((red + green + blue) * 10 < opaque) return EEIMG_BLACK;
    // Red must beat both others strictly; otherwise green must beat blue, so a tie between green
    // and blue gives blue.
    if (red > green && red > blue) return EEIMG_RED;
    return green > blue ? EEIMG_GREEN : EEIMG_BLUE;
}

// Renders a widget alone onto a transparent canvas (no parent background).
QImage renderAlone(QWidget* widget) {
    // Same size as the widget, so pixel coordinates match the widget's own.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // Untouched pixels keep alpha 0, which lets pictureKeepsItsOwnSize prove that nothing is drawn
    // below the image.
    image.fill(Qt::transparent);
    // Empty render flags leave out both the window background and the children, so only the
    // widget's own painting reaches the image.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

}  // namespace

// Each private slot is one Qt test; init and cleanup run around every slot, so each test gets a
// new window, panel and map and no geometry or colour carries over.
class SurfaceMapTest : public QObject {
    Q_OBJECT

private slots:
    // The map is built on panel_, a child of window_, so lookups that start from window_ reach the
    // pictures through the panel.
    void init() {
        window_ = std::make_unique<QWidget>();
        // Owned by window_ as its Qt parent; the raw pointer is only a handle.
        panel_ = new QWidget(window_.get());
        map_ = std::make_unique<SurfaceMap>(panel_);
    }
    // The map is destroyed first, while the panel and its pictures still exist; destroying the
    // window then deletes the panel and every child.
    void cleanup() {
        map_.reset();
        window_.reset();
    }

    // For every table entry, checks its name, geometry, tag, the map's own lookup and
    // clickability.
    void elementPicturesLieWhereTheDeviceHasThem() {
        QSet<QString> seen;
        for (const Expected& e : kLayout) {
            const QString name = QString::fromLatin1(e.name);
            auto* picture = panel_->findChild<TImage*>(name);
            QVERIFY2(picture != nullptr, e.name);
            QCOMPARE(picture->geometry(), QRect(e.x, e.y, e.width, e.height));
            QCOMPARE(picture->Tag(), e.element == 0 ? 64 : e.element);
            QCOMPARE(map_->element(e.element), picture);
            QVERIFY2(picture->isClickable(), e.name);
            // A repeated name would let findChild return the same picture for two entries.
            QVERIFY(!seen.contains(name));
            seen.insert(name);
        }
        // element() gives null outside 0 to 63, on both sides.
        QCOMPARE(map_->element(64), nullptr);
        QCOMPARE(map_->element(-1), nullptr);
    }

    void decorationFramesTheElementsAndLeavesTheMemoFree() {
        QCOMPARE(panel_->size(), QSize(995, 401));
        QCOMPARE(panel_->palette().color(QPalette::Window), QColor(60, 60, 60));
        struct Plate {
            int number;
            QRect rect;
        };
        // Decorations are named Image plus a number. Numbers 1 to 9 are 81 wide at a 72-pixel
        // step, so neighbouring strip plates overlap by 9 pixels; 10 and 14 lie around the column
        // of F keys and the row of transport keys.
        const Plate plates[] = {
            {1, {4, 0, 81, 401}},     {2, {76, 0, 81, 401}},    {3, {148, 0, 81, 401}},
            {4, {220, 0, 81, 401}},   {5, {292, 0, 81, 401}},   {6, {364, 0, 81, 401}},
            {7, {436, 0, 81, 401}},   {8, {508, 0, 81, 401}},   {9, {580, 0, 81, 401}},
            {10, {665, 96, 70, 291}}, {14, {738, 96, 257, 74}},
        };
        for (const Plate& plate : plates) {
            auto* image = panel_->findChild<TImage*>(QStringLiteral("Image%1").arg(plate.number));
            QVERIFY(image != nullptr);
            QCOMPARE(image->geometry(), plate.rect);
            // Plates carry tag 0, take no clicks, and have a picture drawn at exactly the plate's
            // size.
            QCOMPARE(image->Tag(), 0);
            QVERIFY(!image->isClickable());
            QCOMPARE(image->picture().size(), plate.rect.size());
        }
        auto* label = panel_->findChild<QLabel*>(QStringLiteral("Label5"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("Korvane Editor"));
        QVERIFY(label->font().bold());

        // No child of the panel may reach into this rectangle.
        const QRect memo(668, 8, 321, 81);
        for (QWidget* child : panel_->findChildren<QWidget*>()) {
            QVERIFY2(!child->geometry().intersects(memo), qPrintable(child->objectName()));
        }
        // Every element picture lies on the panel and above all plates.
        const QList<QObject*> order = panel_->children();
        // Sibling widgets are stacked in children() order, so a later index means the widget is
        // drawn on top; decoration 14 stands in for the plates here.
        for (TImage* picture : map_->elements()) {
            QVERIFY(panel_->rect().contains(picture->geometry()));
            QVERIFY(order.indexOf(picture) > order.indexOf(map_->decoration(14)));
        }
        // The shuttle picture comes before the last wheel position, so the position markers are
        // drawn above the shuttle that lies under them.
        QVERIFY(order.indexOf(map_->element(47)) < order.indexOf(map_->element(63)));
    }

    // Each label has a place of its own on the panel that covers no element
    // and not the description; the wheel's stand outside its round edge,
    // its positions' inside the ring.
    void labelPlacesKeepTheSurfaceReadable() {
        const QRectF memo(kMemoX, kMemoY, kMemoWidth, kMemoHeight);
        const QRectF panel(0, 0, kBackgroundWidth, kBackgroundHeight);
        const ElementPicture& jog = elementPictures()[47];
        // The wheel's centre is offset 88 and 102.8 from the jog picture's corner; with the jog at
        // 780, 170 this gives 868, 272.8, and 88 serves as the radius.
        const QPointF centre(jog.x + 88.0, jog.y + 102.8);
        // A rectangle counts as outside only when all four corners are at least 88 from the
        // centre.
        const auto outsideWheel = [&](const QRectF& r) {
            for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                if (std::hypot(c.x() - centre.x(), c.y() - centre.y()) < 88.0) return false;
            return true;
        };
        std::vector<QRectF> flat;
        for (int n = 0; n < 64; ++n) {
            const LabelPlace place = labelPlace(n);
            QVERIFY2(panel.contains(place.rect), qPrintable(QString::number(n)));
            QVERIFY(!place.rect.intersects(memo));
            // Wheel positions 48 to 63 sit on the ring and may be rotated, so they are left out of
            // the flat overlap check below.
            if (n >= 48) {
                // Along the radius, inside the ring of position markers.
                const QPointF mid = place.rect.center();
                // The label's centre must lie within 70 of the wheel centre, and its angle must
                // stay between -90 and 90 degrees.
                QVERIFY(std::hypot(mid.x() - centre.x(), mid.y() - centre.y()) < 70.0);
                QVERIFY(place.angle >= -90.0 && place.angle <= 90.0);
                continue;
            }
            // Every other label is unrotated and joins the list that is checked pair by pair.
            QCOMPARE(place.angle, 0.0);
            flat.push_back(place.rect);
            for (const ElementPicture& e : elementPictures()) {
                // The shuttle is skipped because its 177×193 rectangle covers the whole ring; the
                // shuttle's own label is kept outside the round wheel by outsideWheel instead.
                if (e.element == 47) continue;
                QVERIFY2(!place.rect.intersects(QRectF(e.x, e.y, e.width, e.height)),
                         qPrintable(QStringLiteral("%1 over %2").arg(n).arg(e.element)));
            }
        }
        // The ring label joins the flat list as its last entry, so the largest index in a failure
        // message stands for it.
        flat.push_back(ringLabelPlace());
        QVERIFY(outsideWheel(labelPlace(47).rect));
        QVERIFY(outsideWheel(ringLabelPlace()));
        for (std::size_t i = 0; i < flat.size(); ++i)
            for (std::size_t j = i + 1; j < flat.size(); ++j)
                QVERIFY2(!flat[i].intersects(flat[j]), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        // Element 64 has no place: its rectangle is empty.
        QVERIFY(labelPlace(64).rect.isEmpty());
    }

    // A label is drawn at its element's place and nowhere else.
    void labelsAreDrawnOnlyWhereTheyBelong() {
        // One element of each kind from the table: fader, key, F key, transport key, upper
        // encoder, shuttle and wheel position.
        for (const int element : {0, 9, 20, 26, 30, 47, 55}) {
            QImage image(kBackgroundWidth, kBackgroundHeight, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            std::array<QString, 64> labels;
            // Only this element gets a label; every other entry stays empty.
            labels[static_cast<std::size_t>(element)] = QStringLiteral("CC 7 · 1");
            {
                QPainter p(&image);
                paintElementLabels(p, labels, QString(), 1.0);
            }
            const QRect place = labelPlace(element).rect.toAlignedRect();
            // The label's centre pixel must be painted; this assumes the text covers its own
            // centre.
            QVERIFY2(qAlpha(image.pixel(place.center())) > 0, qPrintable(QString::number(element)));
            // The wheel position 55 is not among the places checked as empty elsewhere.
            for (const int other : {0, 9, 20, 26, 30, 47}) {
                if (other == element) continue;
                const QRect elsewhere = labelPlace(other).rect.toAlignedRect();
                QCOMPARE(qAlpha(image.pixel(elsewhere.center())), 0);
            }
        }
    }

    void lookupByNumberFollowsTheTagRule() {
        TImage* fader1 = map_->element(0);
        // Both 0 and 64 lead to fader 1, 63 leads to JogWheel00, and 65, -1 or a null parent give
        // null.
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 0), fader1);
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 64), fader1);
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 63)->objectName(), QStringLiteral("JogWheel00"));
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 65), nullptr);
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), -1), nullptr);
        QCOMPARE(Get_EingabeElement_By_Number(nullptr, 3), nullptr);

        // A derived picture with the same tag is ignored, even when it comes last.
        auto* derived = new DerivedImage(panel_);
        derived->setTag(5);
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 5), map_->element(5));
        // Among plain pictures the last one with the tag wins.
        auto* later = new TImage(panel_);
        later->setTag(5);
        auto* derivedAgain = new DerivedImage(panel_);
        derivedAgain->setTag(5);
        QCOMPARE(Get_EingabeElement_By_Number(window_.get(), 5), later);
        // Decorations carry tag 0, which never stands for an element.
        QVERIFY(Get_EingabeElement_By_Number(window_.get(), 0) != map_->decoration(1));
    }

    void imageListsHaveTheirSizesAndFourDistinctColours_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QSize>("size");
        // The first column indexes the lists array in the test; the second is the size every image
        // in that list must have.
        QTest::newRow("faders") << 0 << QSize(28, 68);
        QTest::newRow("buttons") << 1 << QSize(28, 20);
        QTest::newRow("encoders") << 2 << QSize(32, 32);
        QTest::newRow("jog shuttle") << 3 << QSize(177, 193);
        QTest::newRow("jog wheel positions") << 4 << QSize(13, 13);
    }
    void imageListsHaveTheirSizesAndFourDistinctColours() {
        QFETCH(int, list);
        QFETCH(QSize, size);
        // Same order as the data rows: faders, buttons, encoders, jog shuttle, wheel positions.
        const ImageList* lists[5] = {&ImageListFader(), &ImageListTaster(), &ImageListInk(), &ImageListJog(),
                                     &ImageListJogAussen()};
        const ImageList& images = *lists[list];
        QCOMPARE(images.size(), size);
        QCOMPARE(images.count(), 4);
        // Every state must draw in its own hue as judged by dominantColour.
        for (const TEingabeElementFarbe state : {EEIMG_BLUE, EEIMG_GREEN, EEIMG_BLACK, EEIMG_RED}) {
            const QPixmap image = images.image(state);
            QCOMPARE(image.size(), size);
            QCOMPARE(dominantColour(image), state);
            // Drawn once: every request hands out the same pixmap.
            QCOMPARE(images.image(state).cacheKey(), image.cacheKey());
            // For a scaled map or a dense screen the picture is drawn anew at
            // that size: the whole picture, larger or smaller than designed.
            for (const qreal ratio : {0.75, 2.0}) {
                const QPixmap drawn = images.image(state, ratio);
                // The pixel size rounds up: a 28×68 fader at 0.75 becomes 21×51, and a 13×13 wheel
                // position becomes 10×10.
                const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                                   static_cast<int>(std::ceil(size.height() * ratio)));
                QCOMPARE(drawn.size(), pixels);
                // The pixmap carries the ratio, so its logical size stays the designed size.
                QCOMPARE(drawn.devicePixelRatio(), ratio);
                QCOMPARE(dominantColour(drawn), state);
                // Smooth scaling blurs the small markers' fine lines, so
                // some difference is normal; a picture cut off or shifted
                // differs by more than twice this.
                QVERIFY2(differenceFromScaled(drawn, image) < 24.0, qPrintable(QString::number(ratio)));
            }
        }
        // States outside 0 to 3 give a null pixmap.
        QVERIFY(images.image(-1).isNull());
        QVERIFY(images.image(4).isNull());
    }

    void colouringPicksTheListByTag_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QSize>("imageSize");  // empty: the picture stays as it was
        // Element 0 carries tag 64, so it uses the fader list.
        QTest::newRow("element 0") << 64 << QSize(28, 68);
        QTest::newRow("first fader tag") << 1 << QSize(28, 68);
        QTest::newRow("master fader") << 8 << QSize(28, 68);
        QTest::newRow("first button") << 9 << QSize(28, 20);
        QTest::newRow("last button") << 28 << QSize(28, 20);
        QTest::newRow("first encoder") << 29 << QSize(32, 32);
        QTest::newRow("last encoder") << 46 << QSize(32, 32);
        QTest::newRow("jog shuttle") << 47 << QSize(177, 193);
        QTest::newRow("first wheel position") << 48 << QSize(13, 13);
        QTest::newRow("last wheel position") << 63 << QSize(13, 13);
        // Tag 0 and tags outside 1 to 64 select no list; the fresh picture then stays null.
        QTest::newRow("decoration") << 0 << QSize();
        QTest::newRow("beyond the elements") << 65 << QSize();
        QTest::newRow("negative") << -3 << QSize();
    }
    void colouringPicksTheListByTag() {
        QFETCH(int, tag);
        QFETCH(QSize, imageSize);
        TImage picture;
        picture.setTag(tag);
        // Each state is applied in turn; the cache key must match the list's image, which shows
        // that the list's pixmap is set rather than one drawn anew.
        for (const TEingabeElementFarbe state : {EEIMG_RED, EEIMG_GREEN, EEIMG_BLACK, EEIMG_BLUE}) {
            EingabeElementFaerben(&picture, state);
            if (!imageSize.isValid()) {
                QVERIFY(picture.picture().isNull());
                continue;
            }
            // The test takes the list from imageListForTag; the data row only fixes which size it
            // must have.
            const ImageList* list = imageListForTag(tag);
            QVERIFY(list != nullptr);
            QCOMPARE(list->size(), imageSize);
            QCOMPARE(picture.picture().cacheKey(), list->image(state).cacheKey());
        }
    }

    void colouringIgnoresNoPictureAndUnknownStates() {
        // A null picture is accepted and ignored.
        EingabeElementFaerben(nullptr, EEIMG_RED);
        TImage* key = map_->element(12);
        EingabeElementFaerben(key, EEIMG_RED);
        const qint64 red = key->picture().cacheKey();
        // Value 4 is none of the four states; the picture keeps the red pixmap, compared by cache
        // key.
        EingabeElementFaerben(key, static_cast<TEingabeElementFarbe>(4));
        QCOMPARE(key->picture().cacheKey(), red);
    }

    void pictureKeepsItsOwnSize() {
        // A fader picture is 73 high but shows the 68-high image at its top,
        // unscaled; the rest stays transparent.
        TImage* fader = map_->element(2);
        EingabeElementFaerben(fader, EEIMG_GREEN);
        // Element 2 is 28×73 in the layout table while the fader image is 28×68.
        const QImage shown = renderAlone(fader).convertToFormat(QImage::Format_ARGB32);
        const QImage image =
            ImageListFader().image(EEIMG_GREEN).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), QSize(28, 73));
        // The top 68 rows equal the image pixel for pixel, so it is drawn at (0, 0) without
        // scaling.
        QCOMPARE(shown.copy(0, 0, 28, 68), image);
        for (int y = 68; y < 73; ++y) {
            for (int x = 0; x < 28; ++x) QCOMPARE(qAlpha(shown.pixel(x, y)), 0);
        }
    }

    void setFaderMovesOnlyFadersVertically_data() {
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top");  // -1: nothing moves
        // The expected top is 222 − value / 16383 × 167, truncated: 8192 gives 138.495, which
        // becomes 138; 16383 gives 55; 1 gives 221.99, which becomes 221.
        QTest::newRow("half way") << 3 << 8192 << 138;
        QTest::newRow("zero") << 0 << 0 << 222;
        QTest::newRow("full") << 8 << 16383 << 55;
        QTest::newRow("one step") << 1 << 1 << 221;
        // Values beyond the scale are clamped: −20 stays at the bottom (222) and 40000 at the top
        // (55).
        QTest::newRow("below the scale") << 4 << -20 << 222;
        QTest::newRow("above the scale") << 5 << 40000 << 55;
        // Element 12 is a key, and 64 is no element, so neither call moves anything.
        QTest::newRow("a button is no fader") << 12 << 16383 << -1;
        QTest::newRow("no element") << 64 << 16383 << -1;
    }
    void setFaderMovesOnlyFadersVertically() {
        QFETCH(int, element);
        QFETCH(int, value);
        QFETCH(int, top);
        // Every geometry is saved first, so a move of any picture other than the target fails the
        // comparison.
        const std::array<TImage*, 64> before = map_->elements();
        std::array<QRect, 64> geometry;
        for (int n = 0; n < 64; ++n) geometry[n] = before[n]->geometry();
        SetFader(window_.get(), element, value);
        for (int n = 0; n < 64; ++n) {
            QRect expected = geometry[n];
            // moveTop keeps the height, so only the vertical position may change.
            if (n == element && top >= 0) expected.moveTop(top);
            QCOMPARE(before[n]->geometry(), expected);
        }
    }

    void faderTopTruncatesTheScaledValue() {
        // Checks all 16384 values; since the result stays between 55 and 222, truncation here
        // equals rounding down.
        for (int value = 0; value <= 16383; ++value) {
            const int expected = static_cast<int>(std::trunc(222.0 - value / 16383.0 * 167.0));
            // Stops at the first value that disagrees and names it, instead of logging every
            // comparison.
            if (faderTop(value) != expected) QFAIL(qPrintable(QStringLiteral("value %1").arg(value)));
        }
    }

    void elementPicturesAnswerMouseAndKeys() {
        // The window must be shown and exposed before mouse and key events reach the picture.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Element 25 is the play key in the table.
        TImage* key = map_->element(25);
        QSignalSpy clicks(key, &TImage::clicked);

        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        // A right click is not a click.
        QTest::mouseClick(key, Qt::RightButton);
        QCOMPARE(clicks.count(), 1);
        // Releasing away from the picture cancels the click.
        QTest::mousePress(key, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(clicks.count(), 1);

        // Space, Return and Enter each count once, bringing the total to 1 + 3 = 4; other keys
        // such as A do not.
        for (const Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(key, k);
        QCOMPARE(clicks.count(), 4);
        QTest::keyClick(key, Qt::Key_A);
        QCOMPARE(clicks.count(), 4);
        // StrongFocus lets the picture take focus by both Tab and click.
        QCOMPARE(key->focusPolicy(), Qt::StrongFocus);

        // A click on a strip plate falls through to the panel beneath it.
        QCOMPARE(map_->decoration(1)->focusPolicy(), Qt::NoFocus);
        PressCounter onPanel;
        panel_->installEventFilter(&onPanel);
        // The point (60, 380) lies on strip plate 1 and below fader 1, whose picture ends at y
        // 295, so only the plate covers it, and the press still reaches the panel.
        QTest::mouseClick(panel_, Qt::LeftButton, {}, QPoint(60, 380));
        QCOMPARE(onPanel.presses, 1);
    }

    void keyboardWalksEveryElementOnceInMapOrder() {
        QSet<int> seen;
        // elementTabOrder() holds 64 numbers; all of them in range and 64 distinct ones prove each
        // element appears once.
        for (const int n : elementTabOrder()) {
            QVERIFY(n >= 0 && n < 64);
            seen.insert(n);
        }
        QCOMPARE(seen.size(), 64);
        // The chain set on the pictures follows that order.
        const std::array<int, 64>& order = elementTabOrder();
        for (std::size_t i = 1; i < order.size(); ++i) {
            QWidget* next = map_->element(order[i - 1])->nextInFocusChain();
            while (next && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
            QCOMPARE(next, map_->element(order[i]));
        }
        // The order starts at the upper knob of strip 1 (30), reaches fader 1 fourth and ends at
        // wheel position 55.
        QCOMPARE(order.front(), 30);  // strip 1, upper knob
        QCOMPARE(order[3], 0);        // strip 1, fader
        QCOMPARE(order.back(), 55);   // wheel position +7
    }

    // The arrow keys move along the map as it looks: along a row of strips,
    // up and down a strip, into the function and transport keys and around
    // the wheel; at an edge they find nothing.
    void arrowKeysFindTheNeighbourOnTheMap_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");  // -1: nothing in that direction
        const int left = Qt::Key_Left, right = Qt::Key_Right, up = Qt::Key_Up, down = Qt::Key_Down;
        QTest::newRow("fader 1 right") << 0 << right << 1;
        QTest::newRow("fader 2 left") << 1 << left << 0;
        QTest::newRow("fader 1 up to its key") << 0 << up << 9;
        QTest::newRow("key up to lower knob") << 10 << up << 32;
        QTest::newRow("lower knob up to upper") << 29 << up << 30;
        QTest::newRow("upper knob down") << 30 << down << 29;
        QTest::newRow("key down to fader") << 12 << down << 3;
        QTest::newRow("master key right to F1") << 17 << right << 18;
        QTest::newRow("F1 down to F2") << 18 << down << 19;
        QTest::newRow("F1 right to Rewind") << 18 << right << 23;
        QTest::newRow("Rewind right to Forward") << 23 << right << 24;
        QTest::newRow("wheel top down to shuttle") << 63 << down << 47;
        QTest::newRow("shuttle up to wheel top") << 47 << up << 63;
        QTest::newRow("fader 1 left edge") << 0 << left << -1;
        QTest::newRow("fader 1 below is nothing") << 0 << down << -1;
        QTest::newRow("upper knob top edge") << 30 << up << -1;
        QTest::newRow("Internal right edge") << 28 << right << -1;
        QTest::newRow("not an arrow") << 0 << int(Qt::Key_PageUp) << -1;
    }
    void arrowKeysFindTheNeighbourOnTheMap() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        // nextElementPicture gives the neighbouring picture in the key's direction, or null at an
        // edge or for a key that is not an arrow.
        QCOMPARE(nextElementPicture(map_->element(from), key), to < 0 ? nullptr : map_->element(to));
    }

    void arrowKeysReachEveryElementAndMoveTheFocus() {
        // Every element can be reached from Fader1 with the arrows alone.
        QSet<TImage*> seen{map_->element(0)};
        // takeLast makes the list a stack, so this is a depth-first walk over the four arrow
        // directions.
        QList<TImage*> open{map_->element(0)};
        while (!open.isEmpty()) {
            TImage* at = open.takeLast();
            for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
                TImage* next = nextElementPicture(at, key);
                if (next && !seen.contains(next)) {
                    seen.insert(next);
                    open << next;
                }
            }
        }
        // Reaching all 64 from fader 1 means no element is cut off from the arrows.
        QCOMPARE(seen.size(), 64);
        // Decoration is never a target.
        for (TImage* reached : seen) QVERIFY(reached->isClickable());

        window_->show();
        window_->activateWindow();
        // The window must be active for setFocus and key events to change
        // QApplication::focusWidget().
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        TImage* start = map_->element(0);
        QSignalSpy clicks(start, &TImage::clicked);
        start->setFocus();
        // Right from fader 1 goes to fader 2; Up from there reaches its key, element 10.
        QTest::keyClick(start, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), map_->element(1));
        QTest::keyClick(map_->element(1), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), map_->element(10));
        // Moving the focus selects nothing; at the edge the focus stays.
        QCOMPARE(clicks.count(), 0);
        map_->element(30)->setFocus();
        QTest::keyClick(map_->element(30), Qt::Key_Up);
        // Up from the upper knob has no target, so the focus stays where it was.
        QCOMPARE(QApplication::focusWidget(), map_->element(30));
    }

    void hintKeepsItsTextAndShowsCleanLines() {
        TImage* fader = map_->element(0);
        // Lines are separated by "\n\r"; Hint returns the text unchanged, the tooltip drops the
        // "\r", and the accessible name is the first line only.
        const QString hint = QStringLiteral("Fader 1\n\rGruppe\n\rMessage");
        fader->setHint(hint);
        QCOMPARE(fader->Hint(), hint);
        QCOMPARE(fader->toolTip(), QStringLiteral("Fader 1\nGruppe\nMessage"));
        QCOMPARE(fader->accessibleName(), QStringLiteral("Fader 1"));
    }

private:
    // Owns the panel and, through it, every picture and decoration.
    std::unique_ptr<QWidget> window_;
    QWidget* panel_ = nullptr;
    // Built on panel_ in init and destroyed first in cleanup.
    std::unique_ptr<SurfaceMap> map_;
};

// Creates the application object and runs each private slot as a test, with init and cleanup
// around it.
QTEST_MAIN(SurfaceMapTest)
#include "surface_map_test.moc"
