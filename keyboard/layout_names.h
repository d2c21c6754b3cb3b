#pragma once
// Keyboard layouts named as XKB names them: "us", "ua(legacy)"; a list joined by commas.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::keyboard {

// A layout or a list of them that cannot be used; the message is one line.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LayoutName {
    std::string layout;  // "ua"
    std::string variant; // "legacy", or empty for the layout's default

    // "ua(legacy)", or "ua" without a variant.
    std::string text() const;
};

// "us,ua(legacy)": two layouts or more, each a name of lower-case letters, digits, "_" and "-",
// with its variant in brackets. Throws LayoutError for anything else, and for a layout named twice.
std::vector<LayoutName> parse_layout_list(std::string_view list);

// The layouts of XKB's comma-separated layout and variant lists, as in /etc/default/keyboard and
// the X server's rules names ("us,ua" and ",legacy"); empty when they do not parse.
std::vector<LayoutName> layouts_of(std::string_view layouts, std::string_view variants);

} // namespace nimbra::keyboard
