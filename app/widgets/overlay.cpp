#include "app/widgets/overlay.h"

#include <QEvent>

namespace nimbra {

Overlay::Overlay(QWidget* target, const QColor& color) : QWidget(target), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    setGeometry(target->rect());
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            raise(); // stay above whatever the widget adds later; the outline, filtering after the
                     // focus ring, ends on top
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nimbra
