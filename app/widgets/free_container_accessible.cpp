#include "app/widgets/free_container_accessible.h"

#include "app/widgets/caption.h"
#include "app/widgets/free_container.h"
#include "app/widgets/picture.h"

namespace nimbra {

namespace {

// Whether `widget` only draws part of another widget's look and has nothing of its own to say.
// (Outlines and focus rings are children of what they surround, never of a container.)
bool is_decoration(const QWidget* widget) {
    if (const auto* caption = qobject_cast<const Caption*>(widget)) {
        return caption->decorative();
    }
    return qobject_cast<const Picture*>(widget) != nullptr;
}

} // namespace

FreeContainerAccessible::FreeContainerAccessible(FreeContainer* container)
    : QAccessibleWidget(container) {}

QAccessible::Role FreeContainerAccessible::role() const {
    return widget()->accessibleName().isEmpty() ? QAccessible::Client : QAccessible::Pane;
}

QWidgetList FreeContainerAccessible::readable_children() const {
    // In the order attached, which stays as it is when a widget is shown on top of the others.
    QWidgetList readable;
    for (QWidget* child : static_cast<FreeContainer*>(widget())->attached()) {
        if (!child->isWindow() && !is_decoration(child)) {
            readable << child;
        }
    }
    return readable;
}

int FreeContainerAccessible::childCount() const {
    return static_cast<int>(readable_children().size());
}

QAccessibleInterface* FreeContainerAccessible::child(int index) const {
    const QWidgetList readable = readable_children();
    return index >= 0 && index < readable.size()
               ? QAccessible::queryAccessibleInterface(readable.at(index))
               : nullptr;
}

int FreeContainerAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
        return -1;
    }
    return static_cast<int>(readable_children().indexOf(static_cast<QWidget*>(child->object())));
}

} // namespace nimbra
