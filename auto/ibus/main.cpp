// nimbra-auto-ibus: nimbra-auto as an IBus engine, for Wayland sessions, where no program may
// read or type another's keys. Every key of a field comes to the engine, which types it on the
// user's layout in use, keeps the line as typed, and repairs each word typed in the wrong layout
// as soon as it ends.

#include "accessibility/password_focus.h"
#include "auto/ibus/from_c.h"
#include "auto/ibus/ibus_options.h"
#include "auto/ibus/nimbra_engine.h"
#include "control/control_server.h"
#include "control/fix_socket.h"
#include "control/instance_lock.h"
#include "control/socket_path.h"
#include "input_method/engine_control.h"
#include "input_method/session.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "keyboard/xkb_keys.h"
#include "report/report.h"
#include "typing/auto_config.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <glib-unix.h>
#include <ibus.h>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace nimbra;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// The names ibus-daemon knows the engine and its program by (nimbra-auto.xml has the same).
constexpr const char* engine_name = "nimbra";
constexpr const char* component_name = "io.github.nimbra.Auto";

// Sets an environment variable aside for as long as it lives.
class VariableAside {
public:
    explicit VariableAside(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            value_ = value;
            ::unsetenv(name);
        }
    }
    ~VariableAside() {
        if (value_) {
            ::setenv(name_, value_->c_str(), 1);
        }
    }
    VariableAside(const VariableAside&) = delete;
    VariableAside& operator=(const VariableAside&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

// The layouts asked for, else the user's. In a Wayland session the X server is XWayland, which
// GNOME starts for the first program that connects and whose keymap is not the user's layouts:
// there the system's configuration tells them.
repair::KeyboardLayouts user_layouts(const std::string& list) {
    if (list.empty() && std::getenv("WAYLAND_DISPLAY") != nullptr) {
        const VariableAside display("DISPLAY");
        return keyboard::layouts_for(list);
    }
    return keyboard::layouts_for(list);
}

std::optional<repair::Repairer> open_repairer(const repair::KeyboardLayouts& layouts) {
    try {
        return repair::Repairer::open(layouts);
    } catch (const repair::DictionaryMissing& missing) {
        report::say(std::string(missing.what()) + "; typing without repairs");
        return std::nullopt;
    }
}

// Run by hand, not by ibus-daemon: the engine tells the daemon about itself.
void register_component(IBusBus* bus, const repair::KeyboardLayouts& layouts) {
    IBusComponent* component =
        ibus_component_new(component_name, "NIMBRA: repair as you type", NIMBRA_VERSION, "MIT",
                           "The NIMBRA developers", "", "", "nimbra");
    ibus_component_add_engine(component,
                              ibus_engine_desc_new(engine_name, "NIMBRA",
                                                   "Repairs words typed in the wrong layout", "",
                                                   "MIT", "The NIMBRA developers", "", "default"));
    ibus_bus_register_component(bus, component);
    g_object_unref(component);
    report::say("engine " + std::string(engine_name) + " ready on " + layouts.joined() +
                ": choose it with: ibus engine " + engine_name);
}

void quit(IBusBus* /*bus*/, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

gboolean quit_on_signal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Where nimbra-fix's shortcut asks the engine first; without it the shortcut does the fix itself.
std::unique_ptr<autotype::FixSocket> open_fix_socket() {
    try {
        return std::make_unique<autotype::FixSocket>(autotype::engine_socket_path_made(),
                                                     auto_ibus::fix_in_focused_field);
    } catch (const std::system_error& e) {
        report::say(std::string(e.what()) + "; nimbra-fix does its fixes itself");
        return nullptr;
    }
}

std::unique_ptr<autotype::ControlServer> open_control_server(input_method::EngineControl& control) {
    try {
        return std::make_unique<autotype::ControlServer>(autotype::control_socket_path_made(),
                                                         control);
    } catch (const autotype::AlreadyRunning&) {
        return nullptr; // the X11 daemon answers there
    } catch (const std::system_error& e) {
        report::say(std::string(e.what()) + "; the indicator cannot follow the engine");
        return nullptr;
    }
}

gboolean serve_fix(gint, GIOCondition, gpointer socket) {
    auto_ibus::from_c("the fix key's socket",
                      [&] { static_cast<autotype::FixSocket*>(socket)->serve(); });
    return G_SOURCE_CONTINUE;
}

gboolean serve_control(gint, GIOCondition, gpointer server) {
    auto_ibus::from_c("the control socket",
                      [&] { static_cast<autotype::ControlServer*>(server)->serve(); });
    return G_SOURCE_CONTINUE;
}

int run(const auto_ibus::Options& options) {
    std::string problem;
    repair::KeyboardLayouts layouts = user_layouts(
        auto_ibus::layouts_to_use(options, typing::AutoConfig::read().layouts, problem));
    if (!problem.empty()) {
        report::say(problem);
    }
    std::optional<repair::Repairer> repairer = open_repairer(layouts);
    // The repair reads text without the key beside the left Shift (a "/" typed on ua would come
    // back "<"), the engine types each key the user presses, that one too.
    input_method::Session session(keyboard::with_iso_key(layouts), std::move(repairer),
                                  typing::Exceptions(), options.erase_with_keys);

    ibus_init();
    IBusBus* bus = ibus_bus_new();
    if (ibus_bus_is_connected(bus) == FALSE) {
        g_object_unref(bus);
        return report::complain(exit_failure, "cannot reach ibus-daemon (is IBus running?)");
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The daemon ends the engine with SIGTERM as it leaves, or its bus goes.
    g_signal_connect(bus, "disconnected", G_CALLBACK(quit), loop);
    g_unix_signal_add(SIGTERM, quit_on_signal, loop);
    g_unix_signal_add(SIGINT, quit_on_signal, loop);
    const std::unique_ptr<autotype::FixSocket> fix_socket = open_fix_socket();
    if (fix_socket) {
        g_unix_fd_add(fix_socket->fd(), G_IO_IN, serve_fix, fix_socket.get());
    }
    // nimbra-auto's control socket, where no X11 daemon holds it: the indicator and
    // nimbra-auto --pause reach the engine there.
    input_method::EngineControl control(session);
    const std::unique_ptr<autotype::ControlServer> control_server = open_control_server(control);
    if (control_server) {
        g_unix_fd_add(control_server->fd(), G_IO_IN, serve_control, control_server.get());
        session.on_change([&control_server] { control_server->publish(); });
    }
    // On the loop's context: the focus events come as the keys do.
    const accessibility::PasswordFocus password_focus;
    IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
    ibus_factory_add_engine(factory, engine_name, auto_ibus::engine_type(session, password_focus));
    if (options.ibus) {
        ibus_bus_request_name(bus, component_name, 0);
    } else {
        register_component(bus, session.layouts());
    }
    g_main_loop_run(loop);
    g_object_unref(factory);
    g_main_loop_unref(loop);
    g_object_unref(bus);
    return exit_ok;
}

} // namespace

int main(int argc, char** argv) {
    report::set_program_name("nimbra-auto-ibus");
    auto_ibus::Options options;
    try {
        options = auto_ibus::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const auto_ibus::UsageError& error) {
        return report::complain(exit_usage, error.what());
    }
    if (options.help) {
        std::fputs(auto_ibus::help_text().c_str(), stdout);
        return exit_ok;
    }
    if (options.version) {
        std::puts("nimbra-auto-ibus " NIMBRA_VERSION);
        return exit_ok;
    }
    try {
        return run(options);
    } catch (const keyboard::LayoutError& error) {
        return report::complain(exit_usage, error.what());
    } catch (const std::exception& error) {
        return report::complain(exit_failure, error.what());
    }
}
