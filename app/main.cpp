// NIMBRA: fixes text typed in the wrong keyboard layout and explains chat smileys.

#include "application_settings.h"
#include "display_probe.h"
#include "nimbra_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt aborts with a long message when it cannot open a display; say it in one line instead.
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fputs("nimbra: no display found: start NIMBRA from a graphical desktop session\n",
                   stderr);
        return 1;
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
