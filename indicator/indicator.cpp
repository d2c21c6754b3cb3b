#include "indicator/indicator.h"

#include "control/control_protocol.h"
#include "indicator/status_look.h"

#include <QApplication>
#include <QProcess>

namespace nimbra::indicator {

Indicator::Indicator(const QString& socket_path, QString settings_program, QObject* parent)
    : QObject(parent), link_(socket_path), pause_(menu_.addAction(QStringLiteral("Pause"))),
      undo_(menu_.addAction(QStringLiteral("Undo the last repair"))),
      settings_program_(std::move(settings_program)) {
    menu_.addSeparator();
    QAction* settings = menu_.addAction(QStringLiteral("Settings…"));
    QAction* quit = menu_.addAction(QStringLiteral("Quit"));
    connect(pause_, &QAction::triggered, this, &Indicator::toggle_pause);
    connect(undo_, &QAction::triggered, this, &Indicator::undo);
    connect(settings, &QAction::triggered, this, &Indicator::open_settings);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(&link_, &DaemonLink::changed, this, &Indicator::show_status);
    // A click on the icon opens the settings; the menu is on the other button, as panels do.
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    open_settings();
                }
            });
    tray_.setContextMenu(&menu_);
    show_status();
    tray_.show();
}

void Indicator::show_status() {
    const std::optional<autotype::Status>& status = link_.status();
    tray_.setIcon(status_icon(status));
    tray_.setToolTip(status_tooltip(status));
    const bool paused = status && status->state == autotype::Status::State::paused;
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    pause_->setEnabled(status.has_value());
    undo_->setEnabled(status && !status->before.empty());
}

void Indicator::toggle_pause() {
    const bool paused = link_.status() && link_.status()->state == autotype::Status::State::paused;
    link_.ask(paused ? "resume" : "pause"); // the new state comes back as a state line
}

void Indicator::undo() {
    const std::optional<std::string> reply = link_.ask("undo");
    if (reply && *reply == autotype::reply::nothing_to_undo) {
        tray_.showMessage(QStringLiteral("NIMBRA"),
                          QStringLiteral("Nothing to undo: the text changed since the repair."),
                          QSystemTrayIcon::Information, 4000);
    }
}

void Indicator::open_settings() {
    if (!QProcess::startDetached(settings_program_, {})) {
        tray_.showMessage(QStringLiteral("NIMBRA"),
                          QStringLiteral("The settings cannot be opened: %1 did not start.")
                              .arg(settings_program_),
                          QSystemTrayIcon::Warning, 4000);
    }
}

} // namespace nimbra::indicator
