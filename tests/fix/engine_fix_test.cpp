// nimbra-fix's hand-off to the IBus engine, against a stand-in engine on the socket: what it asks
// for each press, what each answer makes of the press, and the presses never handed over.

#include "control/socket_path.h"
#include "control/unix_socket.h"
#include "press/engine_fix.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace nimbra::press;
using nimbra::autotype::UnixSocket;

// Answers every connection with `reply`, keeping the command it got, until destroyed.
class StandInEngine {
public:
    // The socket already listens when the constructor returns, since listening_ is made before
    // thread_, so a test may ask at once without waiting for the thread.
    explicit StandInEngine(std::string reply)
        : reply_(std::move(reply)),
          listening_(UnixSocket::listen_at(nimbra::autotype::engine_socket_path_made())),
          thread_([this] { serve(); }) {}
    ~StandInEngine() {
        // The flag comes before the join, or serve() would loop on and the join would never
        // return. An idle serve() sees it within one 10 ms poll.
        stop_ = true;
        thread_.join();
        ::unlink(nimbra::autotype::engine_socket_path().c_str());
    }
    // The thread holds this object's address, so the object must stay where it was made.
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

    std::string command() const {
        const std::lock_guard lock(mutex_);
        return command_;
    }
    int asked() const { return asked_; }

private:
    void serve() {
        while (!stop_) {
            pollfd watched{listening_.fd(), POLLIN, 0};
            // The short timeout lets the loop look at stop_ again even when nobody connects.
            if (::poll(&watched, 1, 10) <= 0) {
                continue;
            }
            const UnixSocket client = listening_.accept_next();
            if (!client.valid()) {
                continue;
            }
            std::string line;
            char c = 0;
            pollfd readable{client.fd(), POLLIN, 0};
            // Reads a byte at a time up to the newline, which is left out of the command. A client
            // that closes early or stays silent for 500 ms ends the line too.
            while (::poll(&readable, 1, 500) > 0 && ::read(client.fd(), &c, 1) == 1 && c != '\n') {
                line += c;
            }
            {
                // The command and the count are stored before the answer goes out, so a test that
                // has its answer finds both up to date.
                const std::lock_guard lock(mutex_);
                command_ = line;
            }
            ++asked_;
            const std::string answer = reply_ + "\n";
            ::send(client.fd(), answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }

    std::string reply_;
    UnixSocket listening_;
    mutable std::mutex mutex_;
    std::string command_;
    std::atomic<int> asked_ = 0;
    std::atomic<bool> stop_ = false;
    // Declared last because members are initialised in this order: serve() uses all those above as
    // soon as the thread starts.
    std::thread thread_;
};

class EngineFixTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nimbra-fix-engine-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The value is copied because the setenv() below may leave the pointer from getenv()
        // stale.
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) {
            saved_ = saved;
        }
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        if (saved_) {
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    std::string folder_;
    // Empty when the variable was not set, so that TearDown() unsets it instead of leaving an
    // empty value.
    std::optional<std::string> saved_;
};

TEST_F(EngineFixTest, EachAnswerMakesItsOutcome) {
    const struct {
        const char* reply;
        EngineFix outcome;
    } cases[] = {
        {"repaired", EngineFix::repaired},       {"undone", EngineFix::undone},
        {"unchanged", EngineFix::unchanged},     {"empty", EngineFix::empty},
        {"unsure", EngineFix::unsure},           {"no field", EngineFix::not_served},
        {"error: what?", EngineFix::not_served},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // A new engine for each case: the last one unlinked its socket on destruction, which frees
        // the path for this one.
        const StandInEngine engine(c.reply);
        EXPECT_EQ(fixed_by_engine(Options{}), c.outcome);
        EXPECT_EQ(engine.command(), "fix line");
    }
}

TEST_F(EngineFixTest, AsksForTheWordOnlyForWordAndNeverForTheOtherPresses) {
    const StandInEngine engine("repaired");
    Options word;
    word.scope = Scope::word;
    EXPECT_EQ(fixed_by_engine(word), EngineFix::repaired);
    EXPECT_EQ(engine.command(), "fix word");

    Options clipboard;
    clipboard.scope = Scope::clipboard;
    Options whole;
    whole.whole = true;
    Options explain;
    explain.command = Command::explain;
    for (const Options& options : {clipboard, whole, explain}) {
        EXPECT_EQ(fixed_by_engine(options), EngineFix::not_served);
    }
    // Still the one question from the word press above, so the three other presses were turned
    // down without contacting the engine.
    EXPECT_EQ(engine.asked(), 1);
}

TEST_F(EngineFixTest, NoEngineIsNotServed) {
    EXPECT_EQ(fixed_by_engine(Options{}), EngineFix::not_served);
}

} // namespace
