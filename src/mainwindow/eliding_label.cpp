#include "eliding_label.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace korvane {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString ElidingLabel::shownText() const {
    const int width = contentsRect().width() - 2 * margin() - 2 * indent();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(width, 0));
}

void ElidingLabel::makeRoomFor(const QString& message) {
    room_ = message.isEmpty()
                ? 0
                : fontMetrics().horizontalAdvance(message) + 3 * fontMetrics().averageCharWidth();
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    const QWidget* around = parentWidget();
    if (around == nullptr || room_ == 0) return whole;
    // Beside a message, the label takes no more than the message leaves.
    const int left = around->width() - room_;
    return {std::clamp(left, minimumSizeHint().width(), whole.width()), whole.height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    // A few letters on either side of the ellipsis still say which port.
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    // A new text repaints the label; its hint follows here.
    updateHint();
    QPainter p(this);
    const QRect area =
        contentsRect().adjusted(margin() + indent(), margin(), -margin() - indent(), -margin());
    style()->drawItemText(&p, area, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateHint();
}

void ElidingLabel::updateHint() {
    const QString hint = shownText() != text() ? text() : QString();
    if (toolTip() != hint) setToolTip(hint);
}

}  // namespace korvane
