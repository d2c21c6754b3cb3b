#include "indicator/daemon_link.h"

#include "control/control_client.h"
#include "control/control_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <chrono>

namespace nimbra::indicator {

namespace {

// A line from the daemon is short; more without a newline is no daemon of ours.
constexpr qsizetype max_line_bytes = 64 * 1024;

} // namespace

DaemonLink::DaemonLink(QString socket_path, QObject* parent)
    : QObject(parent), socket_path_(std::move(socket_path)) {
    connect(&socket_, &QLocalSocket::connected, this, &DaemonLink::on_connected);
    connect(&socket_, &QLocalSocket::readyRead, this, &DaemonLink::on_ready_read);
    connect(&socket_, &QLocalSocket::disconnected, this, &DaemonLink::on_gone);
    connect(&socket_, &QLocalSocket::errorOccurred, this, &DaemonLink::on_gone);
    connect(&folders_, &QFileSystemWatcher::directoryChanged, this, [this] {
        retries_ = 5;
        connect_now();
    });
    watch_folders();
    connect_now();
}

void DaemonLink::watch_folders() {
    // The socket's folder, and the one above it for when that is made.
    const QString folder = QFileInfo(socket_path_).absolutePath();
    for (const QString& path : {folder, QFileInfo(folder).absolutePath()}) {
        if (QFileInfo(path).isDir() && !folders_.directories().contains(path)) {
            folders_.addPath(path);
        }
    }
}

void DaemonLink::connect_now() {
    watch_folders();
    if (socket_.state() == QLocalSocket::UnconnectedState && QFileInfo::exists(socket_path_)) {
        socket_.connectToServer(socket_path_);
    }
}

void DaemonLink::on_connected() {
    received_.clear();
    socket_.write(QByteArray(autotype::watch_command.data(),
                             static_cast<qsizetype>(autotype::watch_command.size())) +
                  '\n');
}

void DaemonLink::on_ready_read() {
    received_ += socket_.readAll();
    bool moved = false;
    for (qsizetype end = received_.indexOf('\n'); end >= 0; end = received_.indexOf('\n')) {
        const QByteArray line = received_.left(end);
        received_.remove(0, end + 1);
        if (auto status = autotype::parse_state_line(
                std::string_view(line.constData(), static_cast<std::size_t>(line.size())))) {
            moved = moved || status != status_;
            status_ = std::move(status);
        }
    }
    if (received_.size() > max_line_bytes) {
        socket_.abort();
        return;
    }
    if (moved) {
        emit changed();
    }
}

void DaemonLink::on_gone() {
    if (socket_.state() != QLocalSocket::UnconnectedState) {
        socket_.abort();
    }
    if (!status_ && retries_ > 0) {
        --retries_;
        QTimer::singleShot(200, this, &DaemonLink::connect_now);
    }
    if (status_) {
        status_.reset();
        emit changed();
    }
}

std::optional<std::string> DaemonLink::ask(std::string_view command) const {
    return autotype::ask(socket_path_.toStdString(), command, std::chrono::milliseconds(1000));
}

} // namespace nimbra::indicator
