#include "notify/desktop_notifier.h"

#include "runtime/session_bus.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <type_traits>

namespace nimbra::notify {

namespace {

constexpr int answer_ms = 250;

// GIO's functions, from the library loaded when the first notification is shown: a run that
// shows none (a plain success) does not pay for loading GLib.
struct Gio {
    decltype(&g_dbus_connection_new_for_address_sync) connect = nullptr;
    decltype(&g_variant_builder_init) builder_init = nullptr;
    decltype(&g_variant_new) variant_new = nullptr;
    decltype(&g_dbus_connection_call_sync) call = nullptr;
    decltype(&g_variant_unref) variant_unref = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_dbus_connection_close_sync) close = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;

    // nullptr when the library, or one of the functions, is not there.
    static const Gio* load() {
        static const Gio gio = [] {
            Gio loaded;
            void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr) {
                return loaded;
            }
            const auto find = [library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    ::dlsym(library, name));
                return function != nullptr;
            };
            if (!(find(loaded.connect, "g_dbus_connection_new_for_address_sync") &&
                  find(loaded.builder_init, "g_variant_builder_init") &&
                  find(loaded.variant_new, "g_variant_new") &&
                  find(loaded.call, "g_dbus_connection_call_sync") &&
                  find(loaded.variant_unref, "g_variant_unref") &&
                  find(loaded.error_free, "g_error_free") &&
                  find(loaded.close, "g_dbus_connection_close_sync") &&
                  find(loaded.object_unref, "g_object_unref"))) {
                loaded.connect = nullptr;
            }
            return loaded;
        }();
        return gio.connect != nullptr ? &gio : nullptr;
    }
};

// A GVariant type is its type string.
const GVariantType* type(const char* string) {
    return reinterpret_cast<const GVariantType*>(string);
}

} // namespace

bool DesktopNotifier::notify(const std::string& summary, const std::string& body) const {
    const std::string address = runtime::session_bus_address();
    if (address.empty()) {
        return false;
    }
    const Gio* gio = Gio::load();
    if (gio == nullptr) {
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = gio->connect(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        if (error != nullptr) {
            gio->error_free(error);
        }
        return false;
    }
    GVariantBuilder actions;
    gio->builder_init(&actions, type("as"));
    GVariantBuilder hints;
    gio->builder_init(&hints, type("a{sv}"));
    // A service that is not running is not started for this.
    GVariant* reply =
        gio->call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                  "org.freedesktop.Notifications", "Notify",
                  gio->variant_new("(susssasa{sv}i)", app_.c_str(), 0U, "", summary.c_str(),
                                   body.c_str(), &actions, &hints, -1),
                  type("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, answer_ms, nullptr, &error);
    const bool shown = reply != nullptr;
    if (reply != nullptr) {
        gio->variant_unref(reply);
    }
    if (error != nullptr) {
        gio->error_free(error);
    }
    gio->close(bus, nullptr, nullptr);
    gio->object_unref(bus);
    return shown;
}

} // namespace nimbra::notify
