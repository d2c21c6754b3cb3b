#pragma once
// Whether the object that has the keyboard's focus is a password field, as the accessibility
// bus (AT-SPI) tells: a password text (a GTK entry with its text hidden, a Qt line edit in
// password mode, a browser's password input) or a text whose input purpose is a password or a
// PIN. It listens to the focus events on the default GLib main context, where the daemon's loop
// runs; without an accessibility bus it listens to nothing and never sees a password field.

#include "accessibility/secret_focus.h"

#include <atspi/atspi.h>
#include <chrono>
#include <cstdint>
#include <optional>

namespace nimbra::accessibility {

class PasswordFocus : public SecretFocus {
public:
    PasswordFocus();
    PasswordFocus(const PasswordFocus&) = delete;
    PasswordFocus& operator=(const PasswordFocus&) = delete;
    ~PasswordFocus();

    // Whether the accessibility bus is up and the focus events come.
    bool listening() const { return listener_ != nullptr; }
    // Whether the last object to take the focus was a password field that still has it. One
    // whose program did not answer in time counts as one, and is asked again.
    bool password_focused() const override;
    // How many focus changes were seen, so that a change can be told from the last look.
    std::uint64_t changes() const override { return changes_; }

private:
    static void on_focus(AtspiEvent* event, void* self);
    void focus_changed(AtspiAccessible* source, bool gained);
    void learn_secret(std::optional<bool> secret) const;

    AtspiEventListener* listener_ = nullptr;
    AtspiAccessible* focused_ = nullptr;
    mutable bool secret_ = false;
    mutable bool unknown_ = false; // the program did not say in time what it focused
    mutable std::chrono::steady_clock::time_point asked_at_{};
    std::uint64_t changes_ = 0;
};

} // namespace nimbra::accessibility
