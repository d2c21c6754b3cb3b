#include "app/display_probe.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace nimbra {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The platform names Qt tries, in order, as QGuiApplication picks them on Linux.
std::vector<std::string> platform_candidates() {
    std::string names = env("QT_QPA_PLATFORM");
    if (names.empty()) {
        names = "xcb";
        const std::string session = env("XDG_SESSION_TYPE");
        // The desktop variables can hold a list such as "ubuntu:GNOME", so they are searched, not
        // compared. A GNOME Wayland session keeps "xcb" alone.
        const bool gnome = lower(env("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
                           lower(env("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
        if (session == "wayland" && !gnome) {
            names = "wayland;xcb";
        }
    }
    std::vector<std::string> candidates;
    std::size_t start = 0;
    // With "wayland;xcb" (11 characters) the first entry ends at 7 and the second at 11, which
    // moves start to 12 and stops the loop. std::min turns "no further semicolon" into the end of
    // the text.
    while (start <= names.size()) {
        const std::size_t end = std::min(names.find(';', start), names.size());
        const std::string entry = names.substr(start, end - start);
        candidates.push_back(entry.substr(0, entry.find(':'))); // arguments follow a colon
        start = end + 1;
    }
    return candidates;
}

// The open connection, or nullptr.
std::shared_ptr<void> open_x_display(std::string& tried) {
    const std::string display = env("DISPLAY");
    tried =
        display.empty() ? "an X display (DISPLAY is not set)" : "the X display \"" + display + "\"";
    // xcb_connect returns a connection object even when it fails, so the failure shows only in
    // xcb_connection_has_error. That object has to be disconnected as well, which the deleter does
    // on both ways out.
    std::shared_ptr<void> connection(xcb_connect(nullptr, nullptr), [](void* c) {
        xcb_disconnect(static_cast<xcb_connection_t*>(c));
    });
    if (xcb_connection_has_error(static_cast<xcb_connection_t*>(connection.get())) != 0) {
        return nullptr;
    }
    return connection;
}

// Qt needs one of its Wayland platform plugins as well as the compositor.
bool wayland_plugin_installed(const std::vector<std::string>& plugin_dirs) {
    for (const std::string& dir : plugin_dirs) {
        const QDir platforms(QString::fromStdString(dir));
        if (!platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

// Whether the desktop session is a Wayland one, so that the Wayland plug-in is what it needs.
bool wayland_session() {
    return !env("WAYLAND_DISPLAY").empty() || !env("WAYLAND_SOCKET").empty() ||
           env("XDG_SESSION_TYPE") == "wayland";
}

// What libwayland's wl_display_connect does: WAYLAND_SOCKET is an open connection, otherwise
// WAYLAND_DISPLAY (default "wayland-0") names a socket, relative to XDG_RUNTIME_DIR unless
// absolute.
bool wayland_display_opens(std::string& tried) {
    // A value here counts as an open display without a trial, and the variable stays set for Qt to
    // use.
    if (!env("WAYLAND_SOCKET").empty()) {
        tried = "the Wayland connection in WAYLAND_SOCKET";
        return true;
    }
    std::string name = env("WAYLAND_DISPLAY");
    if (name.empty()) {
        name = "wayland-0";
    }
    tried = "the Wayland display \"" + name + "\"";
    std::string path = name;
    if (name.front() != '/') {
        const std::string runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating null must both fit: with the 108 bytes of Linux, 107 characters
    // are the longest path accepted.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

std::vector<std::string> platform_plugin_dirs() {
    std::vector<std::string> dirs;
    if (const std::string own = env("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty()) {
        dirs.push_back(own);
    }
    // Skipping empty parts keeps an unset variable, or the gap in "/a::/b", from adding a bare
    // "/platforms".
    const QStringList plugin_paths = QString::fromStdString(env("QT_PLUGIN_PATH"))
                                         .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& path : plugin_paths) {
        dirs.push_back((path + QStringLiteral("/platforms")).toStdString());
    }
    dirs.push_back((QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                       .toStdString());
    return dirs;
}

std::string problem_of(const DisplayProbe& probe) {
    std::string line = "cannot open " + probe.tried;
    if (!probe.missing.empty()) {
        line += ", and " + probe.missing;
    }
    return line;
}

namespace {

// The probe, with the plug-in folders asked for by `dirs` only when they are needed, and then
// once.
template <class Dirs> DisplayProbe probe_with(Dirs&& dirs) {
    // Empty means not looked yet. A negative answer is remembered too, so the check after the loop
    // does not list the folders a second time.
    std::optional<bool> plugin;
    const auto wayland_plugin = [&] {
        if (!plugin) {
            plugin = wayland_plugin_installed(dirs());
        }
        return *plugin;
    };
    DisplayProbe probe;
    for (const std::string& platform : platform_candidates()) {
        std::string tried;
        if (platform == "xcb") {
            if (auto connection = open_x_display(tried)) {
                return {true, {}, {}, std::move(connection)};
            }
        } else if (platform.rfind("wayland", 0) == 0) {
            // The order of the two tests matters: the folders are listed only once a display has
            // opened.
            if (wayland_display_opens(tried) && wayland_plugin()) {
                return {};
            }
        } else {
            return {}; // offscreen, vnc, eglfs and the like need no display server
        }
        // Entries such as "wayland" and "wayland-egl" lead to the same display, which is then
        // named once. Different ones are joined with " or ".
        if (probe.tried.find(tried) == std::string::npos) {
            probe.tried += probe.tried.empty() ? tried : " or " + tried;
        }
    }
    probe.usable = false;
    // This also applies when only X was tried, as on a GNOME Wayland desktop, where the failed X
    // display alone would not tell the user what to install.
    if (wayland_session() && !wayland_plugin()) {
        probe.missing =
            "Qt's Wayland platform plug-in is not installed (Debian package qt6-wayland)";
    }
    return probe;
}

} // namespace

DisplayProbe probe_display() {
    std::optional<std::vector<std::string>> dirs;
    // The spelled-out return type hands over a reference; a deduced one would copy the vector. The
    // vector lives in this function and so outlasts the call.
    return probe_with([&]() -> const std::vector<std::string>& {
        if (!dirs) {
            dirs = platform_plugin_dirs();
        }
        return *dirs;
    });
}

DisplayProbe probe_display(const std::vector<std::string>& plugin_dirs) {
    return probe_with([&]() -> const std::vector<std::string>& { return plugin_dirs; });
}

} // namespace nimbra
