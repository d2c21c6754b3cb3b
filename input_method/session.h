#pragma once
// What every engine instance and field shares: the user's layouts, the repair as the words end,
// the learned exceptions, and the layout in use, which the user has one of at a time whichever
// field has the focus.

#include "repair/keyboard_layouts.h"
#include "repair/repairer.h"
#include "typing/auto_repair.h"
#include "typing/exceptions.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace nimbra::input_method {

class Session {
public:
    // `layouts`: what each key the engine types gives, the repairer's layouts with keys the repair
    // leaves out (the one beside the left Shift). Without a repairer the engine types the layouts
    // and repairs nothing. `erase_with_keys`:
    // repairs are made with BackSpace keys even where the client offers its surrounding text
    // (for clients that offer it but do not erase through it).
    Session(repair::KeyboardLayouts layouts, std::optional<repair::Repairer> repairer,
            typing::Exceptions exceptions, bool erase_with_keys);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const repair::KeyboardLayouts& layouts() const noexcept { return layouts_; }
    // None without a repairer, and while paused: the keys are still typed on the engine's layout.
    const typing::AutoRepair* auto_repair() const noexcept {
        return auto_repair_ && !paused_ ? &*auto_repair_ : nullptr;
    }
    // None without the dictionaries.
    const repair::Repairer* repairer() const noexcept { return repairer_ ? &*repairer_ : nullptr; }
    typing::Exceptions& exceptions() noexcept { return exceptions_; }
    bool erase_with_keys() const noexcept { return erase_with_keys_; }

    // The layout the keys are typed in, an index into layouts().
    std::size_t layout() const noexcept { return layout_; }
    // Out of range: left as it is.
    void set_layout(std::size_t layout) noexcept;

    // Paused (nimbra-auto --pause, the indicator's menu): nothing is repaired as it is typed.
    bool paused() const noexcept { return paused_; }
    void set_paused(bool paused) noexcept { paused_ = paused; }
    // Whether the focused field is one the engine reads nothing of (a password or a PIN).
    bool not_reading() const noexcept { return not_reading_; }
    void set_not_reading(bool not_reading) noexcept { not_reading_ = not_reading; }
    // Called once a key, a choice or a command may have changed what the indicator shows.
    void on_change(std::function<void()> changed) { changed_ = std::move(changed); }
    void changed() const {
        if (changed_) {
            changed_();
        }
    }

private:
    repair::KeyboardLayouts layouts_;
    std::optional<repair::Repairer> repairer_;
    typing::Exceptions exceptions_;
    std::optional<typing::AutoRepair> auto_repair_;
    bool erase_with_keys_;
    std::size_t layout_ = 0;
    bool paused_ = false;
    bool not_reading_ = false;
    std::function<void()> changed_;
};

} // namespace nimbra::input_method
