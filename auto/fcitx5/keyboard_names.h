#pragma once
// fcitx5's names of its keyboard input methods beside XKB's names of the layouts:
// "keyboard-ua-legacy" is the layout "ua(legacy)".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::auto_fcitx5 {

// The XKB layout of a keyboard input method; none for another input method ("pinyin").
std::optional<std::string> layout_of_input_method(std::string_view input_method);

// The keyboard input method of an XKB layout.
std::string input_method_of_layout(std::string_view layout);

// The layouts of a group's input methods, in order, each once, joined by commas as
// keyboard::layouts_for takes them: "us,ua". Empty when the group has no keyboard.
std::string layouts_of_group(const std::vector<std::string>& input_methods);

} // namespace nimbra::auto_fcitx5
