#pragma once

#include "app/theme.h"
#include "app/widgets/boxed_widget.h"

#include <QAnyStringView>
#include <optional>
#include <vector>

namespace nimbra {

// Places each widget attached to it in that widget's fractional box. The widgets on the screen
// are drawn in the order they were shown, later ones on top. A widget taken off the screen stays
// attached (a hidden child, with its box and its contents) until it is shown again. Showing a
// widget that is on the screen, or taking off one that is not, does nothing.
class FreeContainer : public BoxedWidget {
    Q_OBJECT
public:
    explicit FreeContainer(QWidget* parent = nullptr);

    // Attaches `widget` with `box` and shows it on top; one on the screen already keeps its box.
    void add_widget(QWidget* widget, const Box& box);
    // Names `widget`, adds it in `box` and hands it back, typed as given.
    template <class W> W* add_named(W* widget, QAnyStringView name, const Box& box) {
        widget->setObjectName(name);
        add_widget(widget, box);
        return widget;
    }
    // Attaches `widget` with `box` but keeps it off the screen until put_back().
    void attach_hidden(QWidget* widget, const Box& box);
    // Shows an attached widget again, on top, in the box it was last given. A widget that was
    // never attached has no box and is left alone.
    void put_back(QWidget* widget);
    // Takes a widget off the screen; it stays attached.
    void remove_widget(QWidget* widget);
    // Gives an attached widget a new box.
    void set_box(QWidget* widget, const Box& box);

    // Whether `widget` is on the screen.
    bool contains(const QWidget* widget) const;
    // The widgets on the screen, bottom first.
    const std::vector<QWidget*>& items() const { return shown_; }
    // Every attached widget, on the screen or not, in the order first attached.
    std::vector<QWidget*> attached() const;
    // The box of an attached widget, on the screen or not.
    std::optional<Box> box_of(const QWidget* widget) const;

    // Takes `rect` as its geometry and places its widgets in it at once, even while hidden
    // (a hidden widget gets its resize event only when it is shown).
    void set_box_rect(const QRect& rect) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        Box box;
    };
    Item* item_of(const QWidget* widget);
    const Item* item_of(const QWidget* widget) const;
    Item& attach(QWidget* widget, const Box& box);
    void place(const Item& item);
    void relayout();

    std::vector<Item> attached_; // in the order attached
    std::vector<QWidget*> shown_;
};

} // namespace nimbra
