#include "app/widgets/outline.h"

#include "app/theme.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

namespace nimbra {

Outline::Outline(QWidget* target, const QColor& color) : Overlay(target, color) {
    raise();
}

Outline* Outline::attach(QWidget* target, const QColor& color) {
    return new Outline(target, color);
}

void Outline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color());
    pen.setWidthF(line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double inset = line_width / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

Outline* update_rect(QWidget* target) {
    return Outline::attach(target, black(1));
}
Outline* update_rect_light(QWidget* target) {
    return Outline::attach(target, white(alpha::outline));
}

} // namespace nimbra
