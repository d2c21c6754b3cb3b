#include "keyboard/layout_names.h"

#include <algorithm>

namespace nimbra::keyboard {

namespace {

// The text as it may stand in a one-line message: other bytes than printable ASCII as "?".
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return out;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::vector<std::string_view> split(std::string_view list) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        parts.push_back(list.substr(start, comma - start));
        if (comma == list.size()) {
            return parts;
        }
        start = comma + 1;
    }
}

} // namespace

std::string LayoutName::text() const {
    return variant.empty() ? layout : layout + "(" + variant + ")";
}

std::vector<LayoutName> parse_layout_list(std::string_view list) {
    std::vector<LayoutName> names;
    for (const std::string_view part : split(list)) {
        LayoutName name;
        const std::size_t open = part.find('(');
        if (open == std::string_view::npos) {
            name.layout = part;
        } else if (part.back() == ')') {
            name.layout = part.substr(0, open);
            name.variant = part.substr(open + 1, part.size() - open - 2);
        }
        if (!valid_name(name.layout) ||
            (open != std::string_view::npos && !valid_name(name.variant))) {
            throw LayoutError("'" + printable(part) +
                              "' is no keyboard layout name (such as us, ru or ua(legacy))");
        }
        if (std::any_of(names.begin(), names.end(),
                        [&](const LayoutName& other) { return other.text() == name.text(); })) {
            throw LayoutError("the layout " + name.text() + " is named twice");
        }
        names.push_back(std::move(name));
    }
    if (names.size() < 2) {
        throw LayoutError("--layouts needs two layouts or more, such as us,ua");
    }
    return names;
}

std::vector<LayoutName> layouts_of(std::string_view layouts, std::string_view variants) {
    std::vector<LayoutName> names;
    if (layouts.empty()) {
        return names;
    }
    const std::vector<std::string_view> layout_parts = split(layouts);
    const std::vector<std::string_view> variant_parts = split(variants);
    for (std::size_t i = 0; i < layout_parts.size(); ++i) {
        const std::string_view variant = i < variant_parts.size() ? variant_parts[i] : "";
        if (!valid_name(layout_parts[i]) || (!variant.empty() && !valid_name(variant))) {
            return {};
        }
        names.push_back({std::string(layout_parts[i]), std::string(variant)});
    }
    return names;
}

} // namespace nimbra::keyboard
