/*
 * Scales a hand-placed widget tree by one factor and keeps each widget's design geometry, size
 * limits, font and icon size as Qt properties on the widget itself. DesignScaler filters events on
 * its root and on the children of widgets that place children by hand. New children are tracked,
 * then recorded either at once or on their first polish, show, move, resize or font change. Later
 * moves, resizes and font changes made by other code are read back as new design values by follow.
 * setFactor rescales the root font and reapplies every recorded widget, and the applying_ flag
 * keeps the filter from mistaking those changes for design edits. ScaledView centres one area and
 * picks the factor that fits it, while fitOnScreen and keepOnScreen size and centre windows inside
 * the screen's available area.
 */
#include "design_scaler.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// What the scaler keeps on each widget, as properties, so nothing outlives
// the widget and a widget knows its own design values.
constexpr const char* kDesignRect = "korvaneDesignRect";
constexpr const char* kDesignMin = "korvaneDesignMin";
constexpr const char* kDesignMax = "korvaneDesignMax";
constexpr const char* kDesignFont = "korvaneDesignFont";
constexpr const char* kDesignIcon = "korvaneDesignIconSize";
constexpr const char* kRecorded = "korvaneDesignRecorded";
// Set only on a scaler's root; factorOf walks up the parents to find it.
constexpr const char* kFactor = "korvaneScaleFactor";

// Rounds to the nearest integer, halves away from zero: 15 at 1.5 gives 23.
int scaled(int value, qreal factor) { return static_cast<int>(std::lround(value * factor)); }

// Edges are scaled, not sizes, so neighbours that touch at 100 % still touch.
QRect scaled(const QRect& r, qreal factor) {
    // Example at 1.5: x 10, width 15 gives left 15 and right lround(37.5) = 38, so width 23; a
    // neighbour starting at 25 also starts at 38.
    const int left = scaled(r.x(), factor), top = scaled(r.y(), factor);
    return {left, top, scaled(r.x() + r.width(), factor) - left, scaled(r.y() + r.height(), factor) - top};
}

// An unlimited side stays unlimited instead of becoming a huge finite limit.
QSize scaledLimit(QSize s, qreal factor) {
    return {s.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(s.width(), factor),
            s.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(s.height(), factor)};
}

// Returns whichever unit the font was set in; the unit that is not set reports -1.
qreal fontSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

QFont withSize(QFont font, qreal size, bool pixels) {
    if (pixels) {
        // Clamped to at least 1, so 9 px at factor 0.1 gives 1 px, not 0.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    } else {
        font.setPointSizeF(std::max<qreal>(1.0, size));
    }
    return font;
}

QFont scaledFont(const QFont& design, qreal factor) {
    return withSize(design, fontSize(design) * factor, design.pixelSize() > 0);
}

// Whether the children of w are placed by the designer's coordinates. The
// parts of composite controls (a scroll area's viewport, a spin box's
// editor) are placed by their owner and must be left alone.
bool placesChildrenByHand(const QWidget* w) {
    if (w->layout() != nullptr) return false;
    return !(qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
             qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
             qobject_cast<const QAbstractButton*>(w));
}

}  // namespace

// Existing children are tracked as built, so their current geometry becomes the design at factor
// 1.
DesignScaler::DesignScaler(QWidget* root) : QObject(root), root_(root) {
    root_->setProperty(kFactor, 1.0);
    root_->setProperty(kDesignFont, root_->font());
    root_->installEventFilter(this);
    for (QObject* child : root_->children())
        if (child->isWidgetType()) track(static_cast<QWidget*>(child), true);
}

// Stops at a window so the factor of an enclosing window's scaler does not reach a separate
// dialog; unscaled widgets get 1.0.
qreal DesignScaler::factorOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant f = w->property(kFactor);
        if (f.isValid()) return f.toReal();
        if (w->isWindow()) break;
    }
    return 1.0;
}

QRect DesignScaler::designGeometry(const QWidget* widget) {
    const QVariant rect = widget->property(kDesignRect);
    // Unrecorded widgets report their live geometry as their design.
    return rect.isValid() ? rect.toRect() : widget->geometry();
}

void DesignScaler::moveTo(QWidget* widget, QPoint designPlace) {
    const QVariant rect = widget->property(kDesignRect);
    if (!rect.isValid()) {
        widget->move(designPlace);
        return;
    }
    QRect design = rect.toRect();
    design.moveTo(designPlace);
    widget->setProperty(kDesignRect, design);
    // The new place is stored in design units and shown at the parent's factor.
    widget->move(scaled(design, factorOf(widget->parentWidget())).topLeft());
}

