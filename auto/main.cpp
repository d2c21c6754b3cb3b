// nimbra-auto: repairs each word typed in the wrong keyboard layout as soon as it ends, in
// whichever window has the focus (X11). It runs until it is ended, quietly: only errors go to
// standard error, and with --verbose each decision, the words included.

#include "accessibility/password_focus.h"
#include "auto/control/control_options.h"
#include "auto/control/pause_key.h"
#include "auto/daemon.h"
#include "auto/learned_options.h"
#include "auto/privacy/exclusion_list.h"
#include "auto/privacy/privacy_policy.h"
#include "control/control_server.h"
#include "control/instance_lock.h"
#include "control/socket_path.h"
#include "notify/desktop_notifier.h"
#include "press/desktop.h"
#include "press/press.h"
#include "press/x11_desktop.h"
#include "repair/dictionary_missing.h"
#include "report/report.h"
#include "typing/auto_config.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <glib-unix.h>
#include <glib.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbra;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

constexpr std::string_view usage =
    "Usage: nimbra-auto [--verbose]\n"
    "       nimbra-auto --pause | --resume | --status | --undo\n"
    "       nimbra-auto --learned | --forget WORD\n"
    "       nimbra-auto --enable-autostart | --disable-autostart\n"
    "Repairs each word typed in the wrong keyboard layout as soon as it ends, in any window "
    "(X11).\n"
    "  --verbose            tell each decision on standard error, with the words\n"
    "  --help               show this and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "BackSpace after a repair erases as anywhere (the key that ended the word), and the repair\n"
    "stays. To put a repair back as typed, press the repair key, Shift+Pause, right after it\n"
    "(or nimbra-fix's shortcut, or run nimbra-auto --undo); once you type on after that undo,\n"
    "the word is learned and left alone from then on, and a notification names it. Pressed\n"
    "when there is no repair to undo, Shift+Pause repairs the selection or the line just typed\n"
    "as nimbra-fix does, and pressed again, however soon, undoes that. Pause pauses. The keys are\n"
    "set in ~/.config/nimbra/auto.conf: repair-key=Shift+Pause, pause-key=Pause (none: no key).\n"
    "  --learned            list the learned words\n"
    "  --forget WORD        forget a learned word: it is repaired again\n";

// The repair key's press where the daemon has no repair of its own to undo: the selection or the
// line before the cursor repaired in place, or put back when pressed again, as nimbra-fix's
// shortcut does (the undo is the same file, so either undoes the other's). What it has to say
// goes where nimbra-fix says it, standard error and a notification.
void press_repair_key(const std::function<void(const std::string&)>& notify) {
    const press::Said said = press::fix_in_place(
        press::Options{},
        [](bool wayland) { return wayland ? press::open_wayland() : press::open_x11(); },
        press::Presser::repair_key);
    if (!said.line.empty()) {
        report::say(said.line);
        if (::isatty(STDERR_FILENO) == 0) {
            notify(said.line);
        }
    }
}

struct Loop {
    GMainLoop* loop;
    autotype::Daemon* daemon;
    autotype::ControlServer* control = nullptr;
    guint tick = 0; // the timer that closes silent clients, while some wait
    int status = exit_ok;
};

// Runs a GLib source's work: nothing may pass through GLib's C code, so whatever it throws ends
// the loop with one line said.
template <typename Work> gboolean guarded(Loop& loop, Work work) noexcept {
    try {
        return work();
    } catch (const std::exception& e) {
        report::say(e.what());
    } catch (...) {
        report::say("an unexpected error");
    }
    loop.status = exit_failure;
    g_main_loop_quit(loop.loop);
    return G_SOURCE_REMOVE;
}

gboolean on_x_input(gint, GIOCondition, gpointer data) {
    auto& loop = *static_cast<Loop*>(data);
    return guarded(loop, [&loop]() -> gboolean {
        if (loop.daemon->process_events()) {
            loop.control->publish(); // the indicator follows the state, the layout, the repair
            return G_SOURCE_CONTINUE;
        }
        report::say("the connection to the X server is lost");
        loop.status = exit_failure;
        g_main_loop_quit(loop.loop);
        return G_SOURCE_REMOVE;
    });
}

gboolean on_control_tick(gpointer data);

