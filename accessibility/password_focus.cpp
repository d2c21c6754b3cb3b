#include "accessibility/password_focus.h"

#include "runtime/session_bus.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::accessibility {

namespace {

constexpr const char* focus_event = "object:state-changed:focused";

// Whether a session bus is there to ask for the accessibility bus: without one, libdbus would
// start a bus of its own (autolaunch) rather than find none.
bool session_bus_known() {
    if (const char* bus = std::getenv("AT_SPI_BUS_ADDRESS"); bus != nullptr && *bus != '\0') {
        return true;
    }
    return !runtime::session_bus_address().empty();
}

// How long the focused program has to say what it focused, on each call; one that says nothing in
// time (hung, or busy) is taken to have focused a password field, and is asked again at the next
// key. The daemon's loop waits that
// long at most, and the keys typed meanwhile are judged late.
constexpr gint call_timeout_ms = 1000;
// How often a program that did not answer is asked again, at the keys typed meanwhile.
constexpr auto ask_again_after = std::chrono::seconds(1);

// libatspi's own cache asks for every program's changes to its objects (children, properties,
// states, objects made and gone) on the whole bus: on a desktop that is every tooltip, label
// and panel update of the shell, each one woken for and read. The focus events are asked for
// by the listener alone; the focused object is asked afresh (see is_secret), so the cache
// serves nothing here.
void stop_cache_events() {
    DBusConnection* bus = atspi_get_a11y_bus();
    if (bus == nullptr) {
        return;
    }
    constexpr const char* rules[] = {
        "type='signal',interface='org.a11y.atspi.Cache',member='AddAccessible'",
        "type='signal',interface='org.a11y.atspi.Cache',member='RemoveAccessible'",
        "type='signal',interface='org.a11y.atspi.Event.Object',member='ChildrenChanged'",
        "type='signal',interface='org.a11y.atspi.Event.Object',member='PropertyChange'",
        "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'",
    };
    for (const char* rule : rules) {
        // Without a reply asked for: a rule this libatspi did not add is not worth a wait.
        dbus_bus_remove_match(bus, rule, nullptr);
    }
}

bool attribute_is(GHashTable* attributes, const char* name,
                  std::initializer_list<std::string_view> values) {
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    if (value == nullptr) {
        return false;
    }
    for (const std::string_view secret : values) {
        if (g_ascii_strcasecmp(value, secret.data()) == 0) {
            return true;
        }
    }
    return false;
}

// A text field whose purpose is a password or a PIN, where the toolkit says so (browsers give
// the input's type, GTK 4 its input purpose); none when the program did not answer in time.
std::optional<bool> secret_purpose(AtspiAccessible* field) {
    GError* error = nullptr;
    GHashTable* attributes = atspi_accessible_get_attributes(field, &error);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    if (attributes == nullptr) {
        return false;
    }
    const bool secret = attribute_is(attributes, "text-input-type", {"password"}) ||
                        attribute_is(attributes, "input-purpose", {"password", "pin"});
    g_hash_table_unref(attributes);
    return secret;
}

std::optional<bool> is_secret(AtspiAccessible* object) {
    // Its role as it is now: the cache hears no more of a GTK entry that hid its text since.
    atspi_accessible_clear_cache(object);
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return true;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
        return secret_purpose(object);
    default:
        return false;
    }
}

} // namespace

PasswordFocus::PasswordFocus() {
    if (!session_bus_known() || atspi_init() > 1) {
        return;
    }
    atspi_set_timeout(call_timeout_ms, call_timeout_ms);
    listener_ = atspi_event_listener_new(&PasswordFocus::on_focus, this, nullptr);
    if (!atspi_event_listener_register(listener_, focus_event, nullptr)) {
        g_object_unref(listener_);
        listener_ = nullptr;
        return;
    }
    stop_cache_events();
}

PasswordFocus::~PasswordFocus() {
    if (listener_ != nullptr) {
        atspi_event_listener_deregister(listener_, focus_event, nullptr);
        g_object_unref(listener_);
    }
    if (focused_ != nullptr) {
        g_object_unref(focused_);
    }
}

void PasswordFocus::on_focus(AtspiEvent* event, void* self) {
    auto& focus = *static_cast<PasswordFocus*>(self);
    try {
        focus.focus_changed(event->source, event->detail1 != 0);
    } catch (...) {
        // Nothing may pass through libatspi's C code; what failed is taken for a password.
        focus.secret_ = true;
        focus.unknown_ = true;
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void PasswordFocus::focus_changed(AtspiAccessible* source, bool gained) {
    ++changes_;
    if (gained) {
        g_object_ref(source);
        if (focused_ != nullptr) {
            g_object_unref(focused_);
        }
        focused_ = source;
        learn_secret(is_secret(source));
    } else if (source == focused_) {
        g_object_unref(focused_);
        focused_ = nullptr;
        secret_ = false;
        unknown_ = false;
    }
}

void PasswordFocus::learn_secret(std::optional<bool> secret) const {
    // No answer in time: a password field until the program says otherwise.
    unknown_ = !secret;
    secret_ = secret.value_or(true);
    if (unknown_) {
        asked_at_ = std::chrono::steady_clock::now();
    }
}

bool PasswordFocus::password_focused() const {
    const auto now = std::chrono::steady_clock::now();
    if (unknown_ && focused_ != nullptr && now - asked_at_ >= ask_again_after) {
        asked_at_ = now;
        learn_secret(is_secret(focused_));
    }
    return focused_ != nullptr && secret_;
}

} // namespace nimbra::accessibility
