/*
 * Shows the control surface as one widget per element picture on a background panel, each able to
 * redraw its artwork sharply for the current scale and pixel density. TImage paints a stored
 * picture or, when it has artwork and the device ratio is not 1, a cached redraw keyed by ratio
 * and the picture's cacheKey. Over the picture it paints a lit overlay and a focus frame, and it
 * turns mouse and key input into clicked() and arrow-key focus moves. ImageList keeps the four
 * colour-state images per element kind and draws other ratios on demand. SurfaceMap creates the
 * decorations first, then the element pictures, because creation order is stacking order, and
 * chains the tab order. The free functions colour a picture through its tag's list, place faders
 * by value, pick arrow-key neighbours and find a picture by tag.
 */
#include "surface_map.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "design_scaler.h"
#include "surface_art.h"

namespace korvane {

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(QWidget* parent) : QWidget(parent) { setClickable(false); }

void TImage::setHint(const QString& hint) {
    hint_ = hint;
    // Hints separate their lines with "\n\r"; a tooltip would show the
    // carriage return as a stray glyph, so only the line feed is kept there.
    QString shown = hint;
    shown.remove(QLatin1Char('\r'));
    setToolTip(shown);
    // Example: "Fader 1\n\rVolume" gives the tooltip "Fader 1\nVolume", the accessible name "Fader
    // 1" and the description "Volume", since section from field 1 keeps every later line.
    setAccessibleName(shown.section(QLatin1Char('\n'), 0, 0));
    setAccessibleDescription(shown.section(QLatin1Char('\n'), 1));
}

void TImage::setPicture(const QPixmap& picture, Artwork artwork) {
    picture_ = picture;
    artwork_ = std::move(artwork);
    // repaint paints at once rather than scheduling a paint; drawn_ is not cleared here, because
    // paintEvent notices the new picture by its changed cacheKey.
    repaint();
}

void TImage::setClickable(bool clickable) {
    clickable_ = clickable;
    // Decoration lets clicks through to the panel beneath, so clicking a strip
    // plate deselects like clicking the bare background does.
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void TImage::setLit(bool lit) {
    // An unchanged state schedules no paint.
    if (lit_ == lit) return;
    lit_ = lit;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // scale is the design-to-widget factor; multiplied by the screen's device pixel ratio it gives
    // device pixels per design pixel.
    const qreal scale = DesignScaler::factorOf(this);
    const QSizeF shown = picture_.deviceIndependentSize() * scale;
    // Example: scale 1.5 on a screen with ratio 2 gives ratio 3, so the artwork is drawn at three
    // device pixels per design pixel.
    const qreal ratio = scale * devicePixelRatioF();
    if (!picture_.isNull()) {
        // At ratio 1 the stored picture already matches the device pixels exactly, so it is drawn
        // as it is.
        if (artwork_ && !qFuzzyCompare(ratio, 1.0)) {
            // Redraws only when the ratio or the picture has changed since the last redraw, so
            // ordinary repaints reuse drawn_.
            if (!qFuzzyCompare(drawnRatio_, ratio) || drawnKey_ != picture_.cacheKey()) {
                drawn_ = artwork_(ratio);
                // With the screen's pixel ratio set, drawing at (0,0) places it at
                // ratio/devicePixelRatio times the design size, i.e. the scaled logical size.
                drawn_.setDevicePixelRatio(devicePixelRatioF());
                drawnRatio_ = ratio;
                drawnKey_ = picture_.cacheKey();
            }
            p.drawPixmap(0, 0, drawn_);
        } else {
            // Fallback without artwork: the stored picture is stretched to the scaled size,
            // smoothly so it does not look blocky.
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawPixmap(QRectF(QPointF(0, 0), shown), picture_, QRectF(picture_.rect()));
        }
    }
    if (lit_) {
        QRect area = rect();
        // The light covers only the visible image, so the transparent extra height of a fader
        // picture stays dark.
        if (!picture_.isNull()) area &= QRectF(QPointF(0, 0), shown).toAlignedRect();
        p.fillRect(area, QColor(255, 230, 60, 150));
    }
    if (clickable_ && hasFocus()) {
        // Frame the visible image, not the whole picture: a fader picture is
        // taller than its image.
        QRect frame = rect();
        if (!picture_.isNull()) frame &= QRect(QPoint(0, 0), shown.toSize());
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 204, 51), 2.0));
        // Inset by one pixel so the two-pixel pen stays inside the widget instead of being clipped
        // at its edge.
        p.drawRoundedRect(QRectF(frame).adjusted(1.0, 1.0, -1.0, -1.0), 2.0, 2.0);
    }
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (clickable_ && event->button() == Qt::LeftButton) {
        // Remembers the press so that a release only clicks when the press also began on this
        // picture.
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (clickable_ && event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // Like a button: releasing outside the picture cancels the click.
        if (rect().contains(event->position().toPoint())) emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TImage::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding Space gives one click and not a stream of them.
    if (clickable_ && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Select)) {
        event->accept();
        emit clicked();
        return;
    }
    if (clickable_) {
        // nextElementPicture returns nullptr for any key but the four arrows, so all other keys,
        // and arrows at the map's edge, reach the base class.
        if (TImage* next = nextElementPicture(this, event->key())) {
            event->accept();
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TImage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Schedules a paint so the focus frame appears; focusOutEvent does the same to erase it.
    update();
}

void TImage::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------------------
// Image lists

ImageList::ImageList(QSize size, std::array<QPixmap, 4> images, Draw draw)
    : size_(size), images_(std::move(images)), draw_(draw) {}

QPixmap ImageList::image(int index, qreal ratio) const {
    // Falls back to the stored image when there is no drawing function, at ratio 1, or for a bad
    // index, which then yields a null pixmap.
    if (draw_ == nullptr || qFuzzyCompare(ratio, 1.0) || index < 0 || index >= count()) return image(index);
    // The ratio is rounded to thousandths for the key, so 1.25 becomes 1250 and nearly equal
    // ratios share one entry.
    const std::pair<int, int> key{index, static_cast<int>(std::lround(ratio * 1000.0))};
    auto found = drawn_.find(key);
    if (found != drawn_.end()) return found->second;
    // Resizing a window asks for many ratios in a row; only the latest matter.
    if (drawn_.size() >= 16) drawn_.clear();
    return drawn_[key] = draw_(static_cast<TEingabeElementFarbe>(index), ratio);
}

QPixmap ImageList::image(int index) const {
    if (index < 0 || index >= count()) return {};
    return images_[static_cast<std::size_t>(index)];
}

namespace {

// Built once and never freed: the pixmaps must outlive every picture that
// shares them, and freeing them after the application object is gone is not
// safe for every platform plugin.
const ImageList* makeList(QSize size, ImageList::Draw draw) {
    // The images are drawn at ratio 1 in enum order, so array index equals the
    // TEingabeElementFarbe value.
    return new ImageList(
        size, {draw(EEIMG_BLUE, 1.0), draw(EEIMG_GREEN, 1.0), draw(EEIMG_BLACK, 1.0), draw(EEIMG_RED, 1.0)},
        draw);
}

}  // namespace

const ImageList& ImageListFader() {
    // The function-local static is built on the first call only; every later call returns the same
    // list.
    static const ImageList* list = makeList(QSize(28, 68), art::drawFader);
    return *list;
}

const ImageList& ImageListTaster() {
    static const ImageList* list = makeList(QSize(28, 20), art::drawTaster);
    return *list;
}

const ImageList& ImageListInk() {
    static const ImageList* list = makeList(QSize(32, 32), art::drawInk);
    return *list;
}

const ImageList& ImageListJog() {
    static const ImageList* list = makeList(QSize(177, 193), art::drawJog);
    return *list;
}

const ImageList& ImageListJogAussen() {
    static const ImageList* list = makeList(QSize(13, 13), art::drawJogMarker);
    return *list;
}

const ImageList* imageListForTag(int tag) {
    // Tag 0, the decorations, matches no range and gets nullptr, so it is never recoloured.
    if ((tag >= 1 && tag <= 8) || tag == 64) return &ImageListFader();
    if (tag >= 9 && tag <= 28) return &ImageListTaster();
    if (tag >= 29 && tag <= 46) return &ImageListInk();
    if (tag == 47) return &ImageListJog();
    if (tag >= 48 && tag <= 63) return &ImageListJogAussen();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Geometry

namespace {

// Each element number 0..63 appears exactly once, so the chain built in the constructor visits
// every element picture and forms no loop.
constexpr std::array<int, 64> kTabOrder = {
    30, 29, 9,  0,  31, 32, 10, 1,  33, 34, 11, 2,  35, 36, 12, 3,  37, 38, 13, 4,  39, 40,
    14, 5,  41, 42, 15, 6,  43, 44, 16, 7,  45, 46, 17, 8,  18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 47, 54, 50, 48, 52, 60, 56, 58, 62, 63, 59, 57, 61, 53, 49, 51, 55,
};

}  // namespace

const std::array<int, 64>& elementTabOrder() { return kTabOrder; }

// ---------------------------------------------------------------------------
// The map

SurfaceMap::SurfaceMap(QWidget* pnBackground) : background_(pnBackground) {
    background_->setFixedSize(kBackgroundWidth, kBackgroundHeight);
    QPalette palette = background_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kBackgroundColour));
    background_->setPalette(palette);
    // Without auto-fill the palette's window colour would not be painted behind the pictures.
    background_->setAutoFillBackground(true);

    // Creation order is stacking order: plates first, element pictures above
    // them, and the wheel position markers above the shuttle they lie on.
    auto decoration = [this](int number, const TImage::Artwork& draw, int x, int y) {
        auto* image = new TImage(background_);
        image->setObjectName(QStringLiteral("Image%1").arg(number));
        const QPixmap art = draw(1.0);
        image->setGeometry(x, y, art.width(), art.height());
        image->setPicture(art, draw);
        decorations_[static_cast<std::size_t>(number)] = image;
    };
    // Nine strips, Image1..Image9, at x = 4 + 72k, the same values as kStripX0 and kStripStep.
    for (int k = 0; k < 9; ++k)
        decoration(
            k + 1, [k](qreal ratio) { return art::drawStrip(k, ratio); }, 4 + 72 * k, 0);
    decoration(
        10, [](qreal ratio) { return art::drawFunctionPlate(ratio); }, 665, 96);
    decoration(
        14, [](qreal ratio) { return art::drawTransportPlate(ratio); }, 738, 96);

    label5_ = new QLabel(QStringLiteral("Korvane Editor"), background_);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setProperty("Tag", 0);
    QFont font = label5_->font();
    font.setPixelSize(16);
    font.setBold(true);
    label5_->setFont(font);
    QPalette labelPalette = label5_->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(150, 150, 150));
    label5_->setPalette(labelPalette);
    label5_->setAlignment(Qt::AlignCenter);
    label5_->setGeometry(768, 370, 200, 24);
    // Clicks on the title reach the panel, as they do for the other decorations.
    label5_->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    for (const ElementPicture& e : elementPictures()) {
        auto* image = new TImage(background_);
        image->setObjectName(QString::fromLatin1(e.name));
        // Element 0 gets Tag 64 because Tag 0 marks decoration, which imageListForTag never
        // colours.
        image->setTag(e.element == 0 ? 64 : e.element);
        image->setGeometry(e.x, e.y, e.width, e.height);
        image->setClickable(true);
        elements_[static_cast<std::size_t>(e.element)] = image;
        // Every picture starts with its kind's blue image and the artwork to redraw it.
        EingabeElementFaerben(image, EEIMG_BLUE);
    }
    // Links each pair of consecutive entries, so Tab follows kTabOrder from its first element to
    // its last.
    for (std::size_t i = 1; i < kTabOrder.size(); ++i) {
        QWidget::setTabOrder(elements_[static_cast<std::size_t>(kTabOrder[i - 1])],
                             elements_[static_cast<std::size_t>(kTabOrder[i])]);
    }
}

