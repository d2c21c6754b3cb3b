#pragma once
// nimbra-auto's end of the control socket: it listens at the socket's path while the daemon runs,
// answers each connection one line (control_protocol.h) and closes it. Only this user's
// processes are answered; another user's connection is closed unread. The daemon watches fd()
// on its main loop and calls serve() when it is readable. A client that sent `watch` (the status
// indicator) stays connected and gets a state line at each publish() that finds a change.

#include "auto/control/instance_lock.h"
#include "control/controlled.h"
#include "control/unix_socket.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace nimbra::autotype {

class ControlServer {
public:
    // How long a client has to send its command once connected.
    static constexpr std::chrono::milliseconds command_time{200};

    // Listens at `socket` (mode 0600; a socket left there by a daemon that ended is replaced),
    // holding the lock file beside it for as long as it lives. Throws AlreadyRunning while
    // another daemon holds that lock, std::system_error when the socket cannot be made.
    ControlServer(std::string socket, Controlled& daemon);
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;
    // Removes the socket.
    ~ControlServer();

    int fd() const { return listening_.fd(); }
    // The most clients watching at once; the one watching longest makes room for a new one.
    static constexpr std::size_t max_watchers = 8;

    // Answers every connection waiting.
    void serve();
    // Sends the daemon's state line to the watching clients when it differs from the last one
    // sent; a client that has gone, or reads too slowly to take a line at once, is dropped, so
    // the daemon never waits for one.
    void publish();

private:
    void answer(UnixSocket& client);

    std::string socket_;
    Controlled& daemon_;
    InstanceLock lock_;
    UnixSocket listening_;
    std::vector<UnixSocket> watchers_;
    std::string published_;
};

} // namespace nimbra::autotype
