#include "auto/ibus/nimbra_engine.h"

#include "accessibility/secret_focus.h"
#include "auto/ibus/caps_lock.h"
#include "auto/ibus/caps_lock_reader.h"
#include "auto/ibus/engine_field.h"
#include "auto/ibus/fix_key.h"
#include "auto/ibus/from_c.h"
#include "auto/ibus/key_erasing_field.h"
#include "auto/ibus/layout_menu.h"
#include "input_method/field_fix.h"
#include "input_method/fix_command.h"
#include "input_method/keycode_reader.h"
#include "input_method/session.h"
#include "input_method/typist.h"
#include "notify/desktop_notifier.h"
#include "typing/auto_config.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

using nimbra::auto_ibus::CapsLock;
using nimbra::auto_ibus::CapsLockReader;
using nimbra::auto_ibus::EngineField;
using nimbra::auto_ibus::from_c;
using nimbra::auto_ibus::HeldKey;
using nimbra::auto_ibus::KeyErasingField;
using nimbra::auto_ibus::LayoutMenu;
using nimbra::input_method::Answer;
using nimbra::input_method::Field;
using nimbra::input_method::FieldFix;
using nimbra::input_method::FixOutcome;
using nimbra::input_method::FixScope;
using nimbra::input_method::KeycodeReader;
using nimbra::input_method::KeyPress;
using nimbra::input_method::Session;
using nimbra::input_method::Typist;

struct NimbraEngine {
    IBusEngine parent;
    Typist* typist;
    LayoutMenu* menu;
    FieldFix* fix;
    // The last key erased text, so the client's reset that follows it is not a click's.
    bool erased;
    // The user was told once in this field why the repair key did nothing.
    bool told_unsure;
    // Each client's front end numbers its keys its own way (an X11 program's IBus module, IBus's
    // Wayland bridge on KDE).
    KeycodeReader* keys;
    // The field's purpose: its keys are left alone while it is a password or a PIN.
    guint purpose;
    // The client's field, and the same erased with keys where the front end drops deletions.
    EngineField* field;
    KeyErasingField* erasing;
    // The wait for the client to show the keys done, while text is held.
    guint hold_timeout;
};

struct NimbraEngineClass {
    IBusEngineClass parent;
};

// What the instances share; set once, before the factory makes the first.
Session* shared_session = nullptr;
// The accessibility bus's view of the focus; set with shared_session.
const nimbra::accessibility::SecretFocus* accessible_focus = nullptr;
// The keyboard's Caps Lock, which every instance's repairs switch off.
CapsLock& caps_lock() {
    static CapsLock lock;
    return lock;
}
// Whether it is on, for every instance's keys: the keyboard has one.
CapsLockReader& caps_lock_reader() {
    static CapsLockReader reader;
    return reader;
}
// libibus's own handlers, under the engine's.
IBusEngineClass* ibus_engine_handlers = nullptr;
// The instance whose field has the focus, which nimbra-fix's presses are for.
NimbraEngine* focused_engine = nullptr;

// With these held a key is a command (Ctrl+C, Alt+F, Super+L) or a third-level character
// (AltGr), never a character of the two levels the engine types.
constexpr guint command_modifiers = IBUS_CONTROL_MASK | IBUS_MOD1_MASK | IBUS_MOD4_MASK |
                                    IBUS_MOD5_MASK | IBUS_SUPER_MASK | IBUS_HYPER_MASK |
                                    IBUS_META_MASK;

NimbraEngine* nimbra_of(IBusEngine* engine) {
    return reinterpret_cast<NimbraEngine*>(engine);
}

// IBus's Wayland bridge (KDE's input method) hands X's keycodes, where IBus numbers them 8 less.
bool from_wayland_bridge(const NimbraEngine* self) {
    return self->keys->offset() == 0;
}

