#include "auto/privacy/privacy_policy.h"

namespace nimbra::autotype {

bool PrivacyPolicy::allows(std::string_view wm_class, std::uint32_t window) {
    if (focus_.changes() != seen_changes_) {
        seen_changes_ = focus_.changes();
        focus_window_ = window;
    }
    if (focus_.password_focused() && window == focus_window_) {
        return false;
    }
    return !excluded_.excludes(wm_class);
}

} // namespace nimbra::autotype