// Silent clients are closed in time, with or without more coming on the socket.
void tick_while_waiting(Loop& loop) {
    if (loop.control->waiting() && loop.tick == 0) {
        loop.tick = g_timeout_add(static_cast<guint>(autotype::ControlServer::tick.count()),
                                  on_control_tick, &loop);
    }
}

gboolean on_control(gint, GIOCondition, gpointer data) {
    auto& loop = *static_cast<Loop*>(data);
    return guarded(loop, [&loop]() -> gboolean {
        loop.control->serve();
        tick_while_waiting(loop);
        return G_SOURCE_CONTINUE;
    });
}

gboolean on_control_tick(gpointer data) {
    auto& loop = *static_cast<Loop*>(data);
    return guarded(loop, [&loop]() -> gboolean {
        loop.control->serve();
        if (loop.control->waiting()) {
            return G_SOURCE_CONTINUE;
        }
        loop.tick = 0;
        return G_SOURCE_REMOVE;
    });
}

gboolean on_signal(gpointer data) {
    auto& loop = *static_cast<Loop*>(data);
    return guarded(loop, [&loop]() -> gboolean {
        g_main_loop_quit(loop.loop);
        return G_SOURCE_CONTINUE;
    });
}

int run(autotype::Daemon::Options options) {
    // Nothing is read where a password field has the focus, nor in an excluded window.
    accessibility::PasswordFocus password_focus;
    autotype::PrivacyPolicy policy(autotype::ExclusionList::load(), password_focus);
    autotype::Daemon daemon(options);
    daemon.set_policy(policy);
    autotype::PauseKey pause_key(daemon);
    daemon.set_pause_key(pause_key);
    // A notification waits for the service's answer: apart, so that no key waits for it.
    std::jthread notifying;
    const auto notify = [&notifying](const std::string& summary, const std::string& body) {
        if (notifying.joinable()) {
            notifying.join();
        }
        notifying = std::jthread(
            [summary, body] { notify::DesktopNotifier("nimbra-auto").notify(summary, body); });
    };
    daemon.set_repair_action([&notify] {
        press_repair_key([&notify](const std::string& line) { notify("nimbra-auto", line); });
    });
    daemon.set_learned_notice([&notify](const std::string& word) {
        if (!typing::AutoConfig::read().notifications) {
            return; // turned off in the settings, read each time so that it holds at once
        }
        notify("nimbra-auto learned «" + word + "»",
               "It is left as typed from now on. To have it repaired again: "
               "nimbra-auto --forget " +
                   word);
    });
    autotype::ControlServer control(autotype::control_socket_path_made(), daemon);
    Loop loop{g_main_loop_new(nullptr, FALSE), &daemon, &control};
    g_unix_fd_add(daemon.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_x_input,
                  &loop);
    g_unix_fd_add(control.fd(), G_IO_IN, on_control, &loop);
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
    // --pause, --resume, --status, --undo and the autostart: the running daemon is asked.
    if (const std::optional<int> status = autotype::run_control_option(
            std::vector<std::string>(argv + 1, argv + argc), NIMBRA_AUTO_PROGRAM)) {
        return *status;
    }
    if (const std::optional<int> status =
            autotype::run_learned_option(std::vector<std::string>(argv + 1, argv + argc))) {
        return *status;
    }
    autotype::Daemon::Options options;
    options.keys = typing::AutoConfig::read();
    for (const std::string& problem : options.keys.problems) {
        report::say(typing::AutoConfig::default_path() + ": " + problem);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            const std::string help = std::string(usage) + "\n" + autotype::control_help_text();
            return report::write_all(1, help) ? exit_ok : exit_failure;
        }
        if (arg == "--version") {
            return report::write_all(1, "nimbra-auto " NIMBRA_VERSION "\n") ? exit_ok
                                                                            : exit_failure;
        }
        if (arg == "--verbose") {
            options.verbose = true;
        } else {
            const std::string what =
                arg.starts_with('-') ? "unknown option " : "unexpected argument ";
            return report::complain(exit_usage,
                                    what + report::quoted(arg) + "; see nimbra-auto --help");
        }
    }
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0') {
        return report::complain(exit_failure, "DISPLAY is not set: nimbra-auto works in an X11 "
                                              "session");
    }
    try {
        return run(options);
    } catch (const autotype::AlreadyRunning& e) {
        return report::complain(exit_failure, e.what());
    } catch (const std::exception& e) {
        return report::complain(exit_failure, e.what());
    }
}
