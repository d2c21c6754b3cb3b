// nimbra-auto: repairs each word typed in the wrong keyboard layout as soon as it ends, in
// whichever window has the focus (X11). It runs until it is ended, quietly: only errors go to
// standard error, and with --verbose each decision, the words included.

#include "daemon.h"
#include "desktop.h"
#include "dictionary_missing.h"
#include "report.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <glib-unix.h>
#include <glib.h>
#include <string_view>

namespace {

using namespace nimbra;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

constexpr std::string_view usage = "Usage: nimbra-auto [--verbose]\n"
                                   "Repairs each word typed in the wrong keyboard layout as soon "
                                   "as it ends, in any window (X11).\n"
                                   "  --verbose  tell each decision on standard error, with the "
                                   "words\n"
                                   "  --help     show this and exit\n"
                                   "  --version  show the version and exit\n";

struct Loop {
    GMainLoop* loop;
    autotype::Daemon* daemon;
    int status = exit_ok;
};

gboolean on_x_input(gint, GIOCondition, gpointer data) {
    auto& loop = *static_cast<Loop*>(data);
    try {
        if (loop.daemon->process_events()) {
            return G_SOURCE_CONTINUE;
        }
        report::say("the connection to the X server is lost");
    } catch (const std::exception& e) {
        report::say(e.what()); // nothing may pass through GLib's C code
    }
    loop.status = exit_failure;
    g_main_loop_quit(loop.loop);
    return G_SOURCE_REMOVE;
}

gboolean on_signal(gpointer data) {
    g_main_loop_quit(static_cast<Loop*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

int run(autotype::Daemon::Options options) {
    autotype::Daemon daemon(options);
    Loop loop{g_main_loop_new(nullptr, FALSE), &daemon};
    g_unix_fd_add(daemon.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_x_input,
                  &loop);
    g_unix_signal_add(SIGTERM, on_signal, &loop);
    g_unix_signal_add(SIGINT, on_signal, &loop);
    g_unix_signal_add(SIGHUP, on_signal, &loop);
    if (daemon.process_events()) {
        g_main_loop_run(loop.loop);
    } else {
        loop.status = report::complain(exit_failure, "the connection to the X server is lost");
    }
    g_main_loop_unref(loop.loop);
    return loop.status;
}

} // namespace

int main(int argc, char** argv) {
    report::set_program_name("nimbra-auto");
    autotype::Daemon::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            return report::write_all(1, usage) ? exit_ok : exit_failure;
        }
        if (arg == "--version") {
            return report::write_all(1, "nimbra-auto " NIMBRA_VERSION "\n") ? exit_ok
                                                                            : exit_failure;
        }
        if (arg == "--verbose") {
            options.verbose = true;
        } else {
            return report::complain(exit_usage, "unknown option " + report::quoted(arg) +
                                                    "; see nimbra-auto --help");
        }
    }
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0') {
        return report::complain(exit_failure, "DISPLAY is not set: nimbra-auto works in an X11 "
                                              "session");
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        return report::complain(exit_failure, e.what());
    }
}
