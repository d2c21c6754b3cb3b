#pragma once
// nimbra-auto as an fcitx5 addon: a module that watches the keys of every input context beside
// the user's keyboard input method (keyboard-us, keyboard-ua), types them on the layout in use and
// repairs each word typed in the wrong layout as soon as it ends, through the field's surrounding
// text. The keys of other input methods (pinyin and the like), of password fields and of
// shortcuts are left to fcitx5.

#include "auto/fcitx5/field_state.h"
#include "control/control_server.h"
#include "control/fix_socket.h"
#include "input_method/engine_control.h"
#include "input_method/session.h"

#include <fcitx-utils/event.h>
#include <fcitx-utils/handlertable.h>
#include <fcitx/addoninstance.h>
#include <fcitx/event.h>
#include <fcitx/instance.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::auto_fcitx5 {

class NimbraAddon : public fcitx::AddonInstance {
public:
    explicit NimbraAddon(fcitx::Instance& instance);

private:
    // The session is made with the first input context, once fcitx5 has read its input method
    // groups: the layouts come from there when auto.conf chooses none.
    input_method::Session& session();
    // nimbra-auto's control socket, where no other daemon or engine holds it: nimbra-auto
    // --pause and the indicator reach the addon there.
    void serve_control();
    // Where nimbra-fix's shortcut asks the input method first (control/fix_socket.h): its press
    // done in the focused field, as the repair key's.
    void serve_fix_key();
    std::string fix_in_focused_field(std::string_view command);
    // The state of the context, made at its first use; none before fcitx5 has read its groups.
    FieldState* state_of(fcitx::InputContext& context);
    FieldState* new_state();

    void key(fcitx::KeyEvent& event);
    void type_key(fcitx::KeyEvent& event);
    // A key that types: the character it gives on the layout in use, and the word repaired at
    // its end.
    void type_on_layout(fcitx::KeyEvent& event, FieldState& state);
    // Whether the key was the repair key, done: the repair just made put back, else the fix of
    // the selection or the line.
    bool repair_key(fcitx::KeyEvent& event, FieldState& state);
    // The fix in the context's field through its surrounding text; none where it tells none.
    std::optional<input_method::FixOutcome> fix(fcitx::InputContext& context, FieldState& state,
                                                input_method::FixScope scope);
    // The typing follows a layout the user chose in fcitx5 (its keyboard input method); false
    // for a keyboard of a layout the addon does not type.
    bool follow_input_method(fcitx::InputContext& context, FieldState& state);
    // A repair moved the layout: fcitx5's keyboard input method of that layout is chosen, when
    // the group has one, so that its indicator and the other keys agree.
    void show_layout(fcitx::InputContext& context, FieldState& state);

    fcitx::Instance& instance_;
    std::optional<input_method::Session> session_;
    std::optional<input_method::EngineControl> control_target_;
    std::unique_ptr<autotype::ControlServer> control_;
    std::unique_ptr<fcitx::EventSourceIO> control_io_;
    std::unique_ptr<autotype::FixSocket> fix_socket_;
    std::unique_ptr<fcitx::EventSourceIO> fix_io_;
    // Registered with fcitx5's context manager, which owns the states it makes; they go with the
    // factory, before the session they hold.
    fcitx::FactoryFor<FieldState> states_;
    bool registered_ = false;
    std::vector<std::unique_ptr<fcitx::HandlerTableEntry<fcitx::EventHandler>>> watchers_;
};

} // namespace nimbra::auto_fcitx5