// Example: design 800x600 in space 1200x600 gives min(1.5, 1.0) = 1.0, then capped at limit; an
// empty size on either side gives 1.0.
qreal DesignScaler::fitFactor(QSize design, QSize space, qreal limit) {
    if (design.isEmpty() || space.isEmpty()) return 1.0;
    const qreal f = std::min(qreal(space.width()) / design.width(), qreal(space.height()) / design.height());
    return std::min(f, limit);
}

void DesignScaler::setFactor(qreal factor) {
    // Non-positive and unchanged factors are ignored.
    if (factor <= 0.0 || qFuzzyCompare(factor, factor_)) return;
    factor_ = factor;
    root_->setProperty(kFactor, factor);
    // The root font propagates to children as FontChange events; with applying_ set the filter
    // does not take those as design edits.
    applying_ = true;
    root_->setFont(scaledFont(root_->property(kDesignFont).value<QFont>(), factor_));
    applying_ = false;
    // findChildren is recursive; widgets still waiting to be recorded are skipped and get scaled
    // values when follow records them.
    const QList<QWidget*> all = root_->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->property(kRecorded).toBool()) apply(w);
    root_->update();
}

void DesignScaler::track(QWidget* widget, bool built) {
    // Separate windows are never scaled, and a widget is tracked only once, since an invalid
    // property means never seen.
    if (widget->isWindow() || widget->property(kRecorded).isValid()) return;
    // False marks "tracked, not yet recorded"; follow records it on its first geometry or font
    // event.
    widget->setProperty(kRecorded, false);
    widget->installEventFilter(this);
    // A widget that exists already has its design geometry now; one that is
    // being built gets it from its builder and is recorded when first shown.
    if (built) record(widget);
    // Children of layouts and of composite controls are not tracked.
    if (!placesChildrenByHand(widget)) return;
    for (QObject* child : widget->children())
        if (child->isWidgetType()) track(static_cast<QWidget*>(child), built);
}

void DesignScaler::record(QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // Only hand-placed widgets get a design rect; min and max are saved only when they differ from
    // the defaults, so apply leaves default limits alone.
    if (parent != nullptr && placesChildrenByHand(parent)) {
        w->setProperty(kDesignRect, w->geometry());
        if (w->minimumSize() != QSize(0, 0)) w->setProperty(kDesignMin, w->minimumSize());
        if (w->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
            w->setProperty(kDesignMax, w->maximumSize());
    }
    // A widget with a style sheet keeps the font it was polished with
    // instead of following its parent's, so it gets its own scaled font.
    if (w->testAttribute(Qt::WA_SetFont) || !w->styleSheet().isEmpty()) {
        // A font set while the window is scaled was taken from the scaled
        // font around it.
        const QFont f = w->font();
        // Divided by the current factor: 15 pt set at factor 1.5 is stored as 10 pt.
        w->setProperty(kDesignFont, withSize(f, fontSize(f) / factor_, f.pixelSize() > 0));
    }
    // A button's picture is sized in pixels of its own, not by its font.
    if (const auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && !button->icon().isNull())
        w->setProperty(kDesignIcon, button->iconSize());
    // Set last so record's own property writes happen before the widget counts as recorded.
    w->setProperty(kRecorded, true);
}

void DesignScaler::apply(QWidget* w) {
    applying_ = true;
    const QVariant rect = w->property(kDesignRect);
    if (rect.isValid()) {
        const QVariant min = w->property(kDesignMin), max = w->property(kDesignMax);
        if (min.isValid() || max.isValid()) {
            // Old scaled limits are cleared first so setGeometry is not clamped by them, for
            // example when growing past the old maximum.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        w->setGeometry(scaled(rect.toRect(), factor_));
        if (min.isValid()) w->setMinimumSize(scaledLimit(min.toSize(), factor_));
        if (max.isValid()) w->setMaximumSize(scaledLimit(max.toSize(), factor_));
    }
    const QVariant font = w->property(kDesignFont);
    if (font.isValid()) w->setFont(scaledFont(font.value<QFont>(), factor_));
    const QVariant icon = w->property(kDesignIcon);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && icon.isValid()) {
        const QSize design = icon.toSize();
        button->setIconSize(QSize(scaled(design.width(), factor_), scaled(design.height(), factor_)));
    }
    applying_ = false;
}

// Code that moves, resizes or re-fonts a recorded widget speaks in design
// values; whatever differs from the scaled design is taken as the new design.
void DesignScaler::follow(QWidget* w) {
    // An unrecorded widget takes its current values as design, then is shown scaled.
    if (!w->property(kRecorded).toBool()) {
        record(w);
        apply(w);
        return;
    }
    bool changed = false;
    const QVariant rect = w->property(kDesignRect);
    if (rect.isValid()) {
        QRect design = rect.toRect();
        const QRect shown = scaled(design, factor_);
        // Anything differing from what apply would show is read as new design: at factor 2 with
        // design (10,10), a move to (30,10) makes (30,10) the design, shown at (60,20).
        if (w->pos() != shown.topLeft()) {
            design.moveTo(w->pos());
            changed = true;
        }
        if (w->size() != shown.size()) {
            design.setSize(w->size());
            changed = true;
        }
        if (changed) w->setProperty(kDesignRect, design);
    }
    if (w->testAttribute(Qt::WA_SetFont)) {
        const QVariant font = w->property(kDesignFont);
        const QFont now = w->font();
        if (!font.isValid()) {
            w->setProperty(kDesignFont, withSize(now, fontSize(now) / factor_, now.pixelSize() > 0));
            changed = true;
        } else if (now != scaledFont(font.value<QFont>(), factor_)) {
            const QFont design = font.value<QFont>();
            // Same size means only family or style changed, so the design size is kept; otherwise
            // the new font is taken whole: at factor 2 with design 10 pt, bold 20 pt becomes bold
            // 10 pt, while 12 pt stays 12 pt and shows as 24 pt.
            const bool sameSize = qFuzzyCompare(fontSize(now), fontSize(scaledFont(design, factor_)));
            w->setProperty(kDesignFont,
                           sameSize ? withSize(now, fontSize(design), design.pixelSize() > 0) : now);
            changed = true;
        }
    }
    // apply sets applying_, so its own events do not come back here.
    if (changed) apply(w);
}

bool DesignScaler::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // Children added later are tracked as being built and recorded when first shown.
            if (child->isWidgetType() && (w == root_ || placesChildrenByHand(w)))
                track(static_cast<QWidget*>(child), false);
            break;
        }
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::FontChange:
            // The root and windows are not followed; the root is sized by its owner.
            if (!applying_ && w != root_ && !w->isWindow()) follow(w);
            break;
        default:
            break;
    }
    // Events are only observed, never consumed.
    return false;
}

