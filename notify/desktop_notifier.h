#pragma once
// Desktop notifications over D-Bus (org.freedesktop.Notifications on the session bus), through
// GLib's GDBus, loaded only when a notification is shown: a shortcut has no terminal to show a
// line in. A bus, a notification service or GLib itself that is not there costs nothing: the
// notification is dropped.

#include <string>

namespace nimbra::notify {

class DesktopNotifier {
public:
    // app: the application's name the service shows.
    explicit DesktopNotifier(std::string app) : app_(std::move(app)) {}

    // Shows `body` under the summary `summary`; waits for the service's answer a quarter of a
    // second at most. Returns whether the service took it.
    bool notify(const std::string& summary, const std::string& body) const;

private:
    std::string app_;
};

} // namespace nimbra::notify
