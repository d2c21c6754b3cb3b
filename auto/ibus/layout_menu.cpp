#include "auto/ibus/layout_menu.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace nimbra::auto_ibus {

namespace {

constexpr const char* mode_key = "InputMode";
constexpr const char* choice_prefix = "nimbra.layout.";

// "ua" for "ua(legacy)": what the indicator shows.
std::string symbol_of(const std::string& name) {
    return name.substr(0, name.find('('));
}

IBusText* text(const std::string& value) {
    return ibus_text_new_from_string(value.c_str());
}

IBusProperty* choice(const std::string& name, std::size_t layout) {
    return ibus_property_new((choice_prefix + std::to_string(layout)).c_str(), PROP_TYPE_RADIO,
                             text(name), nullptr, text("Type on " + name), TRUE, TRUE,
                             PROP_STATE_UNCHECKED, nullptr);
}

} // namespace

LayoutMenu::LayoutMenu(const repair::KeyboardLayouts& layouts)
    : layouts_(layouts), properties_(ibus_prop_list_new()) {
    g_object_ref_sink(properties_);
    IBusPropList* choices = ibus_prop_list_new();
    for (std::size_t layout = 0; layout < layouts.names.size(); ++layout) {
        ibus_prop_list_append(choices, choice(layouts.names[layout], layout));
    }
    mode_ = ibus_property_new(mode_key, PROP_TYPE_MENU, text("Layout"), nullptr,
                              text("The layout NIMBRA types on"), TRUE, TRUE, PROP_STATE_UNCHECKED,
                              choices);
    ibus_prop_list_append(properties_, mode_);
}

LayoutMenu::~LayoutMenu() {
    g_object_unref(properties_);
}

IBusPropList* LayoutMenu::registered_showing(std::size_t layout) {
    shown_.reset();
    set_shown(layout);
    return properties_;
}

std::vector<IBusProperty*> LayoutMenu::show(std::size_t layout) {
    std::vector<IBusProperty*> changed;
    if (!set_shown(layout)) {
        return changed;
    }
    changed.push_back(mode_);
    IBusPropList* choices = ibus_property_get_sub_props(mode_);
    for (guint i = 0; IBusProperty* each = ibus_prop_list_get(choices, i); ++i) {
        changed.push_back(each);
    }
    return changed;
}

bool LayoutMenu::set_shown(std::size_t layout) {
    if (shown_ == layout || layout >= layouts_.names.size()) {
        return false;
    }
    shown_ = layout;
    const std::string& name = layouts_.names[layout];
    ibus_property_set_symbol(mode_, text(symbol_of(name)));
    ibus_property_set_label(mode_, text(name));
    IBusPropList* choices = ibus_property_get_sub_props(mode_);
    for (guint i = 0; IBusProperty* each = ibus_prop_list_get(choices, i); ++i) {
        ibus_property_set_state(each, i == layout ? PROP_STATE_CHECKED : PROP_STATE_UNCHECKED);
    }
    return true;
}

std::optional<std::size_t> LayoutMenu::chosen(const char* property, guint state) const {
    const std::string key(property);
    if (state != PROP_STATE_CHECKED || !key.starts_with(choice_prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = std::string_view(key).substr(std::strlen(choice_prefix));
    std::size_t layout = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), layout);
    if (error != std::errc() || end != digits.data() + digits.size() ||
        layout >= layouts_.names.size()) {
        return std::nullopt;
    }
    return layout;
}

} // namespace nimbra::auto_ibus