// ---------------------------------------------------------------------------

ScaledView::ScaledView(QWidget* area, QWidget* parent)
    : QWidget(parent), area_(area), design_(area->size()), scaler_(nullptr) {
    setObjectName(QStringLiteral("ScaledView"));
    area_->setParent(this);
    // Limits are cleared so resizeEvent can give the area any size.
    area_->setMinimumSize(0, 0);
    area_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    area_->move(0, 0);
    // Created after reparenting, so the area is no longer a window when the scaler tracks its
    // children.
    scaler_ = new DesignScaler(area_);
    area_->show();
}

void ScaledView::setPreferredFactor(qreal factor) {
    preferred_ = factor;
    updateGeometry();
}

// The minimum size hint is 40 % of the design.
QSize ScaledView::sizeHint() const { return (QSizeF(design_) * preferred_).toSize(); }

QSize ScaledView::minimumSizeHint() const { return (QSizeF(design_) * 0.4).toSize(); }

void ScaledView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window may grow past 100 % (maximised on a large screen); it never
    // opens larger than its design by itself.
    const qreal f = DesignScaler::fitFactor(design_, size(), 16.0);
    const QSize shown = (QSizeF(design_) * f).toSize();
    area_->setGeometry((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                       shown.height());
    scaler_->setFactor(f);
}

qreal openingFactor(QSize design, QSize chrome, QSize available) {
    // Limit 1.0: a window never opens larger than its design.
    return DesignScaler::fitFactor(design, available - chrome, 1.0);
}

}  // namespace korvane

namespace korvane {

void fitOnScreen(QWidget* window, ScaledView* view) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    // Measured at 100 %, so the window's size hint minus the view's size hint is the space around
    // the view.
    view->setPreferredFactor(1.0);
    window->adjustSize();
    // Before the window is shown its frame is unknown; a title bar and thin
    // borders are what window managers add.
    QSize frame(16, 2 * window->fontMetrics().height() + 8);
    // Once shown, the real frame replaces the guessed one.
    if (window->isVisible()) frame = window->frameGeometry().size() - window->geometry().size();
    const QSize chrome = window->sizeHint() - view->sizeHint() + frame;
    view->setPreferredFactor(openingFactor(view->designSize(), chrome, available.size()));
    window->resize(window->sizeHint());
    QRect placed(QPoint(0, 0), window->size() + frame);
    placed.moveCenter(available.center());
    // Centred, then pushed right or down so the title bar stays on the available area; the window
    // may still reach past the bottom or right.
    placed.moveTopLeft(
        QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top())));
    window->move(placed.topLeft());
}

}  // namespace korvane

namespace korvane {

void keepOnScreen(QWidget* window, QSize preferred) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window->resize(preferred);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize frame(16, 2 * window->fontMetrics().height() + 8);
    const QSize room = available.size() - frame;
    // Preferred size capped to the room left after the frame, but never below the minimum size
    // hint, itself capped to the room.
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
    QRect placed(QPoint(0, 0), window->size() + frame);
    placed.moveCenter(available.center());
    window->move(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

}  // namespace korvane
