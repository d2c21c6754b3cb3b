#include "keyboard/xkb_keys.h"

#include <memory>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace nimbra::keyboard {

namespace {

struct ContextFree {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};
struct KeymapFree {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
struct ConnectionFree {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;

// Keycodes are 8 bits in X11 and in evdev's keymaps; every table has this many keys.
constexpr std::size_t key_count = 256;
// The key beside the left Shift of ISO keyboards (<LSGT>), which ANSI keyboards lack: it gives
// "<" and ">" on us and "/" and "|" on ua, so that a "/" typed in Ukrainian text would come out
// "<" where the user's own keyboard has no such key. It is left out.
constexpr xkb_keycode_t iso_key = 94;

// Quiet, and blind to the XKB_DEFAULT_* variables: the names asked for are the names used.
Context new_context() {
    Context context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (context) {
        xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    }
    return context;
}

// What the key gives at levels 1 and 2 of the group, into its two places of `keys`.
void read_key(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group,
              std::vector<char32_t>& keys) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, group);
    for (xkb_level_index_t level = 0; level < 2 && level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms) == 1) {
            keys[2 * key + level] = xkb_keysym_to_utf32(syms[0]);
        }
    }
}

// Levels 1 and 2 of each key of the keymap's group `group`.
std::vector<char32_t> levels_of(xkb_keymap* keymap, xkb_layout_index_t group) {
    std::vector<char32_t> keys(2 * key_count);
    const xkb_keycode_t last =
        std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), key_count - 1);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
        if (key != iso_key) {
            read_key(keymap, key, group, keys);
        }
    }
    return keys;
}

// The layouts in one keymap, a group each, as setxkbmap would make it; none when
// xkeyboard-config cannot make it.
Keymap compile(xkb_context* context, const std::vector<LayoutName>& names) {
    std::string layout_list;
    std::string variant_list;
    for (const LayoutName& name : names) {
        layout_list += (layout_list.empty() ? "" : ",") + name.layout;
        variant_list += (&name == &names.front() ? "" : ",") + name.variant;
    }
    const xkb_rule_names rules{"evdev", "pc105", layout_list.c_str(), variant_list.c_str(), ""};
    Keymap keymap(xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap && xkb_keymap_num_layouts(keymap.get()) != names.size()) {
        keymap.reset();
    }
    return keymap;
}

} // namespace

repair::KeyboardLayouts keys_of(const std::vector<LayoutName>& names) {
    const Context context = new_context();
    if (!context) {
        throw LayoutError("cannot read the keyboard layouts of xkeyboard-config");
    }
    // All of them in one keymap: one compilation.
    const Keymap keymap = compile(context.get(), names);
    if (!keymap) {
        // Which one it does not have, compiled alone.
        for (const LayoutName& name : names) {
            const xkb_rule_names one{"evdev", "pc105", name.layout.c_str(), name.variant.c_str(),
                                     ""};
            if (!Keymap(
                    xkb_keymap_new_from_names(context.get(), &one, XKB_KEYMAP_COMPILE_NO_FLAGS))) {
                throw LayoutError("unknown keyboard layout " + name.text() +
                                  " (see the layouts of xkeyboard-config: localectl "
                                  "list-x11-keymap-layouts)");
            }
        }
        throw LayoutError("xkeyboard-config cannot make one keymap of the layouts given");
    }
    repair::KeyboardLayouts layouts;
    for (xkb_layout_index_t group = 0; group < names.size(); ++group) {
        layouts.names.push_back(names[group].text());
        layouts.keys.push_back(levels_of(keymap.get(), group));
    }
    return layouts;
}

repair::KeyboardLayouts with_iso_key(const repair::KeyboardLayouts& layouts) {
    repair::KeyboardLayouts all = layouts;
    const Context context = new_context();
    std::vector<LayoutName> names;
    try {
        std::string list;
        for (const std::string& name : layouts.names) {
            list += (list.empty() ? "" : ",") + name;
        }
        names = parse_layout_list(list);
    } catch (const LayoutError&) {
        return all;
    }
    const Keymap keymap = context ? compile(context.get(), names) : Keymap();
    if (!keymap || xkb_keymap_max_keycode(keymap.get()) < iso_key) {
        return all;
    }
    for (xkb_layout_index_t group = 0; group < all.keys.size(); ++group) {
        if (all.keys[group].size() >= 2 * key_count) {
            read_key(keymap.get(), iso_key, group, all.keys[group]);
        }
    }
    return all;
}

std::optional<repair::KeyboardLayouts> keys_of_x_server() {
    const std::unique_ptr<xcb_connection_t, ConnectionFree> connection(
        xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    if (xkb_x11_setup_xkb_extension(
            connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return std::nullopt;
    }
    const Context context = new_context();
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    if (!context || device < 0) {
        return std::nullopt;
    }
    const Keymap keymap(xkb_x11_keymap_new_from_device(context.get(), connection.get(), device,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }

    // The names: rules, model, layouts, variants and options, each ended by a zero byte.
    const char atom_name[] = "_XKB_RULES_NAMES";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, sizeof atom_name - 1, atom_name),
        nullptr);
    if (atom == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection.get(),
        xcb_get_property(connection.get(), 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
    std::free(atom);
    if (property == nullptr) {
        return std::nullopt;
    }
    const std::string value(static_cast<const char*>(xcb_get_property_value(property)),
                            static_cast<std::size_t>(xcb_get_property_value_length(property)));
    std::free(property);
    std::vector<std::string> fields;
    for (std::size_t start = 0; start <= value.size() && fields.size() < 4;) {
        const std::size_t end = std::min(value.find('\0', start), value.size());
        fields.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 3) {
        return std::nullopt;
    }
    const std::vector<LayoutName> names = layouts_of(fields[2], fields.size() > 3 ? fields[3] : "");
    if (names.empty() || names.size() != xkb_keymap_num_layouts(keymap.get())) {
        return std::nullopt;
    }
    repair::KeyboardLayouts layouts;
    for (xkb_layout_index_t group = 0; group < names.size(); ++group) {
        layouts.names.push_back(names[group].text());
        layouts.keys.push_back(levels_of(keymap.get(), group));
    }
    return layouts;
}

} // namespace nimbra::keyboard
