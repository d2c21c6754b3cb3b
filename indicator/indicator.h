#pragma once
// nimbra-indicator: the daemon's state in the desktop's notification area. Qt's tray icon speaks
// StatusNotifierItem over D-Bus where a watcher runs (its menu goes out as com.canonical.dbusmenu)
// and falls back to the XEmbed tray elsewhere. The icon and tooltip follow the daemon through
// DaemonLink; the menu pauses, undoes, opens the settings and quits.

#include "indicator/daemon_link.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

namespace nimbra::indicator {

class SettingsWindow;

class Indicator : public QObject {
    Q_OBJECT
public:
    explicit Indicator(const QString& socket_path, QObject* parent = nullptr);
    ~Indicator() override;

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menu() { return menu_; }
    DaemonLink& link() { return link_; }
    // The settings window, opened and raised.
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
    QPointer<SettingsWindow> settings_;
};

} // namespace nimbra::indicator
