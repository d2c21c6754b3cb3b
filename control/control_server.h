#pragma once
// nimbra-auto's end of the control socket: it listens at the socket's path while the daemon runs
// and answers each line of each connection (control_protocol.h), in order, never waiting for a
// client: every socket is read and written only when it is ready, each connection has a moment
// to send its next line before it is closed, and at most max_clients wait at once (the one
// waiting longest is closed to make room). Only this user's processes are answered; another
// user's connection is closed unread. The daemon watches fd() on its main loop and calls serve()
// when it is readable, and again at least every tick while waiting() is true. A client that sent
// `watch` (the status indicator) stays connected and gets a state line at each publish() that finds
// a change.

#include "control/controlled.h"
#include "control/instance_lock.h"
#include "control/unix_socket.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace nimbra::autotype {

class ControlServer {
public:
    // How long a client has to send its command once connected, or its next once answered.
    static constexpr std::chrono::milliseconds command_time{200};
    // How often serve() is to be called while clients wait, to close the silent ones in time.
    static constexpr std::chrono::milliseconds tick{50};
    // The most connections waiting for their command at once.
    static constexpr std::size_t max_clients = 16;

    // Listens at `socket` (mode 0600; a socket left there by a daemon that ended is replaced),
    // holding the lock file beside it for as long as it lives. Throws AlreadyRunning while
    // another daemon holds that lock, std::system_error when the socket cannot be made.
    ControlServer(std::string socket, Controlled& daemon);
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;
    // Removes the socket.
    ~ControlServer();

    // Readable whenever a connection, or a client's line, waits.
    int fd() const { return ready_.fd(); }
    // The most clients watching at once; the one watching longest makes room for a new one.
    static constexpr std::size_t max_watchers = 8;

    // Takes every connection waiting, answers every line sent, and closes the connections whose
    // time is up.
    void serve();
    // Whether connections wait for their command.
    bool waiting() const { return !clients_.empty(); }
    // Sends the daemon's state line to the watching clients when it differs from the last one
    // sent; a client that has gone, or reads too slowly to take a line at once, is dropped, so
    // the daemon never waits for one.
    void publish();

private:
    struct Client {
        UnixSocket socket;
        std::string received; // what came after the last line answered
        std::chrono::steady_clock::time_point deadline;
    };

    void accept_waiting();
    // Answers the lines the client sent; false once it is to be closed (or is watching now).
    bool answer(Client& client);
    // Sends `reply` and its newline whole; false when the client does not take it at once.
    static bool send_line(const UnixSocket& client, const std::string& reply);
    void watch(UnixSocket client, const std::string& reply);
    // Drops the watchers that have gone, reading and dropping whatever they sent.
    void drain_watchers();

    std::string socket_;
    Controlled& daemon_;
    InstanceLock lock_;
    UnixSocket listening_;
    UnixSocket ready_;           // an epoll instance over the listening socket and every connection
    std::deque<Client> clients_; // the oldest first
    std::vector<UnixSocket> watchers_;
    std::string published_;
};

} // namespace nimbra::autotype
