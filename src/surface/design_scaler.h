#pragma once
// Scaling of a window laid out at fixed pixel positions.
//
// The editor's windows place their components at fixed positions, designed
// for a scale of 100 %. DesignScaler keeps that layout as the design and
// shows it at any factor: it records every descendant's geometry, size
// limits and own font once, at the design scale, and applies the factor to
// them on every change of scale. Components added later (at their design
// geometry, as always) are recorded when they are first shown, so a new
// component needs no code of its own to scale. Code that moves a component
// after it was recorded keeps writing design coordinates: the scaler takes
// such a move as the new design position and shows it scaled.
//
// Widgets inside a layout keep their layout; only their fonts scale.
//
// ScaledView is the container that does this for one design area: it keeps
// the area's aspect ratio, centres it and fills the rest with the window's
// background (letterbox).

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace korvane {

class DesignScaler : public QObject {
    Q_OBJECT

public:
    // root is laid out at the design scale; its own geometry is left to the
    // caller, its descendants are scaled.
    explicit DesignScaler(QWidget* root);

    qreal factor() const { return factor_; }
    void setFactor(qreal factor);

    // The factor a widget is shown at: that of the scaler managing it, 1
    // for a widget no scaler manages.
    static qreal factorOf(const QWidget* widget);
    // A widget's geometry at 100 %: the recorded design, or its geometry
    // where nothing was recorded (yet).
    static QRect designGeometry(const QWidget* widget);
    // Moves a widget to a place given at 100 %. A plain move() does the
    // same, except where the new design place happens to equal the old
    // scaled one; code that moves widgets often (a drag) says it plainly here.
    static void moveTo(QWidget* widget, QPoint designPlace);
    // The largest factor at which design fits into space, keeping the
    // aspect ratio; never above limit. Empty sizes give 1.
    static qreal fitFactor(QSize design, QSize space, qreal limit = 1.0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QWidget* widget, bool built);
    void record(QWidget* widget);
    void apply(QWidget* widget);
    void follow(QWidget* widget);

    QWidget* root_;
    qreal factor_ = 1.0;
    bool applying_ = false;
};

class ScaledView : public QWidget {
    Q_OBJECT

public:
    // Takes area (sized to its design size) as its only child.
    ScaledView(QWidget* area, QWidget* parent = nullptr);

    QWidget* area() const { return area_; }
    QSize designSize() const { return design_; }
    qreal factor() const { return scaler_->factor(); }
    // Shows the area at this factor from now on until the next resize; the
    // view's size hint follows it.
    void setPreferredFactor(qreal factor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* area_;
    QSize design_;
    DesignScaler* scaler_;
    qreal preferred_ = 1.0;
};

// The factor at which a window whose scaled area has design size design and
// whose fixed parts (menu, status bar, frame) take chrome fits into the
// available area: at most 1.
qreal openingFactor(QSize design, QSize chrome, QSize available);

}  // namespace korvane

namespace korvane {

// Sizes a window holding view so that it opens at the largest factor up to 1
// that fits its screen's available area (leaving room for the frame the
// window manager adds), and centres it there.
void fitOnScreen(QWidget* window, ScaledView* view);

}  // namespace korvane

namespace korvane {

// Gives a window of its own layout its preferred size, or less where the
// screen's available area (less the frame) is smaller, and centres it there.
void keepOnScreen(QWidget* window, QSize preferred);

}  // namespace korvane