// Before 1.5.34 the bridge passes none of the engine's deletions on; the engine is built against
// the IBus its desktop runs.
bool drops_deletions(const NimbraEngine* self) {
#if IBUS_CHECK_VERSION(1, 5, 34)
    static_cast<void>(self);
    return false;
#else
    return from_wayland_bridge(self);
#endif
}

Field& field_of(NimbraEngine* self) {
    if (drops_deletions(self) || self->erasing->holding()) {
        return *self->erasing;
    }
    return *self->field;
}

// A client shows BackSpace keys done within milliseconds; one that tells no text after them gets
// what waits once this is over.
constexpr guint hold_limit_ms = 300;

void forward_pressed(IBusEngine* engine, const HeldKey& key) {
    ibus_engine_forward_key_event(engine, key.keyval, key.keycode, key.state);
    ibus_engine_forward_key_event(engine, key.keyval, key.keycode, key.state | IBUS_RELEASE_MASK);
}

void stop_waiting(NimbraEngine* self) {
    if (self->hold_timeout != 0) {
        g_source_remove(self->hold_timeout);
        self->hold_timeout = 0;
    }
}

// The held text to the client, then the keys held after it.
void release_held(NimbraEngine* self) {
    stop_waiting(self);
    if (self->erasing->holding()) {
        for (const HeldKey& key : self->erasing->release()) {
            forward_pressed(&self->parent, key);
        }
    }
}

gboolean hold_timed_out(gpointer data) {
    NimbraEngine* self = static_cast<NimbraEngine*>(data);
    from_c("the wait for the client's text", [&] {
        self->hold_timeout = 0;
        release_held(self);
    });
    return G_SOURCE_REMOVE;
}

void wait_for_client(NimbraEngine* self) {
    if (self->erasing->holding() && self->hold_timeout == 0) {
        self->hold_timeout = g_timeout_add(hold_limit_ms, hold_timed_out, self);
    }
}

// The keys a client gets as keys through the bridge (KWin turns no other keysym into a key): held
// after the text, they keep their place; any other key sends the text first.
bool is_held_after_text(guint keyval) {
    return keyval == IBUS_KEY_Return || keyval == IBUS_KEY_KP_Enter ||
           keyval == IBUS_KEY_BackSpace || keyval == IBUS_KEY_Left || keyval == IBUS_KEY_Right ||
           keyval == IBUS_KEY_Up || keyval == IBUS_KEY_Down;
}

bool is_modifier_key(guint keyval) {
    return (keyval >= IBUS_KEY_Shift_L && keyval <= IBUS_KEY_Hyper_R) ||
           (keyval >= IBUS_KEY_ISO_Lock && keyval <= IBUS_KEY_ISO_Level5_Lock) ||
           keyval == IBUS_KEY_Mode_switch || keyval == IBUS_KEY_Num_Lock;
}

bool is_group_switch(guint keyval) {
    return keyval == IBUS_KEY_ISO_Next_Group || keyval == IBUS_KEY_ISO_Prev_Group ||
           keyval == IBUS_KEY_ISO_First_Group || keyval == IBUS_KEY_ISO_Last_Group;
}

bool is_secret(guint purpose) {
    return purpose == IBUS_INPUT_PURPOSE_PASSWORD || purpose == IBUS_INPUT_PURPOSE_PIN;
}

// Whether the field is one the engine reads nothing of: a password or a PIN by its purpose, or,
// where the client tells none, by the accessibility bus (GNOME Shell tells none for a GTK 3
// entry that only hides its text).
bool is_secret_field(const NimbraEngine* self) {
    return is_secret(self->purpose) ||
           (self->purpose == IBUS_INPUT_PURPOSE_FREE_FORM && accessible_focus->password_focused());
}

