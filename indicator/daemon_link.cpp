#include "indicator/daemon_link.h"

#include "control/control_client.h"
#include "control/control_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>

namespace nimbra::indicator {

namespace {

// A line from the daemon is short; more without a newline is no daemon of ours.
constexpr qsizetype max_line_bytes = 64 * 1024;

} // namespace

DaemonLink::DaemonLink(QString socket_path, QObject* parent)
    : QObject(parent), socket_path_(std::move(socket_path)) {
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
    if (socket_.valid() || !QFileInfo::exists(socket_path_)) {
        return;
    }
    socket_ = autotype::UnixSocket::connect_to(socket_path_.toStdString());
    const std::string line = std::string(autotype::watch_command) + '\n';
    if (!socket_.valid() || ::send(socket_.fd(), line.data(), line.size(), MSG_NOSIGNAL) !=
                                static_cast<ssize_t>(line.size())) {
        on_gone();
        return;
    }
    received_.clear();
    readable_ = std::make_unique<QSocketNotifier>(socket_.fd(), QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &DaemonLink::on_readable);
}

void DaemonLink::on_readable() {
    char buffer[4096];
    const ssize_t got = ::recv(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (got <= 0 || received_.size() > max_line_bytes) {
        on_gone(); // the daemon ended, or sends what is no line of ours
        return;
    }
    received_.append(buffer, got);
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
    if (moved) {
        emit changed();
    }
}

void DaemonLink::on_gone() {
    readable_.reset();
    socket_ = autotype::UnixSocket();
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
