#include "app/widgets/flat_button_accessible.h"

#include "app/widgets/flat_button.h"

#include <QButtonGroup>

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

QString FlatButtonAccessible::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Description && text.isEmpty() && button()->isCheckable()) {
        if (const QButtonGroup* set = button()->group()) {
            const QList<QAbstractButton*> options = set->buttons();
            text =
                QStringLiteral("%1 of %2").arg(options.indexOf(button()) + 1).arg(options.size());
        }
    }
    return text;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
FlatButtonAccessible::relations(QAccessible::Relation match) const {
    auto found = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Label) && button()->group_caption() != nullptr) {
        if (QAccessibleInterface* caption =
                QAccessible::queryAccessibleInterface(button()->group_caption())) {
            found.append({caption, QAccessible::Label});
        }
    }
    return found;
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
