/*
 * Translates between fcitx5's keyboard input method names and layout names with the variant in
 * parentheses. The two directions mirror each other for well-formed names, and a group's list is
 * built from the first of them. Input methods that are not keyboards have no layout.
 */
#include "auto/fcitx5/keyboard_names.h"

#include <algorithm>

namespace nimbra::auto_fcitx5 {

namespace {

constexpr std::string_view prefix = "keyboard-";

} // namespace

std::optional<std::string> layout_of_input_method(std::string_view input_method) {
    if (!input_method.starts_with(prefix) || input_method.size() == prefix.size()) {
        return std::nullopt;
    }
    // Only the first dash separates: "keyboard-us-alt-intl" becomes "us(alt-intl)", and
    // "keyboard-us" stays "us".
    const std::string_view name = input_method.substr(prefix.size());
    // A layout's name never holds a dash; a variant's may ("us-alt-intl").
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) {
        return std::string(name);
    }
    if (dash == 0 || dash + 1 == name.size()) {
        return std::nullopt;
    }
    return std::string(name.substr(0, dash)) + "(" + std::string(name.substr(dash + 1)) + ")";
}

std::string input_method_of_layout(std::string_view layout) {
    std::string name(prefix);
    const std::size_t open = layout.find('(');
    // Without a closing variant the whole name goes after the prefix unchanged.
    if (open == std::string_view::npos || !layout.ends_with(')')) {
        return name.append(layout);
    }
    // The 2 drops both parentheses: "us(alt-intl)" has 12 characters and opens at 2, which leaves
    // the 8 of "alt-intl".
    return name.append(layout.substr(0, open))
        .append("-")
        .append(layout.substr(open + 1, layout.size() - open - 2));
}

std::string layouts_of_group(const std::vector<std::string>& input_methods) {
    std::vector<std::string> layouts;
    for (const std::string& input_method : input_methods) {
        std::optional<std::string> layout = layout_of_input_method(input_method);
        // The first occurrence keeps its place, so keyboards us, de, us give "us,de"; a group
        // without keyboards gives an empty string.
        if (layout && std::find(layouts.begin(), layouts.end(), *layout) == layouts.end()) {
            layouts.push_back(std::move(*layout));
        }
    }
    std::string joined;
    for (const std::string& layout : layouts) {
        joined.append(joined.empty() ? "" : ",").append(layout);
    }
    return joined;
}

} // namespace nimbra::auto_fcitx5
