#pragma once
// nimbra-indicator: the daemon's state in the desktop's notification area. Qt's tray icon speaks
// StatusNotifierItem over D-Bus where a watcher runs (its menu goes out as com.canonical.dbusmenu)
// and falls back to the XEmbed tray elsewhere. The icon and tooltip follow the daemon through
// DaemonLink; the menu pauses, undoes, opens the settings and quits.

#include "indicator/daemon_link.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace nimbra::indicator {

class Indicator : public QObject {
    Q_OBJECT
public:
    // `settings_program` is started for Settings…: a process of its own, so that the indicator,
    // which runs all session long, holds none of the window's memory.
    Indicator(const QString& socket_path, QString settings_program, QObject* parent = nullptr);

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menu() { return menu_; }
    DaemonLink& link() { return link_; }
    // Starts the settings window's program.
    void open_settings();

private:
    void show_status();
    void toggle_pause();
    void undo();

    DaemonLink link_;
    QMenu menu_;
    QAction* pause_;
    QAction* undo_;
    QSystemTrayIcon tray_;
    QString settings_program_;
};

} // namespace nimbra::indicator