TImage* SurfaceMap::element(int number) const {
    if (number < 0 || number >= static_cast<int>(elements_.size())) return nullptr;
    return elements_[static_cast<std::size_t>(number)];
}

TImage* SurfaceMap::decoration(int imageNumber) const {
    if (imageNumber < 0 || imageNumber >= static_cast<int>(decorations_.size())) return nullptr;
    return decorations_[static_cast<std::size_t>(imageNumber)];
}

// ---------------------------------------------------------------------------
// Labels

SurfaceLabels::SurfaceLabels(QWidget* background) : QWidget(background) {
    setObjectName(QStringLiteral("MapLabels"));
    setGeometry(0, 0, kBackgroundWidth, kBackgroundHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

void SurfaceLabels::setLabel(int element, const QString& text) {
    // Out-of-range elements and unchanged texts are ignored, so callers can set every label often
    // without causing repaints.
    if (element < 0 || element >= 64 || labels_[static_cast<std::size_t>(element)] == text) return;
    labels_[static_cast<std::size_t>(element)] = text;
    update();
}

void SurfaceLabels::setRingLabel(const QString& text) {
    if (ring_ == text) return;
    ring_ = text;
    update();
}

QString SurfaceLabels::label(int element) const {
    if (element < 0 || element >= 64) return {};
    return labels_[static_cast<std::size_t>(element)];
}

void SurfaceLabels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal factor = DesignScaler::factorOf(this);
    // Scaling the painter lets the labels be placed in panel coordinates; factor is also passed on
    // so the text can keep a legible size at that scale.
    p.scale(factor, factor);
    paintElementLabels(p, labels_, ring_, factor);
}

// ---------------------------------------------------------------------------
// Colouring, fader move, lookup

void EingabeElementFaerben(TImage* ImageToChange, TEingabeElementFarbe Farbe) {
    if (ImageToChange == nullptr) return;
    const ImageList* list = imageListForTag(ImageToChange->Tag());
    if (list == nullptr) return;
    // A state outside 0..3 yields a null pixmap and is ignored below.
    const QPixmap image = list->image(static_cast<int>(Farbe));
    if (image.isNull()) return;
    // Recolouring the whole map after each change mostly finds the colour
    // already there; painting it again would only cost time.
    if (ImageToChange->picture().cacheKey() == image.cacheKey()) return;
    const int state = static_cast<int>(Farbe);
    // The list pointer stays valid for the whole run, so the lambda may keep it; the state is
    // captured by value.
    ImageToChange->setPicture(image, [list, state](qreal ratio) { return list->image(state, ratio); });
}

int faderTop(int Value) {
    // Example: 8192 gives 8192*167 = 1368064, which plus 16382 and divided by 16383 is 84, so the
    // top is 138, matching trunc(222 - 83.505).
    const int value = std::clamp(Value, 0, 16383);
    // trunc(222 - value * 167 / 16383) in whole numbers: the subtrahend is
    // rounded up, which truncates the (always positive) result.
    return 222 - (value * 167 + 16382) / 16383;
}

void SetFader(QObject* root, int Fadernummer, int Value) {
    if (Fadernummer < 0 || Fadernummer > 8) return;
    // The lookup maps fader 0 to Tag 64, so all nine faders are found.
    TImage* fader = Get_EingabeElement_By_Number(root, Fadernummer);
    if (fader == nullptr) return;
    // Only the top edge changes; x comes from the picture's design geometry, so the fader stays in
    // its strip.
    DesignScaler::moveTo(fader, QPoint(DesignScaler::designGeometry(fader).x(), faderTop(Value)));
}

TImage* nextElementPicture(const TImage* from, int arrowKey) {
    if (from == nullptr || from->parentWidget() == nullptr) return nullptr;
    // Unit vector of the direction, in widget coordinates (y grows downwards).
    int ax = 0, ay = 0;
    switch (arrowKey) {
        case Qt::Key_Left:
            ax = -1;
            break;
        case Qt::Key_Right:
            ax = 1;
            break;
        case Qt::Key_Up:
            ay = -1;
            break;
        case Qt::Key_Down:
            ay = 1;
            break;
        default:
            return nullptr;
    }
    // Doubled centres keep the arithmetic in whole numbers.
    const QRect g = from->geometry();
    // Example: geometry (10, 20, 28x20) has centre (24, 30), stored doubled as fx = 48, fy = 60.
    const int fx = 2 * g.x() + g.width(), fy = 2 * g.y() + g.height();
    TImage* best = nullptr;
    long bestScore = 0;
    for (TImage* candidate : from->parentWidget()->findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
        if (candidate == from || !candidate->isClickable() || candidate->isHidden() ||
            !candidate->isEnabled())
            continue;
        const QRect c = candidate->geometry();
        const long dx = 2 * c.x() + c.width() - fx, dy = 2 * c.y() + c.height() - fy;
        // ahead is the distance along the arrow; aside is the cross-product size, the distance
        // across it.
        const long ahead = dx * ax + dy * ay;
        const long aside = std::abs(dx * ay - dy * ax);
        // Only what lies ahead, and not so far to the side that the key
        // would read as the other arrow.
        if (ahead <= 0 || aside > 2 * ahead) continue;
        // Example: ahead 10, aside 3 scores 16, so a candidate straight ahead at 14 wins despite
        // being farther.
        const long score = ahead + 2 * aside;
        // On equal scores the first candidate found keeps its place.
        if (best == nullptr || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

TImage* Get_EingabeElement_By_Number(QObject* root, int EingabeElementNummer) {
    if (root == nullptr) return nullptr;
    const int wanted = EingabeElementNummer == 0 ? 64 : EingabeElementNummer;
    TImage* found = nullptr;
    const QList<TImage*> pictures = root->findChildren<TImage*>();
    for (TImage* picture : pictures) {
        // Only the plain picture class counts; a class derived from it is
        // some other control that merely reuses the painting. typeid also
        // tells apart a derived class that declares no meta object of its own.
        if (typeid(*picture) != typeid(TImage)) continue;
        // No early exit: a later match overwrites an earlier one, so the last picture in
        // findChildren order wins.
        if (picture->Tag() == wanted) found = picture;
    }
    return found;
}

}  // namespace korvane
