// NIMBRA: fixes text typed in the wrong keyboard layout and explains chat smileys.

#include "application_settings.h"
#include "nimbra_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a long message when it finds no display; say it plainly instead.
bool display_available() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[]) {
    if (!display_available()) {
        std::fputs("nimbra: no display found: start NIMBRA from a graphical desktop session\n",
                   stderr);
        return 1;
    }
    nimbra::prepare_application();
    QApplication app(argc, argv);

    nimbra::NIMBRAApp nimbra;
    nimbra.window()->show();
    return QApplication::exec();
}
