#pragma once
// The engine's layout in the desktop's input source indicator: the property "InputMode", which
// GNOME Shell and IBus's panels show by its symbol ("us", "ua"), with a choice of each layout as
// its menu.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <ibus.h>
#include <optional>
#include <vector>

namespace nimbra::auto_ibus {

class LayoutMenu {
public:
    explicit LayoutMenu(const repair::KeyboardLayouts& layouts);
    ~LayoutMenu();
    LayoutMenu(const LayoutMenu&) = delete;
    LayoutMenu& operator=(const LayoutMenu&) = delete;

    // The engine's properties for the panel, `layout` shown as the one in use and checked in the
    // menu, as each newly focused client needs them registered. Owned by the menu.
    IBusPropList* registered_showing(std::size_t layout);
    // The properties to update in the panel so that it shows `layout` as the one in use: the
    // menu itself, then each layout's choice, whose state the panels keep apart from the menu's
    // (an update of the menu carries no states of its choices). None when it is shown already.
    std::vector<IBusProperty*> show(std::size_t layout);
    // The layout a choice from the menu picked, if the property activated is one of them.
    std::optional<std::size_t> chosen(const char* property, guint state) const;

private:
    // Sets what the panel is to show for `layout`; false when it shows that already.
    bool set_shown(std::size_t layout);

    const repair::KeyboardLayouts& layouts_;
    IBusPropList* properties_;
    IBusProperty* mode_; // owned by properties_
    std::optional<std::size_t> shown_;
};

} // namespace nimbra::auto_ibus
