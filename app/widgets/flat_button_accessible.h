#pragma once

#include <QAccessibleWidget>

namespace nimbra {

class FlatButton;

// What assistive technology sees of a FlatButton: a push button, or a radio button when it is one
// of a set of options, named by its text or its accessible name. Its one action ("Press", and
// "Toggle" for an option) is a whole click, press and release, through the button's own handlers,
// and only while the button is on the shown screen, where a pointer could reach it. The outline
// and focus ring drawn on it are no children of its own. An option is labelled by the caption of
// its set and described by its place in the set ("1 of 3"): Qt has no relation for the members of
// a set, so screen readers learn the place from the description.
class FlatButtonAccessible : public QAccessibleWidget {
public:
    explicit FlatButtonAccessible(FlatButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;

private:
    FlatButton* button() const;
    bool can_act() const;
};

} // namespace nimbra
