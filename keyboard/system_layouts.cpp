#include "keyboard/system_layouts.h"

#include "keyboard/layout_names.h"
#include "keyboard/xkb_keys.h"

#include <fstream>

namespace nimbra::keyboard {

namespace {

// The value of a shell variable assignment such as XKBLAYOUT="us,ua", quotes taken off.
std::string value_of(std::string_view line) {
    line.remove_prefix(line.find('=') + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
        line.back() == line.front()) {
        line = line.substr(1, line.size() - 2);
    }
    return std::string(line);
}

std::vector<LayoutName> configured_layouts(const std::string& config) {
    std::ifstream in(config);
    std::string layouts;
    std::string variants;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("XKBLAYOUT=")) {
            layouts = value_of(line);
        } else if (line.starts_with("XKBVARIANT=")) {
            variants = value_of(line);
        }
    }
    return layouts_of(layouts, variants);
}

} // namespace

repair::KeyboardLayouts system_layouts(const std::string& config) {
    if (std::optional<repair::KeyboardLayouts> server = keys_of_x_server();
        server && server->names.size() >= 2) {
        return std::move(*server);
    }
    if (const std::vector<LayoutName> names = configured_layouts(config); names.size() >= 2) {
        try {
            return keys_of(names);
        } catch (const LayoutError&) {
            // a layout xkeyboard-config does not have: as if none were configured
        }
    }
    return keys_of({{"us", ""}, {"ua", ""}});
}

repair::KeyboardLayouts layouts_for(std::string_view list) {
    return list.empty() ? system_layouts() : keys_of(parse_layout_list(list));
}

} // namespace nimbra::keyboard
