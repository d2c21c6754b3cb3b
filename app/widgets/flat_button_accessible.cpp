#include "widgets/flat_button_accessible.h"

#include "widgets/flat_button.h"

namespace nimbra {

FlatButtonAccessible::FlatButtonAccessible(FlatButton* button)
    : QAccessibleWidget(button, QAccessible::PushButton) {}

FlatButton* FlatButtonAccessible::button() const {
    return static_cast<FlatButton*>(widget());
}

bool FlatButtonAccessible::can_act() const {
    return button()->isEnabled() && button()->isVisible();
}

QAccessible::Role FlatButtonAccessible::role() const {
    return button()->isCheckable() ? QAccessible::RadioButton : QAccessible::PushButton;
}

QAccessible::State FlatButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isDown();
    if (button()->isCheckable()) {
        state.checkable = true;
        state.checked = button()->isChecked();
    }
    return state;
}

QStringList FlatButtonAccessible::actionNames() const {
    QStringList names;
    if (can_act()) {
        if (button()->isCheckable()) {
            names << toggleAction();
        }
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void FlatButtonAccessible::doAction(const QString& action_name) {
    if (action_name == pressAction() || action_name == toggleAction()) {
        if (can_act()) {
            button()->click();
        }
    } else {
        QAccessibleWidget::doAction(action_name);
    }
}

} // namespace nimbra
