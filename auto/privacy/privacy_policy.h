#pragma once
// Whether nimbra-auto may read the keys typed into the focused window: not in a window of an
// excluded class (ExclusionList), nor while a password field has the focus (PasswordFocus), nor
// in a terminal that asks for an answer it does not echo (TerminalPrompt).
//
// A password field's focus is taken to be in the window that had the focus when the
// accessibility bus told of it: when the focus moves to another window whose program tells
// nothing (an xterm, a program without accessibility), that window is read again; back in the
// first one, the password field still counts until the bus tells of another focus.

#include "accessibility/secret_focus.h"
#include "auto/policy.h"
#include "auto/privacy/exclusion_list.h"
#include "auto/privacy/terminal_prompt.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace nimbra::autotype {

class PrivacyPolicy : public Policy {
public:
    PrivacyPolicy(ExclusionList excluded, const accessibility::SecretFocus& focus)
        : excluded_(std::move(excluded)), focus_(focus) {}

    // Asked before each key is read: `wm_class` is the focused window's class (as
    // ExclusionList::excludes takes it), `window` its id.
    bool allows(std::string_view wm_class, std::uint32_t window);
    bool allows(const FocusedWindow& window) override {
        return allows(window.wm_class, window.id) && !terminal_.hidden_input(window.pid);
    }
    // The user's auto-exclude file read again.
    void reload() override { excluded_ = ExclusionList::load(); }

private:
    ExclusionList excluded_;
    const accessibility::SecretFocus& focus_;
    TerminalPrompt terminal_;
    std::uint64_t seen_changes_ = 0;
    std::uint32_t focus_window_ = 0; // where the bus's last focus was seen
};

} // namespace nimbra::autotype
