#pragma once
// The engine's layout in the desktop's input source indicator: the property "InputMode", which
// GNOME Shell and IBus's panels show by its symbol ("us", "ua"), with a choice of each layout as
// its menu.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <ibus.h>
#include <optional>

namespace nimbra::auto_ibus {

class LayoutMenu {
public:
    explicit LayoutMenu(const repair::KeyboardLayouts& layouts);
    ~LayoutMenu();
    LayoutMenu(const LayoutMenu&) = delete;
    LayoutMenu& operator=(const LayoutMenu&) = delete;

    // Gives the engine's properties to the panel, as each newly focused client needs.
    void register_on(IBusEngine* engine);
    // Shows `layout` as the one in use, when it is not shown already.
    void show(IBusEngine* engine, std::size_t layout);
    // The layout a choice from the menu picked, if the property activated is one of them.
    std::optional<std::size_t> chosen(const char* property, guint state) const;

private:
    const repair::KeyboardLayouts& layouts_;
    IBusPropList* properties_;
    IBusProperty* mode_; // owned by properties_
    std::optional<std::size_t> shown_;
};

} // namespace nimbra::auto_ibus
