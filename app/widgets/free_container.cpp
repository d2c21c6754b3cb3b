#include "app/widgets/free_container.h"

#include "app/widgets/accessible_events.h"
#include "app/widgets/accessible_factory.h"

#include <QChildEvent>
#include <algorithm>

namespace nimbra {

FreeContainer::FreeContainer(QWidget* parent) : BoxedWidget(parent) {
    install_accessible_factory();
}

FreeContainer::Item* FreeContainer::item_of(const QWidget* widget) {
    const auto it = std::find_if(attached_.begin(), attached_.end(),
                                 [widget](const Item& item) { return item.widget == widget; });
    return it == attached_.end() ? nullptr : &*it;
}

const FreeContainer::Item* FreeContainer::item_of(const QWidget* widget) const {
    return const_cast<FreeContainer*>(this)->item_of(widget);
}

FreeContainer::Item& FreeContainer::attach(QWidget* widget, const Box& box) {
    if (Item* item = item_of(widget)) {
        item->box = box;
        return *item;
    }
    if (widget->parentWidget() != this) {
        widget->setParent(this);
    }
    return attached_.emplace_back(Item{widget, box});
}

void FreeContainer::add_widget(QWidget* widget, const Box& box) {
    if (contains(widget)) {
        return;
    }
    attach(widget, box);
    put_back(widget);
}

void FreeContainer::attach_hidden(QWidget* widget, const Box& box) {
    remove_widget(widget);
    Item& item = attach(widget, box);
    widget->hide();
    place(item);
}

void FreeContainer::put_back(QWidget* widget) {
    const Item* item = item_of(widget);
    if (item == nullptr || contains(widget)) {
        return;
    }
    shown_.push_back(widget);
    renew_accessible_objects(widget);
    place(*item);
    widget->raise();
    widget->show();
}

void FreeContainer::remove_widget(QWidget* widget) {
    const auto it = std::find(shown_.begin(), shown_.end(), widget);
    if (it == shown_.end()) {
        return;
    }
    shown_.erase(it);
    widget->hide();
}

void FreeContainer::set_box(QWidget* widget, const Box& box) {
    if (Item* item = item_of(widget)) {
        item->box = box;
        place(*item);
    }
}

bool FreeContainer::contains(const QWidget* widget) const {
    return std::find(shown_.begin(), shown_.end(), widget) != shown_.end();
}

std::vector<QWidget*> FreeContainer::attached() const {
    std::vector<QWidget*> widgets;
    widgets.reserve(attached_.size());
    for (const Item& item : attached_) {
        widgets.push_back(item.widget);
    }
    return widgets;
}

std::optional<Box> FreeContainer::box_of(const QWidget* widget) const {
    const Item* item = item_of(widget);
    return item == nullptr ? std::nullopt : std::optional<Box>(item->box);
}

void FreeContainer::place(const Item& item) {
    const QRect rect = box_to_rect(item.box, size());
    if (auto* boxed = qobject_cast<BoxedWidget*>(item.widget)) {
        boxed->set_box_rect(rect);
    } else {
        item.widget->setGeometry(rect);
    }
}

void FreeContainer::relayout() {
    // Widgets off the screen are placed too, so they are in place when shown again.
    for (const Item& item : attached_) {
        place(item);
    }
}

void FreeContainer::set_box_rect(const QRect& rect) {
    setGeometry(rect);
    relayout();
}

void FreeContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void FreeContainer::childEvent(QChildEvent* event) {
    // A widget deleted or moved elsewhere is no longer placed here.
    if (event->removed()) {
        const QObject* child = event->child();
        std::erase_if(attached_, [child](const Item& item) { return item.widget == child; });
        std::erase(shown_, child);
    }
    QWidget::childEvent(event);
}

} // namespace nimbra
