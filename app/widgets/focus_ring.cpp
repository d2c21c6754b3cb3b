#include "app/widgets/focus_ring.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QVariant>

namespace nimbra {

namespace {
constexpr const char* ring_property = "nimbra_focus_ring";

bool keyboard_reason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}
} // namespace

FocusRing::FocusRing(QWidget* target, const QColor& color) : Overlay(target, color) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        area->viewport()->installEventFilter(this); // where the clicks on a text field land
    }
    target->setProperty(ring_property, QVariant::fromValue(static_cast<QObject*>(this)));
    hide();
}

FocusRing* FocusRing::attach(QWidget* target, const QColor& color) {
    return new FocusRing(target, color);
}

FocusRing* focus_ring_of(const QWidget* target) {
    return qobject_cast<FocusRing*>(target->property(ring_property).value<QObject*>());
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming back to the window or from a popup keeps whatever the focus was before.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            from_keyboard_ = keyboard_reason(reason);
        }
        setVisible(from_keyboard_);
        break;
    }
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        from_keyboard_ = false;
        hide();
        break;
    default:
        break;
    }
    return Overlay::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(color());
    pen.setWidth(line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double edge = inset + line_width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(edge, edge, -edge, -edge));
}

} // namespace nimbra
