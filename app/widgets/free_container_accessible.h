#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

namespace nimbra {

class FreeContainer;

// What assistive technology sees of a FreeContainer: its widgets, less those that only draw part
// of something else (pictures and decorative captions), so that a button drawn from captions and
// pictures is read once, by its own name. A container with an accessible name is a pane read by
// that name (a screen, named after its title); one without is a client area that only holds.
class FreeContainerAccessible : public QAccessibleWidget {
public:
    explicit FreeContainerAccessible(FreeContainer* container);

    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QWidgetList readable_children() const;
};

} // namespace nimbra
