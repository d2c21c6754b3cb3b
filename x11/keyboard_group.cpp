#include "x11/keyboard_group.h"

// xcb's XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace nimbra::x11 {

std::array<std::string, 4> layouts_of_symbols(std::string_view symbols) {
    std::array<std::string, 4> layouts;
    // The first part names the keyboard's model ("pc"), the second the first layout; the other
    // layouts carry their group ("ua:2"), and the rest add options ("inet(evdev)").
    for (std::size_t index = 0; !symbols.empty(); ++index) {
        const std::size_t end = std::min(symbols.find('+'), symbols.size());
        std::string_view part = symbols.substr(0, end);
        symbols.remove_prefix(std::min(end + 1, symbols.size()));
        std::size_t group = 0;
        if (const std::size_t colon = part.find(':'); colon != std::string_view::npos) {
            const std::string_view number = part.substr(colon + 1);
            if (number.size() != 1 || number[0] < '1' || number[0] > '4') {
                continue;
            }
            group = static_cast<std::size_t>(number[0] - '1');
            part = part.substr(0, colon);
        } else if (index != 1) {
            continue;
        }
        part = part.substr(0, std::min(part.find('('), part.size()));
        if (layouts[group].empty()) {
            layouts[group] = std::string(part);
        }
    }
    return layouts;
}

KeyboardGroup::KeyboardGroup(Display& display) : display_(display) {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    present_ = use && use->supported;
}

std::optional<int> KeyboardGroup::group_of(std::string_view layout) {
    if (!present_) {
        return std::nullopt;
    }
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_xkb_get_names_reply_t> names(xcb_xkb_get_names_reply(
        c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_SYMBOLS), nullptr));
    if (!names) {
        return std::nullopt;
    }
    xcb_xkb_get_names_value_list_t list{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes,
                                        names->indicators, names->virtualMods, names->groupNames,
                                        names->nKeys, names->nKeyAliases, names->nRadioGroups,
                                        names->which, &list);
    if (list.symbolsName == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const std::array<std::string, 4> layouts =
        layouts_of_symbols(display_.atom_name(list.symbolsName));
    for (int group = 0; group < 4; ++group) {
        if (layouts[static_cast<std::size_t>(group)] == layout) {
            return group;
        }
    }
    return std::nullopt;
}

bool KeyboardGroup::lock(int group) {
    if (!present_) {
        return false;
    }
    xcb_connection_t* c = display_.connection();
    const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
        c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<std::uint8_t>(group), 0, 0, 0);
    ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

bool KeyboardGroup::caps_lock_off() {
    if (!present_) {
        return false;
    }
    xcb_connection_t* c = display_.connection();
    const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
        c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0, 0);
    ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

} // namespace nimbra::x11
