#pragma once
// The indicator's line to nimbra-auto: a connection to its control socket that asked to `watch`,
// so the daemon pushes each change of its state and nothing is polled. When no daemon listens,
// the socket's folder is watched (inotify) and the connection is made again as soon as the
// socket appears.

#include "control/controlled.h"
#include "control/unix_socket.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::indicator {

class DaemonLink : public QObject {
    Q_OBJECT
public:
    // Follows the daemon at `socket_path` (autotype::control_socket_path()).
    explicit DaemonLink(QString socket_path, QObject* parent = nullptr);

    // The daemon's state; nothing while no daemon answers.
    const std::optional<autotype::Status>& status() const { return status_; }
    // The daemon's answer to `command`, asked on a connection of its own; nothing when none
    // came within a second.
    std::optional<std::string> ask(std::string_view command) const;

signals:
    void changed();

private:
    void connect_now();
    void on_readable();
    void on_gone();
    void watch_folders();

    QString socket_path_;
    // The daemon's socket, read on Qt's loop: Qt's own local socket would load a network
    // library into a program that runs all session long.
    autotype::UnixSocket socket_;
    std::unique_ptr<QSocketNotifier> readable_;
    QFileSystemWatcher folders_;
    QByteArray received_;
    // Tries left after a refused connection: the socket's file is there a moment before the
    // daemon listens on it.
    int retries_ = 0;
    std::optional<autotype::Status> status_;
};

} // namespace nimbra::indicator
