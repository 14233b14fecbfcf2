#pragma once
// A one-line label for texts longer than their place: it shows as much as
// fits, cut in the middle with an ellipsis so the start and the end stay
// readable, and offers the whole text as its hint while it is cut. Its
// wish for width gives way to a temporary message in the same status bar.

#include <QLabel>
#include <QString>

namespace korvane {

class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // The text as it is shown now: whole, or cut in the middle.
    QString shownText() const;
    // Leaves room for message beside the label in its parent (none for an
    // empty message); a status bar's messageChanged signal fits here.
    void makeRoomFor(const QString& message);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHint();
    int room_ = 0;
};

}  // namespace korvane