// The group keys of the user's XKB options (grp:alt_shift_toggle and the like) switch the
// engine's own layout, as they switch XKB's group without an engine.
void switch_group(guint keyval) {
    const std::size_t count = shared_session->layouts().names.size();
    const std::size_t now = shared_session->layout();
    switch (keyval) {
    case IBUS_KEY_ISO_First_Group:
        shared_session->set_layout(0);
        break;
    case IBUS_KEY_ISO_Last_Group:
        shared_session->set_layout(count - 1);
        break;
    case IBUS_KEY_ISO_Prev_Group:
        shared_session->set_layout((now + count - 1) % count);
        break;
    default:
        shared_session->set_layout((now + 1) % count);
        break;
    }
}

// The repair key of auto.conf (Shift+Pause): right after a repair it puts the word back.
struct RepairKey {
    guint keyval = IBUS_KEY_VoidSymbol;
    guint modifiers = 0;
};

const RepairKey& repair_key() {
    static const RepairKey key = [] {
        const nimbra::typing::Hotkey hotkey = nimbra::typing::AutoConfig::read().repair_key;
        RepairKey read;
        if (!hotkey.none()) {
            read.keyval = ibus_keyval_from_name(hotkey.keysym.c_str());
            read.modifiers = hotkey.modifiers; // numbered as IBus numbers them too
        }
        return read;
    }();
    return key;
}

bool is_repair_key(guint keyval, guint state) {
    constexpr guint told_apart =
        IBUS_SHIFT_MASK | IBUS_CONTROL_MASK | IBUS_MOD1_MASK | IBUS_MOD4_MASK;
    const RepairKey& key = repair_key();
    return key.keyval != IBUS_KEY_VoidSymbol && keyval == key.keyval &&
           (state & told_apart) == key.modifiers;
}

bool is_cursor_key(guint keyval) {
    return (keyval >= IBUS_KEY_Home && keyval <= IBUS_KEY_End) ||
           (keyval >= IBUS_KEY_KP_Home && keyval <= IBUS_KEY_KP_End);
}

// Whether the key may have selected text the field does not tell of (for FieldFix).
void note_selecting(NimbraEngine* self, guint keyval, guint state) {
    if (is_modifier_key(keyval)) {
        return;
    }
    const bool shift_moves = (state & IBUS_SHIFT_MASK) != 0 && is_cursor_key(keyval);
    if (shift_moves || (state & command_modifiers) != 0) {
        self->fix->may_select();
    } else {
        self->fix->typed();
    }
}

