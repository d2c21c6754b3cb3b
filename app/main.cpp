// NIMBRA: fixes text typed in the wrong keyboard layout and explains chat smileys.

#include "app/application_settings.h"
#include "app/display_probe.h"
#include "app/nimbra_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

constexpr const char* usage = R"(Usage: nimbra [Qt options]
       nimbra --help | --version

Opens the NIMBRA window, 800 x 600, with its two tools for chat texts:
VARNOLITE repairs text typed with the wrong keyboard layout active, key for key
between US-English (QWERTY) and Ukrainian; SORVANDINE explains chat smileys.
It prints the window's width, 800, when the window appears.

  -h, --help    show this help and exit
  --version     show the version and exit

Other options go to Qt (such as -platform offscreen). The same tools on the
command line: nimbra-text(1) and nimbra-fix(1); see nimbra(1) for the rest.
)";

} // namespace

int main(int argc, char* argv[]) {
    // The help and the version need no display and open no window.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            return std::fputs(usage, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        }
        if (arg == "--version") {
            return std::puts("nimbra " NIMBRA_VERSION) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        }
    }
    // Qt aborts with a long message when it cannot open a display; say it in one line instead.
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fputs("nimbra: no display found: start NIMBRA from a graphical desktop session\n",
                   stderr);
        return 1;
    }
    // Debian 12's Qt opens its windows through XWayland on GNOME: the window is native on every
    // Wayland desktop, X11 its fallback where Qt's Wayland plug-in is missing.
    if (!set("QT_QPA_PLATFORM") && set("WAYLAND_DISPLAY")) {
        ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    }
    nimbra::DisplayProbe probe = nimbra::probe_display();
    if (!probe.usable) {
        std::fprintf(stderr, "nimbra: %s\n", nimbra::problem_of(probe).c_str());
        return 1;
    }
    nimbra::prepare_application();
    QApplication app(argc, argv);
    probe.connection.reset(); // Qt holds its own connection now

    nimbra::NIMBRAApp nimbra;
    nimbra.window()->show();
    return QApplication::exec();
}
