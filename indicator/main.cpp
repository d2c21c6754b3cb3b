// nimbra-indicator: nimbra-auto's state in the desktop's notification area, with its menu.

#include "control/socket_path.h"
#include "indicator/indicator.h"
#include "indicator/settings_files.h"

#include <QApplication>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <cstdio>
#include <string>

namespace {

constexpr const char* usage =
    "Usage: nimbra-indicator [--session]\n"
    "Shows whether nimbra-auto repairs as you type, the layout the next word is typed on and the\n"
    "last repair, in the desktop's notification area; its menu pauses, undoes, opens the\n"
    "settings and quits.\n"
    "  --session   start only when nimbra-auto starts with the session (its autostart entry)\n"
    "  --help      show this and exit\n"
    "  --version   show the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    bool session = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("nimbra-indicator " NIMBRA_VERSION);
            return 0;
        }
        if (arg != "--session") {
            std::fprintf(stderr,
                         "nimbra-indicator: unknown option '%s'; see nimbra-indicator "
                         "--help\n",
                         arg.c_str());
            return 2;
        }
        session = true;
    }
    if (session && !nimbra::indicator::daemon_starts_with_session()) {
        return 0;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("nimbra-indicator"));
    app.setDesktopFileName(QStringLiteral("io.github.nimbra.Settings"));
    app.setQuitOnLastWindowClosed(false);
    std::string socket;
    try {
        socket = nimbra::autotype::control_socket_path();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nimbra-indicator: %s\n", e.what());
        return 1;
    }
    // nimbra-settings beside this program (the build tree, /usr/bin), else on the PATH.
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/nimbra-settings");
    nimbra::indicator::Indicator indicator(
        QString::fromStdString(socket),
        QFileInfo(beside).isExecutable() ? beside : QStringLiteral("nimbra-settings"));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fputs("nimbra-indicator: this desktop shows no notification area yet; the icon "
                   "appears when it does\n",
                   stderr);
    }
    return app.exec();
}
