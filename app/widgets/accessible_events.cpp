#include "app/widgets/accessible_events.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

namespace nimbra {

namespace {

QAccessible::UpdateHandler passed_on = nullptr;
QPointer<QObject> announced_focus;

bool is_caret_or_selection(QAccessible::Event type) {
    return type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged;
}

void keep_in_order(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) {
        announced_focus = event->object();
    } else if (is_caret_or_selection(event->type()) &&
               (event->object() == nullptr || event->object() != announced_focus)) {
        return;
    }
    // Passed on as if this handler were not there: to the handler before it, or to Qt's own bridge
    // to the platform when there was none.
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(passed_on);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

} // namespace

void install_accessible_event_order() {
    static const bool installed = [] {
        passed_on = QAccessible::installUpdateHandler(keep_in_order);
        return true;
    }();
    (void)installed;
}

void renew_accessible_objects(QWidget* widget) {
    if (!QAccessible::isActive()) {
        return;
    }
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* each : widgets) {
        if (QAccessibleInterface* access = QAccessible::queryAccessibleInterface(each)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(access));
        }
    }
}

} // namespace nimbra
