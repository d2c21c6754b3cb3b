#pragma once
// What the privacy policy needs to know of the focus: whether a password field has it, and
// whether it moved since the last look. PasswordFocus tells it from the accessibility bus.

#include <cstdint>

namespace nimbra::accessibility {

class SecretFocus {
public:
    virtual ~SecretFocus() = default;
    virtual bool password_focused() const = 0;
    // How many focus changes were seen so far.
    virtual std::uint64_t changes() const = 0;
};

} // namespace nimbra::accessibility
