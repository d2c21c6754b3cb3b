#pragma once
// sway tells any program of the session which window has the keyboard (swaymsg -t get_tree):
// on sway nimbra-fix knows a terminal from a text field before it sends a key.

#include <optional>
#include <string>
#include <string_view>

namespace nimbra::press {

struct FocusedWindow {
    std::string id;  // sway's id of the window, unique for as long as sway runs
    std::string app; // its Wayland app_id, or for an X11 window its class
};

// The focused window of swaymsg's tree (JSON); nullopt when the tree is not JSON or no window
// has the focus (an empty workspace).
std::optional<FocusedWindow> focused_in_tree(std::string_view tree);

// The focused window of the sway session this process runs in ($SWAYSOCK); nullopt when it runs
// in none, or swaymsg did not answer.
std::optional<FocusedWindow> sway_focused();

} // namespace nimbra::press
