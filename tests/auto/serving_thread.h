#pragma once
// A control server answering in a thread of its own, as the daemon's main loop would answer it,
// until this is destroyed or stop() is called.

#include "control/control_server.h"

#include <atomic>
#include <poll.h>
#include <thread>

namespace nimbra::autotype::test_support {

class ServingThread {
public:
    explicit ServingThread(ControlServer& server)
        : thread_([this, &server] {
              while (!stop_) {
                  // As the daemon's loop does: at each readiness, and each tick while some wait.
                  pollfd watched{server.fd(), POLLIN, 0};
                  if (::poll(&watched, 1, 20) > 0 || server.waiting()) {
                      server.serve();
                  }
              }
          }) {}
    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;
    ~ServingThread() { stop(); }

    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace nimbra::autotype::test_support
