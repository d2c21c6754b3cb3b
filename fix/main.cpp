// nimbra-fix: repairs the selected text in place, for a desktop keyboard shortcut. The text
// comes from the primary selection; with nothing selected nimbra-fix selects the line or the
// word before the cursor itself. The result is pasted over it, and the clipboard then gets back
// what it held. Pressed again right after, it selects what it pasted and puts the original back.
// What a press does is the press library's (press/press.cpp); this reads the command line and says
// how it went.

#include "fix/fix_options.h"
#include "notify/desktop_notifier.h"
#include "press/desktop.h"
#include "press/press.h"
#include "press/text.h"
#include "press/x11_desktop.h"
#include "report/report.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbra;

// A shortcut has no terminal to show the line in: run without one, the line also goes to the
// desktop's notifications.
void notify(const std::string& message) {
    if (::isatty(STDERR_FILENO) == 0) {
        notify::DesktopNotifier("nimbra-fix").notify("nimbra-fix", message);
    }
}

// Says the line on standard error and in a notification; the exit status that goes with it.
int tell(const press::Said& said) {
    if (!said.line.empty()) {
        report::say(said.line);
        notify(said.line);
    }
    return said.status;
}

int run(const std::vector<std::string>& args) {
    fix::Options options;
    try {
        options = fix::parse(args);
    } catch (const fix::UsageError& e) {
        return tell({press::exit_usage, e.what()});
    }
    switch (options.command) {
    case fix::Command::help:
        std::fputs(fix::help_text().c_str(), stdout);
        return press::exit_ok;
    case fix::Command::version:
        std::fputs("nimbra-fix " NIMBRA_VERSION "\n", stdout);
        return press::exit_ok;
    case fix::Command::layout:
    case fix::Command::explain:
        break;
    }
    press::set_dictionary_build_notice([] { notify("preparing the dictionaries (first use)…"); });
    return tell(press::fix_in_place(
        options, [](bool wayland) { return wayland ? press::open_wayland() : press::open_x11(); }));
}

} // namespace

int main(int argc, char** argv) {
    report::set_program_name("nimbra-fix");
    // A tool that ends before it has read all of its input must not end this program too.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return tell({press::exit_failure, e.what()});
    }
}
