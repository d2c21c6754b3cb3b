#include "auto/privacy/password_focus.h"

#include "runtime/session_bus.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace nimbra::autotype {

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
// the input's type, GTK 4 its input purpose).
bool secret_purpose(AtspiAccessible* field) {
    GHashTable* attributes = atspi_accessible_get_attributes(field, nullptr);
    if (attributes == nullptr) {
        return false;
    }
    const bool secret = attribute_is(attributes, "text-input-type", {"password"}) ||
                        attribute_is(attributes, "input-purpose", {"password", "pin"});
    g_hash_table_unref(attributes);
    return secret;
}

bool is_secret(AtspiAccessible* object) {
    switch (atspi_accessible_get_role(object, nullptr)) {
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
    listener_ = atspi_event_listener_new(&PasswordFocus::on_focus, this, nullptr);
    if (!atspi_event_listener_register(listener_, focus_event, nullptr)) {
        g_object_unref(listener_);
        listener_ = nullptr;
    }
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
    static_cast<PasswordFocus*>(self)->focus_changed(event->source, event->detail1 != 0);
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
        secret_ = is_secret(source);
    } else if (source == focused_) {
        g_object_unref(focused_);
        focused_ = nullptr;
        secret_ = false;
    }
}

} // namespace nimbra::autotype
