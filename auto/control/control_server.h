#pragma once
// nimbra-auto's end of the control socket: it listens at the socket's path while the daemon runs,
// answers each connection one line (control_protocol.h) and closes it. Only this user's
// processes are answered; another user's connection is closed unread. The daemon watches fd()
// on its main loop and calls serve() when it is readable.

#include "controlled.h"
#include "instance_lock.h"
#include "unix_socket.h"

#include <chrono>
#include <string>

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
    // Answers every connection waiting.
    void serve();

private:
    void answer(const UnixSocket& client);

    std::string socket_;
    Controlled& daemon_;
    InstanceLock lock_;
    UnixSocket listening_;
};

} // namespace nimbra::autotype
