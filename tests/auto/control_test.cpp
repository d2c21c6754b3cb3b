// nimbra-auto's control socket: the protocol's answers, the socket between a real server and
// client (one daemon at a time, only this user's clients, bounded lines and waits), the Pause key
// and the options that ask the daemon.

#include "auto/control/control_options.h"
#include "auto/control/pause_key.h"
#include "control/autostart.h"
#include "control/control_client.h"
#include "control/control_protocol.h"
#include "control/control_server.h"
#include "control/instance_lock.h"
#include "control/socket_path.h"
#include "control/unix_socket.h"
#include "report/report.h"
#include "tests/auto/serving_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

using namespace nimbra::autotype;
using namespace std::chrono_literals;

// Checks the daemon's remote control from the inside out, with a fake daemon that holds only a few
// plain values. Command lines first go straight to reply_to(), then the same commands travel
// through a ControlServer on a real Unix socket, and last through the command-line options. The
// socket fixture gives each test its own folder, path and fake; a server made there answers either
// from a ServingThread or, where the order of events matters, when the test itself calls serve().
// Since the server changes the fixture's fake, a test can set a value there and read its effect in
// the next reply.
class FakeDaemon : public Controlled {
public:
    void pause() override { paused_ = true; }
    void resume() override { paused_ = false; }
    bool paused() const override { return paused_; }
    // Hands out the old value and clears it in one step, so a single undoable change gives
    // "undone" once and "nothing to undo" after that.
    bool undo_last() override { return std::exchange(undoable, false); }
    std::string learning_problem() const override { return problem; }
    // Only the layout is filled in here. The running or paused state has to come from the base's
    // status(), which is why the tests can expect "paused" in a state line after pause().
    Status status() const override {
        Status status = Controlled::status();
        status.layout = layout;
        return status;
    }
    void reload() override { ++reloads; }

    bool undoable = false;
    std::string problem;
    std::string layout = "us";
    int reloads = 0;

private:
    bool paused_ = false;
};

// --- the protocol

