#include "keyboard/layout_registry.h"

#include <algorithm>
#include <memory>
#include <xkbcommon/xkbregistry.h>

namespace nimbra::keyboard {

namespace {

struct ContextUnref {
    void operator()(rxkb_context* context) const { rxkb_context_unref(context); }
};

} // namespace

std::vector<KnownLayout> known_layouts() {
    const std::unique_ptr<rxkb_context, ContextUnref> context(
        rxkb_context_new(RXKB_CONTEXT_NO_FLAGS));
    std::vector<KnownLayout> layouts;
    if (!context || !rxkb_context_parse_default_ruleset(context.get())) {
        return layouts;
    }
    for (rxkb_layout* layout = rxkb_layout_first(context.get()); layout != nullptr;
         layout = rxkb_layout_next(layout)) {
        const char* variant = rxkb_layout_get_variant(layout);
        const char* description = rxkb_layout_get_description(layout);
        std::string name = rxkb_layout_get_name(layout);
        if (variant != nullptr && *variant != '\0') {
            name += '(' + std::string(variant) + ')';
        }
        layouts.push_back({std::move(name), description != nullptr ? description : ""});
    }
    std::sort(layouts.begin(), layouts.end(), [](const KnownLayout& a, const KnownLayout& b) {
        return a.description < b.description;
    });
    return layouts;
}

} // namespace nimbra::keyboard
