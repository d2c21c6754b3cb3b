#include "auto/fcitx5/nimbra_addon.h"

#include "auto/fcitx5/context_field.h"
#include "auto/fcitx5/context_fix.h"
#include "auto/fcitx5/guarded.h"
#include "auto/fcitx5/keyboard_names.h"
#include "control/instance_lock.h"
#include "control/socket_path.h"
#include "input_method/fix_command.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "keyboard/xkb_keys.h"
#include "typing/auto_config.h"

#include <fcitx-utils/capabilityflags.h>
#include <fcitx-utils/keysym.h>
#include <fcitx-utils/log.h>
#include <fcitx/inputcontextmanager.h>
#include <fcitx/inputmethodentry.h>
#include <fcitx/inputmethodgroup.h>
#include <fcitx/inputmethodmanager.h>
#include <utility>

namespace nimbra::auto_fcitx5 {

using input_method::Answer;
using input_method::FixOutcome;
using input_method::FixScope;
using input_method::KeyPress;

namespace {

// With these held a key is a command (Ctrl+C, Alt+F, Super+L) or a third-level character
// (AltGr), never a character of the two levels the typing types.
const fcitx::KeyStates command_states{fcitx::KeyState::Ctrl,   fcitx::KeyState::Alt,
                                      fcitx::KeyState::Super,  fcitx::KeyState::Mod5,
                                      fcitx::KeyState::Hyper,  fcitx::KeyState::Super2,
                                      fcitx::KeyState::Hyper2, fcitx::KeyState::Meta};

bool is_secret(const fcitx::InputContext& context) {
    const fcitx::CapabilityFlags flags = context.capabilityFlags();
    return flags.test(fcitx::CapabilityFlag::Password) ||
           flags.test(fcitx::CapabilityFlag::Sensitive);
}

fcitx::InputContext* context_of(fcitx::Event& event) {
    return static_cast<fcitx::InputContextEvent&>(event).inputContext();
}

bool tells_surrounding_text(const fcitx::InputContext& context) {
    return context.capabilityFlags().test(fcitx::CapabilityFlag::SurroundingText);
}

// The repair key of auto.conf (Shift+Pause): right after a repair it puts the word back.
struct RepairKey {
    fcitx::KeySym sym = FcitxKey_None;
    std::uint32_t modifiers = 0; // X's numbering, which fcitx5's states share
};

RepairKey read_repair_key() {
    const typing::Hotkey hotkey = typing::AutoConfig::read().repair_key;
    RepairKey key;
    if (!hotkey.none()) {
        key.sym = fcitx::Key::keySymFromString(hotkey.keysym);
        key.modifiers = hotkey.modifiers;
    }
    return key;
}

bool is_repair_key(const RepairKey& repair, const fcitx::Key& key) {
    const std::uint32_t told_apart = fcitx::KeyStates{fcitx::KeyState::Shift, fcitx::KeyState::Ctrl,
                                                      fcitx::KeyState::Alt, fcitx::KeyState::Super}
                                         .toInteger();
    return repair.sym != FcitxKey_None && key.sym() == repair.sym &&
           (key.states().toInteger() & told_apart) == repair.modifiers;
}

// Whether the key may have selected text the field does not tell of (for FieldFix).
void note_selecting(input_method::FieldFix& fix, const fcitx::Key& key) {
    const bool shift_moves = key.states().test(fcitx::KeyState::Shift) && key.isCursorMove();
    if (shift_moves || (key.states() & command_states)) {
        fix.may_select();
    } else {
        fix.typed();
    }
}

// The layouts to type on and repair between: auto.conf's (chosen in the settings window), else
// those of fcitx5's keyboard input methods in the group in use, else the system's.
std::string layouts_to_use(const fcitx::Instance& instance) {
    const std::string chosen = typing::AutoConfig::read().layouts;
    if (!chosen.empty()) {
        try {
            keyboard::parse_layout_list(chosen);
            return chosen;
        } catch (const keyboard::LayoutError& error) {
            FCITX_WARN() << "nimbra: the layouts chosen in auto.conf are left out: "
                         << error.what();
        }
    }
    std::vector<std::string> input_methods;
    for (const fcitx::InputMethodGroupItem& item :
         instance.inputMethodManager().currentGroup().inputMethodList()) {
        input_methods.push_back(item.name());
    }
    return layouts_of_group(input_methods);
}

std::optional<repair::Repairer> open_repairer(const repair::KeyboardLayouts& layouts) {
    try {
        return repair::Repairer::open(layouts);
    } catch (const repair::DictionaryMissing& missing) {
        FCITX_WARN() << "nimbra: " << missing.what() << "; typing without repairs";
        return std::nullopt;
    }
}

} // namespace

NimbraAddon::NimbraAddon(fcitx::Instance& instance)
    : instance_(instance), states_([this](fcitx::InputContext&) { return new_state(); }) {
    const auto watch = [this](fcitx::EventType type, auto handler) {
        watchers_.push_back(instance_.watchEvent(
            type, fcitx::EventWatcherPhase::PreInputMethod,
            [handler](fcitx::Event& event) { guarded("an event", [&] { handler(event); }); }));
    };
    watch(fcitx::EventType::InputContextKeyEvent,
          [this](fcitx::Event& event) { key(static_cast<fcitx::KeyEvent&>(event)); });
    watch(fcitx::EventType::InputContextFocusIn, [this](fcitx::Event& event) {
        if (FieldState* state = state_of(*context_of(event))) {
            state->fix.focused();
        }
    });
    // Each text the client tells, noted for the fix: the anchor it carries, or not, after the
    // keys that may select.
    watch(fcitx::EventType::InputContextSurroundingTextUpdated, [this](fcitx::Event& event) {
        fcitx::InputContext& context = *context_of(event);
        if (FieldState* state = state_of(context); state && context.surroundingText().isValid()) {
            state->fix.told(context.surroundingText().cursor(), context.surroundingText().anchor());
        }
    });
    watch(fcitx::EventType::InputContextFocusOut, [this](fcitx::Event& event) {
        if (FieldState* state = state_of(*context_of(event))) {
            state->typist.leave();
            state->fix.forget();
        }
    });
    watch(fcitx::EventType::InputContextReset, [this](fcitx::Event& event) {
        if (FieldState* state = state_of(*context_of(event))) {
            state->typist.reset();
            // A client resets on a click, which may begin a selection; GTK also resets after each
            // key that erases, which selects nothing.
            if (!std::exchange(state->erased, false)) {
                state->fix.may_select();
            }
        }
    });
}

input_method::Session& NimbraAddon::session() {
    if (!session_) {
        const repair::KeyboardLayouts layouts = keyboard::layouts_for(layouts_to_use(instance_));
        // The repair reads text without the key beside the left Shift (a "/" typed on ua would
        // come back "<"); the typing types each key the user presses, that one too.
        session_.emplace(keyboard::with_iso_key(layouts), open_repairer(layouts),
                         typing::Exceptions(), false);
        FCITX_INFO() << "nimbra: repairing as you type on " << session_->layouts().joined();
        serve_control();
        serve_fix_key();
    }
    return *session_;
}

void NimbraAddon::serve_control() {
    control_target_.emplace(*session_);
    try {
        control_ = std::make_unique<autotype::ControlServer>(autotype::control_socket_path_made(),
                                                             *control_target_);
    } catch (const autotype::AlreadyRunning&) {
        return; // the X11 daemon, or the IBus engine, answers there
    } catch (const std::system_error& error) {
        FCITX_WARN() << "nimbra: " << error.what() << "; the indicator cannot follow the addon";
        return;
    }
    control_io_ = instance_.eventLoop().addIOEvent(
        control_->fd(), fcitx::IOEventFlag::In,
        [this](fcitx::EventSourceIO*, int, fcitx::IOEventFlags) {
            guarded("the control socket", [this] { control_->serve(); });
            return true;
        });
    session_->on_change([this] { control_->publish(); });
}

void NimbraAddon::serve_fix_key() {
    try {
        fix_socket_ = std::make_unique<autotype::FixSocket>(
            autotype::engine_socket_path_made(),
            [this](std::string_view command) { return fix_in_focused_field(command); });
    } catch (const std::system_error& error) {
        FCITX_WARN() << "nimbra: " << error.what() << "; nimbra-fix does its fixes itself";
        return;
    }
    fix_io_ = instance_.eventLoop().addIOEvent(
        fix_socket_->fd(), fcitx::IOEventFlag::In,
        [this](fcitx::EventSourceIO*, int, fcitx::IOEventFlags) {
            guarded("the fix key's socket", [this] { fix_socket_->serve(); });
            return true;
        });
}

FieldState* NimbraAddon::new_state() {
    // fcitx5 makes the states as the contexts are made, and cannot do without one: without its
    // parts the addon ends the program, as the IBus engine does.
    try {
        return new FieldState(session());
    } catch (const std::exception& error) {
        FCITX_FATAL() << "nimbra: cannot make the typing of a new input context: " << error.what();
    }
    return nullptr;
}

FieldState* NimbraAddon::state_of(fcitx::InputContext& context) {
    // Registered once fcitx5 has read its groups, not with the addon: fcitx5 makes a state for
    // every context there is as it registers, and its Wayland front end makes one and tells of it
    // while the addons still start, before the groups are read.
    if (!registered_) {
        if (instance_.inputMethodManager().groupCount() == 0) {
            return nullptr;
        }
        instance_.inputContextManager().registerProperty("nimbraAutoState", &states_);
        registered_ = true;
    }
    return context.propertyFor(&states_);
}

void NimbraAddon::key(fcitx::KeyEvent& event) {
    if (event.isRelease() || event.filtered()) {
        return;
    }
    type_key(event);
    if (session_) {
        session_->changed(); // the indicator follows the layout and the field
    }
}

void NimbraAddon::type_key(fcitx::KeyEvent& event) {
    fcitx::InputContext& context = *event.inputContext();
    const fcitx::InputMethodEntry* entry = instance_.inputMethodEntry(&context);
    FieldState* const found = state_of(context);
    if (found == nullptr) {
        return;
    }
    FieldState& state = *found;
    input_method::Session& shared = session();
    // Told again at each key: a client may tell it before the state was made.
    state.typist.set_surrounding_text(tells_surrounding_text(context));
    if (entry == nullptr || !entry->isKeyboard()) {
        // Another input method (pinyin) has the keys: it makes the text, not the keys.
        state.typist.forget();
        state.input_method.clear();
        return;
    }
    if (!follow_input_method(context, state)) {
        // A keyboard of a layout the addon does not type (keyboard-de): its keys are its own.
        state.typist.forget();
        state.input_method.clear();
        return;
    }
    const bool secret = is_secret(context);
    shared.set_not_reading(secret);
    const fcitx::Key& key = event.key();
    const fcitx::Key& raw = event.rawKey();
    if (!secret && repair_key(event, state)) {
        show_layout(context, state);
        return;
    }
    if (!key.isModifier()) {
        // Any other key: what the fix put in is typed on, or the cursor moved. (The repair key's
        // own Shift comes first, and must leave the undo in place.)
        state.fix.forget();
        note_selecting(state.fix, raw);
        state.erased = key.sym() == FcitxKey_BackSpace || key.sym() == FcitxKey_Delete;
    }
    if (key.isModifier()) {
        return;
    }
    if (secret || (raw.states() & command_states)) {
        state.typist.forget();
        return;
    }
    type_on_layout(event, state);
}

void NimbraAddon::type_on_layout(fcitx::KeyEvent& event, FieldState& state) {
    fcitx::InputContext& context = *event.inputContext();
    const fcitx::Key& raw = event.rawKey();
    // The key the user pressed, whichever numbering its keycode comes in: typed on the layout in
    // use here, not the desktop's.
    const std::uint32_t x_keycode = state.keys.x_keycode(static_cast<std::uint32_t>(raw.code()),
                                                         fcitx::Key::keySymToUnicode(raw.sym()));
    if (event.key().sym() == FcitxKey_BackSpace) {
        state.typist.backspace();
        return;
    }
    ContextField field(context, state.keys.offset());
    // The level from the key as the client sent it: fcitx5's own form of a key drops the Shift
    // that a capital letter already tells.
    const KeyPress press{x_keycode, raw.states().test(fcitx::KeyState::Shift),
                         raw.states().test(fcitx::KeyState::CapsLock)};
    switch (state.typist.press(press, field)) {
    case Answer::handled:
        event.filterAndAccept();
        break;
    case Answer::pass_on:
        break;
    case Answer::forward:
        context.forwardKey(raw, false);
        event.filterAndAccept();
        break;
    }
    show_layout(context, state);
}

bool NimbraAddon::repair_key(fcitx::KeyEvent& event, FieldState& state) {
    static const RepairKey repair = read_repair_key();
    if (!is_repair_key(repair, event.key())) {
        return false;
    }
    fcitx::InputContext& context = *event.inputContext();
    ContextField field(context, state.keys.offset());
    if (state.typist.undo(field)) {
        state.fix.forget();
        event.filterAndAccept();
        return true;
    }
    const std::optional<FixOutcome> outcome = fix(context, state, FixScope::line);
    if (!outcome || outcome->kind == FixOutcome::Kind::unsure) {
        return false; // the key is the program's
    }
    event.filterAndAccept();
    return true;
}

std::optional<FixOutcome> NimbraAddon::fix(fcitx::InputContext& context, FieldState& state,
                                           FixScope scope) {
    std::optional<FixOutcome> outcome = fix_context(context, state.fix, scope);
    if (!outcome || outcome->kind == FixOutcome::Kind::unsure) {
        return outcome;
    }
    state.typist.forget();
    if (outcome->layout) {
        session().set_layout(*outcome->layout);
    }
    return outcome;
}

std::string NimbraAddon::fix_in_focused_field(std::string_view command) {
    return input_method::answer_fix_command(
        command, [this](FixScope scope) -> std::optional<FixOutcome> {
            fcitx::InputContext* context =
                instance_.inputContextManager().lastFocusedInputContext();
            if (context == nullptr || !context->hasFocus() || is_secret(*context)) {
                return std::nullopt;
            }
            FieldState* state = state_of(*context);
            if (state == nullptr) {
                return std::nullopt;
            }
            std::optional<FixOutcome> outcome = fix(*context, *state, scope);
            show_layout(*context, *state);
            session().changed();
            return outcome;
        });
}

bool NimbraAddon::follow_input_method(fcitx::InputContext& context, FieldState& state) {
    const std::string now = instance_.inputMethod(&context);
    const std::optional<std::string> layout = layout_of_input_method(now);
    const std::vector<std::string>& names = session().layouts().names;
    const auto found = layout ? std::find(names.begin(), names.end(), *layout) : names.end();
    if (found == names.end()) {
        return false;
    }
    if (now != state.input_method) {
        state.input_method = now;
        session().set_layout(static_cast<std::size_t>(found - names.begin()));
    }
    return true;
}

void NimbraAddon::show_layout(fcitx::InputContext& context, FieldState& state) {
    const std::string& layout = session().layouts().names.at(session().layout());
    if (layout_of_input_method(state.input_method) == layout) {
        return;
    }
    const std::string wanted = input_method_of_layout(layout);
    for (const fcitx::InputMethodGroupItem& item :
         instance_.inputMethodManager().currentGroup().inputMethodList()) {
        if (item.name() == wanted) {
            instance_.setCurrentInputMethod(&context, wanted, false);
            state.input_method = wanted;
            return;
        }
    }
}

} // namespace nimbra::auto_fcitx5
