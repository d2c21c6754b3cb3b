#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

namespace nimbra {

class FreeContainer;

// What assistive technology sees of a FreeContainer: its widgets, less those that only draw part
// of something else (pictures and decorative captions), so that a button drawn from captions and
// pictures is read once, by its own name.
class FreeContainerAccessible : public QAccessibleWidget {
public:
    explicit FreeContainerAccessible(FreeContainer* container);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QWidgetList readable_children() const;
};

} // namespace nimbra