TEST(ControlProtocol, AnswersEachCommandWithTheStateItLeaves) {
    FakeDaemon daemon;
    struct Step {
        const char* line;
        const char* reply;
        bool paused_after;
    };
    // The steps share one daemon and run in order, so each expected reply depends on the steps
    // before it. The second "pause" must leave it paused, as the command sets a state and does not
    // toggle it. "resume\r" shows that a carriage return left at the end of a line is not part of
    // the command.
    const Step steps[] = {
        {"status", "running", false},   {"pause", "paused", true},
        {"pause", "paused", true},      {"status", "paused", true},
        {"resume\r", "running", false}, {"undo", "nothing to undo", false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(reply_to(step.line, daemon), step.reply) << step.line;
        EXPECT_EQ(daemon.paused(), step.paused_after) << step.line;
    }
    daemon.undoable = true;
    EXPECT_EQ(reply_to("undo", daemon), "undone");
    EXPECT_EQ(reply_to("undo", daemon), "nothing to undo");
    daemon.undoable = true;
    // An undo can succeed while the learning that goes with it fails. The reply then still starts
    // with "undone" and the problem follows after "; ", so both facts reach the client on one
    // line.
    daemon.problem = "the word cannot be learned: cannot write the exceptions file '/x'";
    EXPECT_EQ(reply_to("undo", daemon),
              "undone; the word cannot be learned: cannot write the exceptions file '/x'");
}

TEST(ControlProtocol, StateAndReloadAreAnsweredForTheIndicator) {
    FakeDaemon daemon;
    // Fields are parted by tabs and keep their names even when empty, so a reader finds them by
    // name and not by what happens to be filled in.
    EXPECT_EQ(reply_to("state", daemon), "running\tlayout=us\tbefore=\tafter=");
    daemon.pause();
    // At this level "watch" is answered just like "state"; keeping the connection for later
    // changes is the server's work.
    EXPECT_EQ(reply_to("watch", daemon), "paused\tlayout=us\tbefore=\tafter=");
    EXPECT_EQ(reply_to("reload", daemon), "reloaded");
    EXPECT_EQ(daemon.reloads, 1);
}

TEST(ControlProtocol, StateLinesReadBackAsTheyWereSent) {
    using State = Status::State;
    // The values hold what could upset a parser: letters outside ASCII, parentheses, spaces inside
    // a value and empty values. Whole Status objects are compared, so a field lost on the way
    // shows up.
    const Status statuses[] = {
        {State::running, "us", "ghbdsn", "привіт"},
        {State::paused, "ua(legacy)", "", ""},
        {State::not_reading, "", "a b", "ф и"},
    };
    for (const Status& status : statuses) {
        EXPECT_EQ(parse_state_line(state_line(status)), status) << state_line(status);
    }
    // A value never breaks its line or its fields.
    const std::string line = state_line({State::running, "us", "a\tb\nc", "d"});
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The tab and the newline each come back as a space, so "a\tb\nc" reads as "a b c". Such a
    // value is changed for good, unlike the ones in the table above.
    EXPECT_EQ(parse_state_line(line)->before, "a b c");

    EXPECT_EQ(parse_state_line("paused\tcolour=red\tlayout=ru\r"),
              (Status{State::paused, "ru", "", ""}))
        << "a newer daemon's fields are skipped";
    // A state alone is a full line: fields that are not sent read as empty.
    EXPECT_EQ(parse_state_line("running"), (Status{State::running, "", "", ""}));
    // The first field decides. If it is not exactly a known state the result is empty, so replies
    // to other commands, errors and even "Running" with a capital are not taken for a state.
    for (const char* other : {"", "undone", "error: unknown command 'x'", "Running\tlayout=us"}) {
        EXPECT_FALSE(parse_state_line(other)) << other;
    }
}

TEST(ControlProtocol, RefusesWhatIsNoCommandOnOneLine) {
    FakeDaemon daemon;
    // A command must match exactly: no other case, no leading space, nothing after it. The last
    // entry carries an escape sequence that would clear a terminal if it were quoted back raw,
    // which the search for \x1b below rules out.
    for (const char* line : {"", "PAUSE", " pause", "pause now", "stop", "status\x1b[2J"}) {
        const std::string reply = reply_to(line, daemon);
        EXPECT_TRUE(reply.starts_with("error: unknown command '")) << reply;
        EXPECT_EQ(reply.find_first_of("\n\x1b"), std::string::npos) << reply;
    }
    // Bytes that are no UTF-8 are quoted, not sent on raw; UTF-8 stays as it is.
    EXPECT_EQ(reply_to("st\xff\xc3"
                       "atus",
                       daemon),
              "error: unknown command 'st\\xff\\xc3atus' (the commands are pause, resume, status, "
              "state, watch, reload and undo)");
    EXPECT_TRUE(reply_to("стоп", daemon).starts_with("error: unknown command 'стоп'"));
    EXPECT_FALSE(daemon.paused());
}

// --- the socket

// A private folder for the socket; a server there answers from a test_support::ServingThread.
class ControlSocket : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name over the X's, so this has to be a writable array and
        // not a pointer to a literal. The folder it makes is open to its owner only.
        char pattern[] = "/tmp/nimbra-control-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        socket = folder + "/auto.socket";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::optional<std::string> ask_it(std::string_view command) {
        return ask(socket, command, 2000ms);
    }
    // What the daemon sends back to `bytes` sent as they are, on a connection of its own.
    std::string raw_reply(const std::string& bytes) {
        // Goes around ask() to send bytes that a proper client would not. MSG_NOSIGNAL turns a
        // write to a closed connection into an error instead of a signal that would end the test
        // program. Shutting down only the writing side tells the daemon that no more is coming,
        // while the reply can still be read.
        UnixSocket client = UnixSocket::connect_to(socket);
        EXPECT_TRUE(client.valid());
        // A long one may be cut off by the daemon's close before all of it is sent.
        const ssize_t sent = ::send(client.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(sent == static_cast<ssize_t>(bytes.size()) || bytes.size() > 4096) << sent;
        ::shutdown(client.fd(), SHUT_WR);
        std::string reply;
        char buffer[256];
        // One read may bring only part of the reply, so it is gathered until the daemon closes the
        // connection. Two seconds without data also end the loop, so a daemon that never closes
        // cannot hang the test.
        for (;;) {
            pollfd watched{client.fd(), POLLIN, 0};
            if (::poll(&watched, 1, 2000) <= 0) {
                break;
            }
            const ssize_t got = ::read(client.fd(), buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        return reply;
    }

    std::string folder;
    std::string socket;
    FakeDaemon daemon;
};

TEST_F(ControlSocket, ClientAndDaemonTalkOneLineEach) {
    ControlServer server(socket, daemon);
    struct stat info {};
    ASSERT_EQ(lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may read or write the socket, and this holds as soon as the server is
    // constructed, before it serves anyone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const test_support::ServingThread serving(server);

    EXPECT_EQ(ask_it("status"), "running");
    EXPECT_EQ(ask_it("pause"), "paused");
    EXPECT_EQ(ask_it("status"), "paused");
    EXPECT_EQ(ask_it("resume"), "running");
    EXPECT_EQ(raw_reply("status"), "running\n") << "a command ended by the connection's end";
    EXPECT_EQ(raw_reply("pause\nresume\nstatus"), "paused\nrunning\nrunning\n")
        << "every line answered, in order";
    EXPECT_EQ(raw_reply(""), "") << "nothing asked, nothing answered";
    EXPECT_TRUE(raw_reply("hello\n").starts_with("error: unknown command 'hello'"));
    // One byte over the limit is enough to be refused. Further down, 100000 bytes with no newline
    // get the same reply, so the limit applies while a line is still arriving and not only once it
    // is complete.
    const std::string too_long = raw_reply(std::string(max_command_bytes + 1, 'x') + "\n");
    EXPECT_EQ(too_long, too_long_reply() + "\n");
    EXPECT_EQ(raw_reply(std::string(100000, 'p')), too_long_reply() + "\n")
        << "a line with no end is cut off, not gathered";
    EXPECT_EQ(ask_it("resume"), "running") << "the daemon still answers after all that";
}

// The indicator's connection: each change comes as one line, once; a watcher that has gone is
// dropped, and one watching longest makes room when too many watch.
TEST_F(ControlSocket, WatchersAreSentEachChangeOnce) {
    // No ServingThread here: the test calls serve() and publish() itself, so it knows exactly
    // which change each watcher should have seen.
    ControlServer server(socket, daemon);
    const auto watcher = [this, &server] {
        UnixSocket client = UnixSocket::connect_to(socket);
        EXPECT_EQ(::send(client.fd(), "watch\n", 6, MSG_NOSIGNAL), 6);
        server.serve();
        return client;
    };
    // A watcher's connection stays open, so its end cannot mark the end of the data as it does in
    // raw_reply(). 100 ms of silence ends the reading instead, and an empty result means that
    // nothing came or the server has closed.
    const auto lines = [](const UnixSocket& client) {
        std::string got;
        char buffer[512];
        pollfd watched{client.fd(), POLLIN, 0};
        while (::poll(&watched, 1, 100) > 0) {
            const ssize_t n = ::read(client.fd(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    };
    UnixSocket first = watcher();
    EXPECT_EQ(lines(first), "running\tlayout=us\tbefore=\tafter=\n");
    server.publish();
    EXPECT_EQ(lines(first), "") << "nothing changed, nothing sent";

    UnixSocket second = watcher();
    EXPECT_EQ(lines(second), "running\tlayout=us\tbefore=\tafter=\n");
    daemon.layout = "ua";
    server.publish();
    EXPECT_EQ(lines(first), "running\tlayout=ua\tbefore=\tafter=\n");
    EXPECT_EQ(lines(second), "running\tlayout=ua\tbefore=\tafter=\n");

    // The client gives up after its two seconds, but its connection and command are still queued
    // at the listening socket. The serve() below finds them there and carries out the pause.
    EXPECT_EQ(ask_it("pause"), std::nullopt) << "no thread serves: asked below instead";
    server.serve(); // the pause, answered; the watchers learn of it at once
    EXPECT_EQ(lines(second), "paused\tlayout=ua\tbefore=\tafter=\n");
    // Assigning an empty UnixSocket closes the one held before, which is how the first watcher
    // goes away.
    first = UnixSocket();
    daemon.resume();
    server.publish(); // the first has gone: only the second is sent it
    EXPECT_EQ(lines(second), "running\tlayout=ua\tbefore=\tafter=\n");

    std::vector<UnixSocket> more;
    // Together with the second watcher this makes one more than max_watchers, so the oldest has to
    // give way to the last that joins.
    for (std::size_t i = 0; i < ControlServer::max_watchers; ++i) {
        more.push_back(watcher());
    }
    daemon.layout = "us";
    server.publish();
    EXPECT_EQ(lines(second), "") << "the one watching longest made room";
    EXPECT_NE(lines(more.back()), "");
}

// Clients that connect and say nothing, however many, hold nobody: the server never waits for
// one, keeps a bounded number, and closes each silent one once its time is up.
TEST_F(ControlSocket, SilentClientsHoldNobody) {
    ControlServer server(socket, daemon);
    const test_support::ServingThread serving(server);
    // Connected as a blocking client connects: again while the queue is full.
    const auto connected = [this] {
        UnixSocket client;
        for (int i = 0; i < 100 && !client.valid(); ++i) {
            client = UnixSocket::connect_to(socket);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(client.valid());
        return client;
    };
    std::vector<UnixSocket> silent;
    for (int i = 0; i < 64; ++i) {
        silent.push_back(connected());
    }
    // One that sent half a line and stopped holds nobody either.
    UnixSocket halfway = connected();
    // Neither a newline nor the connection's end follows, so "sta" never becomes a command and the
    // server can only drop it when its time is up.
    ASSERT_EQ(::send(halfway.fd(), "sta", 3, MSG_NOSIGNAL), 3);
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ask_it("status"), "running");
        // ask_it() would wait up to two seconds, so a reply alone would not show that the silent
        // clients cost nothing; the 100 ms limit does.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    }
    // Each is closed by the server: those the newer pushed out at once, the rest in their time.
    const auto closed = [](const UnixSocket& client) {
        pollfd watched{client.fd(), POLLIN, 0};
        char byte = 0;
        // A read of 0 bytes means the other side closed. The test still holds its own ends open,
        // so the close can only be the server's, and a client that was sent even one byte would
        // fail the check.
        return ::poll(&watched, 1, 2000) > 0 && ::read(client.fd(), &byte, 1) == 0;
    };
    EXPECT_TRUE(closed(halfway));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), closed));
}

TEST_F(ControlSocket, OneDaemonAtATimeAndTheSocketLeftBehindIsReplaced) {
    {
        auto first = std::make_unique<ControlServer>(socket, daemon);
        // The refusal is tried both within this process and from a child, because some file locks
        // belong to a process and would let the same process take them twice.
        EXPECT_THROW(ControlServer(socket, daemon), AlreadyRunning);
        // another process, as a second nimbra-auto would be
        const pid_t child = fork();
        if (child == 0) {
            try {
                ControlServer second(socket, daemon);
            } catch (const AlreadyRunning&) {
                // _exit() leaves without running destructors. The child has a copy of `first`, and
                // destroying that would remove the socket file that the parent's server still
                // uses.
                _exit(0);
            }
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        {
            const test_support::ServingThread serving(*first);
            EXPECT_EQ(ask_it("status"), "running");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(socket)) << "removed when the daemon ends";
    EXPECT_EQ(ask_it("status"), std::nullopt);

    // a daemon killed leaves its socket: the next one takes its place
    UnixSocket left_behind = UnixSocket::listen_at(socket);
    left_behind = UnixSocket();
    ControlServer next(socket, daemon);
    const test_support::ServingThread serving(next);
    EXPECT_EQ(ask_it("pause"), "paused");
}

TEST_F(ControlSocket, ClientGivesUpInTimeWhenNoDaemonAnswers) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(socket, "undo", 2000ms), std::nullopt) << "no socket";
    // A Unix socket address has room for only about a hundred bytes of path, so this one must be
    // refused before any connection is tried.
    EXPECT_EQ(ask(folder + "/" + std::string(200, 'n'), "undo", 2000ms), std::nullopt)
        << "a path too long for a socket";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "a missing socket costs nothing";

    UnixSocket deaf = UnixSocket::listen_at(socket); // listens, never answers
    const auto asked = std::chrono::steady_clock::now();
    // The kernel completes a connection to a listening socket without the owner accepting it. The
    // client therefore connects and sends, and the time limit has to cover the wait for the reply.
    EXPECT_EQ(ask(socket, "undo", 300ms), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - asked;
    // The bounds lie on both sides of the 300 ms asked for: returning sooner would mean the client
    // did not wait, and much later that it does not keep to its limit.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 1500ms);
}

// Even with the socket and its folder open to all, another user's connection is closed unread.
TEST_F(ControlSocket, AnotherUsersClientIsNotServed) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    ControlServer server(socket, daemon);
    // With the modes left as they were, the other user would be stopped by the file system at
    // connecting. Opening both lets the connection reach the server, so its own check of the user
    // is what gets tested.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
    const test_support::ServingThread serving(server);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after setuid() the process is no longer root and may not
        // change its group. Exit status 2 marks a failed switch, 1 an answer received and 0 no
        // answer.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const std::optional<std::string> reply = ask(socket, "pause", 2000ms);
        _exit(reply ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got an answer";
    EXPECT_EQ(ask_it("status"), "running") << "and was not obeyed";
}

// --- the Pause key

TEST(PauseKeyTest, EachPressToggles) {
    FakeDaemon daemon;
    PauseKey key(daemon);
    key.pressed();
    EXPECT_TRUE(daemon.paused());
    key.pressed();
    EXPECT_FALSE(daemon.paused());
    // The key goes by the daemon's present state and keeps no count of its own presses. After a
    // pause from elsewhere, one press resumes instead of pausing again.
    daemon.pause(); // paused by --pause: the key resumes
    key.pressed();
    EXPECT_FALSE(daemon.paused());
}

// --- the options

// Environment variables set for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv() may not survive the setenv()
            // that follows. The name is kept only as a pointer, so it must outlive this object, as
            // a literal does.
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again and not left empty: the two can mean
        // different things to a program.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(ControlSocket, OptionsAskTheDaemonAtItsPlace) {
    const ScopedEnv runtime("XDG_RUNTIME_DIR", folder);
    EXPECT_EQ(control_socket_path(), folder + "/nimbra/auto.socket");
    EXPECT_EQ(run_control_option({"--status"}, "nimbra-auto"), 1) << "no daemon";
    EXPECT_FALSE(std::filesystem::exists(folder + "/nimbra")) << "a client makes nothing";

    // Points the fixture's ask_it() at the place the options use, so both talk to the same server.
    socket = control_socket_path();
    // Unlike control_socket_path(), this call also makes the "nimbra" folder, which was just seen
    // to be absent and without which the socket could not be created.
    ControlServer server(control_socket_path_made(), daemon);
    const test_support::ServingThread serving(server);
    EXPECT_EQ(run_control_option({"--pause"}, "nimbra-auto"), 0);
    EXPECT_EQ(ask_it("status"), "paused");
    EXPECT_EQ(run_control_option({"--resume"}, "nimbra-auto"), 0);
    EXPECT_EQ(ask_it("status"), "running");
    EXPECT_EQ(run_control_option({"--status"}, "nimbra-auto"), 0);
    EXPECT_EQ(run_control_option({"--undo"}, "nimbra-auto"), 1) << "nothing to undo";
    daemon.undoable = true;
    EXPECT_EQ(run_control_option({"--undo"}, "nimbra-auto"), 0);
    daemon.undoable = true;
    daemon.problem = "the word cannot be learned";
    // The exit status covers the whole outcome: the undo itself worked, yet the learning problem
    // in the reply makes it 1, where the same option without a problem gave 0.
    EXPECT_EQ(run_control_option({"--undo"}, "nimbra-auto"), 1) << "put back, but not learned";
    daemon.problem.clear();
    // An empty result means the arguments are not for this function and the caller should carry on
    // with them; it is no failure.
    EXPECT_EQ(run_control_option({"--layouts"}, "nimbra-auto"), std::nullopt);
    EXPECT_EQ(run_control_option({}, "nimbra-auto"), std::nullopt);
}

// Each option that works on the running daemon is the whole command: anything beside it is a
// usage error saying what is wrong, before any daemon is asked; --help and --version still win.
TEST(ControlOptions, BesideAnythingElseSayWhatIsWrong) {
    nimbra::report::set_program_name("nimbra-auto");
    struct Case {
        std::vector<std::string> args;
        std::string message; // empty: not a control option's command line
    };
    // Two control options together get a message naming both, an ordinary option beside one is
    // quoted, and a bare word is reported as an unwanted argument. The order does not matter:
    // "--status" is recognised after "--verbose", and "--help" wins even when it comes second.
    const Case cases[] = {
        {{"--verbose", "--status"}, "--status cannot be combined with other options: '--verbose'"},
        {{"--pause", "--resume"}, "--pause and --resume cannot be combined"},
        {{"--undo", "now"}, "--undo takes no argument: 'now'"},
        {{"--enable-autostart", "--verbose"},
         "--enable-autostart cannot be combined with other options: '--verbose'"},
        {{"--status", "--help"}, ""},
        {{"--version", "--pause"}, ""},
        {{"--verbose"}, ""},
        {{"--verbose", "--layouts"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        testing::internal::CaptureStderr();
        const std::optional<int> status = run_control_option(c.args, "nimbra-auto");
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.message.empty()) {
            EXPECT_EQ(status, std::nullopt);
            EXPECT_EQ(said, "");
        } else {
            // A usage error gives 2, apart from the 1 used when no daemon answers or an undo
            // fails.
            EXPECT_EQ(status, 2);
            EXPECT_EQ(said, "nimbra-auto: " + c.message + "; see nimbra-auto --help\n");
        }
    }
}

TEST_F(ControlSocket, AutostartEntryIsTheUsersOwnOnOrOff) {
    const ScopedEnv config("XDG_CONFIG_HOME", folder + "/config");
    const std::string path = folder + "/config/autostart/nimbra-auto.desktop";
    EXPECT_EQ(user_autostart_path(), path);
    // Reads the file afresh at each call, so it shows what the latest option wrote. The searches
    // below include the newlines on both sides and so match whole lines only.
    auto entry = [&] {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    EXPECT_EQ(run_control_option({"--enable-autostart"}, "/usr/bin/nimbra-auto"), 0);
    EXPECT_NE(entry().find("\nExec=/usr/bin/nimbra-auto\n"), std::string::npos);
    EXPECT_NE(entry().find("\nHidden=false\n"), std::string::npos);
    EXPECT_NE(entry().find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    // Turning autostart off rewrites the entry and does not delete it. By the XDG autostart rules
    // a user's entry with Hidden=true also masks a system-wide one of the same name, which would
    // take effect again if the user's file were gone.
    EXPECT_EQ(run_control_option({"--disable-autostart"}, "/usr/bin/nimbra-auto"), 0);
    EXPECT_NE(entry().find("\nHidden=true\n"), std::string::npos);
    EXPECT_NE(entry().find("\nX-GNOME-Autostart-enabled=false\n"), std::string::npos);
}

} // namespace
