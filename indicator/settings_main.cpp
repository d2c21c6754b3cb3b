// nimbra-settings: nimbra-auto's settings window, as the desktop's menu opens it.

#include "control/socket_path.h"
#include "indicator/daemon_link.h"
#include "indicator/settings_window.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs("Usage: nimbra-settings\n"
                       "Opens nimbra-auto's settings: the layouts, starting with the session, "
                       "the keys,\nthe programs left alone, the learned words, notifications and "
                       "the last days' counts.\n"
                       "  --help      show this and exit\n"
                       "  --version   show the version and exit\n",
                       stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("nimbra-settings " NIMBRA_VERSION);
            return 0;
        }
        std::fprintf(stderr, "nimbra-settings: unknown option '%s'; see nimbra-settings --help\n",
                     arg.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("nimbra-settings"));
    app.setDesktopFileName(QStringLiteral("io.github.nimbra.Settings"));
    std::string socket;
    try {
        socket = nimbra::autotype::control_socket_path();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nimbra-settings: %s\n", e.what());
        return 1;
    }
    const nimbra::indicator::DaemonLink link(QString::fromStdString(socket));
    // nimbra-auto beside this program (/usr/bin), else on the PATH.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/nimbra-auto");
    nimbra::indicator::SettingsWindow window(
        [&link](std::string_view command) { return link.ask(command); },
        QFileInfo(beside).isExecutable() ? beside : QStringLiteral("nimbra-auto"));
    window.show();
    return app.exec();
}