// Why the repair key did nothing, in a notification: a key has no line to say it in. Shown once
// the key has been answered, so that the client's key does not wait for the notification service.
void say_unsure() {
    g_idle_add(
        [](gpointer) -> gboolean {
            from_c("a notification", [] {
                nimbra::notify::DesktopNotifier("nimbra-auto")
                    .notify("nimbra-auto",
                            "the field may hold a selection it has not told the input method; "
                            "nothing was changed: type a character and press the key again to "
                            "repair the line, or repair the selection with nimbra-fix's "
                            "shortcut");
            });
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// The fix in the instance's field; nothing when the field tells no surrounding text.
std::optional<FixOutcome> fix_in(NimbraEngine* self, FixScope scope) {
    std::optional<FixOutcome> outcome = nimbra::auto_ibus::fix_field(
        &self->parent, *self->fix, scope, *self->typist, field_of(self),
        drops_deletions(self) || self->erasing->holding() ? self->erasing : nullptr);
    wait_for_client(self);
    if (!outcome || outcome->kind == FixOutcome::Kind::unsure) {
        return outcome;
    }
    self->typist->forget();
    if (outcome->layout) {
        shared_session->set_layout(*outcome->layout);
    }
    if (outcome->case_turned) {
        caps_lock().off();
    }
    return outcome;
}

gboolean handle_key(IBusEngine* engine, guint keyval, guint keycode, guint state) {
    NimbraEngine* self = nimbra_of(engine);
    if ((state & IBUS_RELEASE_MASK) != 0) {
        return FALSE;
    }
    const bool secret = is_secret_field(self);
    shared_session->set_not_reading(secret);
    // The repair key: right after a repair as typed it puts the word back, else it repairs the
    // selection or the line before the cursor.
    if (!secret && is_repair_key(keyval, state)) {
        if (self->typist->undo(field_of(self))) {
            self->fix->forget();
            return TRUE;
        }
        // Where the field may hold a selection it has not told, the key is taken and nothing
        // typed: the line's repair would land beside the selection, or replace it.
        const std::optional<FixOutcome> outcome = fix_in(self, FixScope::line);
        if (outcome && outcome->kind == FixOutcome::Kind::unsure &&
            !std::exchange(self->told_unsure, true)) {
            say_unsure();
        }
        return outcome ? TRUE : FALSE;
    }
    if (!is_modifier_key(keyval)) {
        // Any other key: what the fix put in is typed on, or the cursor moved. (The repair key's
        // own Shift comes first, and must leave the undo in place.)
        self->fix->forget();
        note_selecting(self, keyval, state);
        self->erased = keyval == IBUS_KEY_BackSpace || keyval == IBUS_KEY_Delete;
    }
    // The group keys are ISO lock keys too: they come before the modifiers.
    if (is_group_switch(keyval)) {
        switch_group(keyval);
        return TRUE;
    }
    if (keyval == IBUS_KEY_Caps_Lock) {
        caps_lock_reader().caps_lock_pressed();
    }
    if (is_modifier_key(keyval)) {
        return FALSE;
    }
    if (secret || (state & command_modifiers) != 0) {
        self->typist->forget();
        return FALSE;
    }
    // The key the user pressed, whichever numbering its keycode comes in: typed on the engine's
    // layout, not the desktop's.
    const std::uint32_t numbered_as = self->keys->offset();
    const std::uint32_t x_keycode = self->keys->x_keycode(keycode, ibus_keyval_to_unicode(keyval));
    if (self->keys->offset() != numbered_as) {
        // Another front end numbers the keys: another client (a program under XWayland, then one
        // through the bridge), not the one whose text the engine was told last.
        self->typist->forget();
    }
    Field& field = field_of(self);
    if (keyval == IBUS_KEY_BackSpace) {
        self->typist->backspace();
        return FALSE;
    }
    const bool shift = (state & IBUS_SHIFT_MASK) != 0;
    KeyPress key{x_keycode, shift,
                 caps_lock_reader().read(ibus_keyval_to_unicode(keyval), shift,
                                         (state & IBUS_LOCK_MASK) != 0)};
    // A key left to the client types its keysym's character, except through IBus's Wayland bridge
    // (KWin makes no key of most keysyms) or after the text held for BackSpace keys.
    if (!from_wayland_bridge(self) && !self->erasing->holding()) {
        key.client_types = ibus_keyval_to_unicode(keyval);
    }
    const Answer answer = self->typist->press(key, field);
    if (self->typist->take_caps_lock_off()) {
        caps_lock().off();
    }
    switch (answer) {
    case Answer::handled:
        return TRUE;
    case Answer::pass_on:
        return FALSE;
    case Answer::forward:
        ibus_engine_forward_key_event(engine, keyval, keycode, state);
        return TRUE;
    }
    return FALSE;
}

// The panel shows the layout in use: a repair, its undo, a group key or the menu may have
// switched it.
void show_layout(IBusEngine* engine) {
    for (IBusProperty* changed : nimbra_of(engine)->menu->show(shared_session->layout())) {
        ibus_engine_update_property(engine, changed);
    }
}

// The entries from IBus. Each runs its C++ behind one guard: a key whose handling failed goes to
// the client as if there were no engine.

// A key the engine leaves to the client while text waits for its keys: after the text.
gboolean after_held(NimbraEngine* self, guint keyval, guint keycode, guint state) {
    if (is_held_after_text(keyval)) {
        self->erasing->hold_key({keyval, keycode, state});
        return TRUE;
    }
    release_held(self);
    return FALSE;
}

gboolean process_key_event(IBusEngine* engine, guint keyval, guint keycode, guint state) {
    return from_c("a key", FALSE, [&] {
        NimbraEngine* self = nimbra_of(engine);
        gboolean handled = handle_key(engine, keyval, keycode, state);
        const bool pressed = (state & IBUS_RELEASE_MASK) == 0;
        if (!handled && pressed && !is_modifier_key(keyval) && self->erasing->holding()) {
            handled = after_held(self, keyval, keycode, state);
        }
        wait_for_client(self);
        show_layout(engine);
        shared_session->changed(); // the indicator follows the layout and the field
        return handled;
    });
}

void property_activate(IBusEngine* engine, const gchar* property, guint state) {
    from_c("a choice from the menu", [&] {
        if (const std::optional<std::size_t> layout =
                nimbra_of(engine)->menu->chosen(property, state)) {
            shared_session->set_layout(*layout);
        }
        show_layout(engine);
        shared_session->changed();
    });
}

// The engine serves one client after another: each newly focused one is asked to send its
// surrounding text from now on, and shown the layout in use.
void focus_in(IBusEngine* engine) {
    from_c("the focus", [&] {
        focused_engine = nimbra_of(engine);
        nimbra_of(engine)->fix->focused();
        nimbra_of(engine)->told_unsure = false;
        ibus_engine_get_surrounding_text(engine, nullptr, nullptr, nullptr);
        ibus_engine_register_properties(
            engine, nimbra_of(engine)->menu->registered_showing(shared_session->layout()));
    });
}

void focus_out(IBusEngine* engine) {
    from_c("the focus", [&] {
        NimbraEngine* self = nimbra_of(engine);
        release_held(self);
        if (from_wayland_bridge(self)) {
            // IBus's Wayland bridge makes a new input context each time the focus comes to a
            // field, and the engine goes on in it: what the client told of its text until now
            // is not the next one's, which the bridge passes on only once it has changed.
            self->typist->forget();
            ibus_engine_handlers->set_surrounding_text(engine, ibus_text_new_from_static_string(""),
                                                       0, 0);
        } else {
            self->typist->leave();
        }
        nimbra_of(engine)->fix->forget();
        if (focused_engine == nimbra_of(engine)) {
            focused_engine = nullptr;
        }
    });
}

void enable(IBusEngine* engine) {
    from_c("the engine's start", [&] {
        nimbra_of(engine)->typist->forget();
        focus_in(engine);
    });
}

void disable(IBusEngine* engine) {
    from_c("the engine's end", [&] { nimbra_of(engine)->typist->forget(); });
}

void reset(IBusEngine* engine) {
    from_c("a reset", [&] {
        NimbraEngine* self = nimbra_of(engine);
        self->typist->reset();
        // A client resets on a click, which may begin a selection; GTK also resets after each
        // key that erases, which selects nothing.
        if (!std::exchange(self->erased, false)) {
            self->fix->may_select();
        }
    });
}

void set_capabilities(IBusEngine* engine, guint capabilities) {
    from_c("the client's capabilities", [&] {
        nimbra_of(engine)->typist->set_surrounding_text(
            (capabilities & IBUS_CAP_SURROUNDING_TEXT) != 0 && !shared_session->erase_with_keys());
    });
}

// The client told its text: the held text goes once it shows the keys before it done.
void client_told(NimbraEngine* self) {
    if (const std::optional<std::vector<HeldKey>> keys = self->erasing->told()) {
        stop_waiting(self);
        for (const HeldKey& key : *keys) {
            forward_pressed(&self->parent, key);
        }
    }
}

// Each text the client tells, kept by libibus for the engine to read; noted for the fix (the
// anchor it carries, or not, after the keys that may select), for the typing (how the client
// counted the deletion before it) and for the text held after BackSpace keys.
void set_surrounding_text(IBusEngine* engine, IBusText* text, guint cursor, guint anchor) {
    ibus_engine_handlers->set_surrounding_text(engine, text, cursor, anchor);
    from_c("the client's text", [&] {
        NimbraEngine* self = nimbra_of(engine);
        self->fix->told(cursor, anchor);
        self->typist->told_text(field_of(self));
        client_told(self);
    });
}

void set_content_type(IBusEngine* engine, guint purpose, guint /*hints*/) {
    from_c("the field's purpose", [&] {
        NimbraEngine* self = nimbra_of(engine);
        self->purpose = purpose;
        self->typist->forget();
    });
}

} // namespace

extern "C" {

G_DEFINE_TYPE(NimbraEngine, nimbra_engine, IBUS_TYPE_ENGINE)

static void nimbra_engine_init(NimbraEngine* self) {
    self->purpose = IBUS_INPUT_PURPOSE_FREE_FORM;
    self->typist = nullptr;
    self->menu = nullptr;
    self->fix = nullptr;
    self->erased = false;
    self->told_unsure = false;
    self->keys = nullptr;
    self->field = nullptr;
    self->erasing = nullptr;
    self->hold_timeout = 0;
    // GObject cannot fail an instance: without its parts it ends the program, as GLib does when
    // memory runs out.
    from_c("a new input context", [&] {
        self->typist = new Typist(*shared_session);
        self->menu = new LayoutMenu(shared_session->layouts());
        self->fix = new FieldFix(shared_session->layouts(), shared_session->repairer());
        self->keys = new KeycodeReader(shared_session->layouts());
        self->field = new EngineField(&self->parent, *self->keys);
        self->erasing = new KeyErasingField(*self->field);
    });
    if (self->typist == nullptr || self->menu == nullptr || self->fix == nullptr ||
        self->keys == nullptr || self->field == nullptr || self->erasing == nullptr) {
        g_error("nimbra-auto-ibus: cannot make an engine for a new input context");
    }
}

static void nimbra_engine_destroy(IBusObject* object) {
    NimbraEngine* self = reinterpret_cast<NimbraEngine*>(object);
    stop_waiting(self);
    delete self->erasing;
    self->erasing = nullptr;
    delete self->field;
    self->field = nullptr;
    delete self->typist;
    self->typist = nullptr;
    delete self->menu;
    self->menu = nullptr;
    delete self->keys;
    self->keys = nullptr;
    delete self->fix;
    self->fix = nullptr;
    if (focused_engine == self) {
        focused_engine = nullptr;
    }
    IBUS_OBJECT_CLASS(nimbra_engine_parent_class)->destroy(object);
}

static void nimbra_engine_class_init(NimbraEngineClass* engine_class) {
    IBUS_OBJECT_CLASS(engine_class)->destroy = nimbra_engine_destroy;
    IBusEngineClass* ibus_class = IBUS_ENGINE_CLASS(engine_class);
    ibus_engine_handlers = IBUS_ENGINE_CLASS(nimbra_engine_parent_class);
    ibus_class->process_key_event = process_key_event;
    ibus_class->focus_in = focus_in;
    ibus_class->focus_out = focus_out;
    ibus_class->reset = reset;
    ibus_class->enable = enable;
    ibus_class->disable = disable;
    ibus_class->set_capabilities = set_capabilities;
    ibus_class->set_surrounding_text = set_surrounding_text;
    ibus_class->set_content_type = set_content_type;
    ibus_class->property_activate = property_activate;
}

} // extern "C"

namespace nimbra::auto_ibus {

GType engine_type(input_method::Session& session, const accessibility::SecretFocus& focus) {
    shared_session = &session;
    accessible_focus = &focus;
    return nimbra_engine_get_type();
}

std::string fix_in_focused_field(std::string_view command) {
    return input_method::answer_fix_command(
        command, [](FixScope scope) -> std::optional<FixOutcome> {
            if (focused_engine == nullptr || is_secret_field(focused_engine)) {
                return std::nullopt;
            }
            std::optional<FixOutcome> outcome = fix_in(focused_engine, scope);
            if (outcome) {
                show_layout(&focused_engine->parent);
            }
            return outcome;
        });
}

} // namespace nimbra::auto_ibus
