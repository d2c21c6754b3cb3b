// Where nimbra-auto reads nothing in a terminal: a child of the terminal's process whose standard
// input is a terminal with ECHO off (a password prompt), looked at through /proc.

#include "auto/privacy/terminal_prompt.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using nimbra::autotype::TerminalPrompt;

// A pty whose slave is the standard input of a child of this process (which stands for the
// terminal emulator), its modes set here.
class PtyChild {
public:
    PtyChild() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave_, 0);
        pid_ = spawn_reading(slave_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    ~PtyChild() {
        stop(pid_);
        ::close(slave_);
        ::close(master_);
    }

    void set_modes(bool echo, bool canonical) const {
        termios mode{};
        ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
        mode.c_lflag = echo ? (mode.c_lflag | ECHO) : (mode.c_lflag & ~tcflag_t{ECHO});
        mode.c_lflag = canonical ? (mode.c_lflag | ICANON) : (mode.c_lflag & ~tcflag_t{ICANON});
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0);
    }

    std::string slave_path() const { return ::ptsname(master_); }

    // A child with `input` as its standard input, waiting to be killed; back once it has it.
    static pid_t spawn_reading(int input) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(input, STDIN_FILENO);
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;) {
                ::pause();
            }
        }
        EXPECT_GT(pid, 0);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return pid;
    }
    static void stop(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
};

std::uint32_t self() {
    return static_cast<std::uint32_t>(::getpid());
}

TEST(TerminalPromptTest, HiddenWhileEchoIsOffInCanonicalMode) {
    PtyChild shell;
    TerminalPrompt prompt;
    const TerminalPrompt::Clock::time_point now = TerminalPrompt::Clock::now();
    struct Case {
        bool echo;
        bool canonical;
        bool hidden;
        const char* what;
    };
    const Case cases[] = {
        {true, true, false, "a command's output, echoed"},
        {false, true, true, "a password prompt (read -s, sudo, ssh)"},
        {false, false, false, "a line editor or a full-screen program"},
        {true, true, false, "echo back on after the answer"},
    };
    // The child list is the same throughout; the modes are read anew each time.
    for (const Case& c : cases) {
        shell.set_modes(c.echo, c.canonical);
        EXPECT_EQ(prompt.hidden_input(self(), now), c.hidden) << c.what;
    }
}

TEST(TerminalPromptTest, NothingHiddenWithoutAChildOnATerminal) {
    TerminalPrompt prompt;
    EXPECT_FALSE(prompt.hidden_input(0)) << "no pid known";
    EXPECT_FALSE(prompt.hidden_input(self())) << "no child";

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t piped = PtyChild::spawn_reading(pipe_ends[0]);
    const int null = ::open("/dev/null", O_RDONLY);
    const pid_t nulled = PtyChild::spawn_reading(null);
    EXPECT_FALSE(prompt.hidden_input(self(), TerminalPrompt::Clock::now() + std::chrono::hours(1)))
        << "a pipe and /dev/null are no terminals";
    PtyChild::stop(piped);
    PtyChild::stop(nulled);
    ::close(null);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

TEST(TerminalPromptTest, ANewChildIsSeenOnceTheListIsOld) {
    TerminalPrompt prompt;
    const TerminalPrompt::Clock::time_point start = TerminalPrompt::Clock::now();
    EXPECT_FALSE(prompt.hidden_input(self(), start));
    PtyChild shell;
    shell.set_modes(false, true);
    EXPECT_FALSE(prompt.hidden_input(self(), start + TerminalPrompt::children_kept / 2))
        << "the child list is kept a moment";
    EXPECT_TRUE(prompt.hidden_input(self(), start + TerminalPrompt::children_kept));
    EXPECT_FALSE(prompt.hidden_input(1, start + TerminalPrompt::children_kept))
        << "another terminal's children are its own";
}

// Without the kernel's "children" files, every process's parent is read from its stat line,
// where the command's name may hold spaces and parentheses.
TEST(TerminalPromptTest, ChildrenFoundByTheirParentWithoutChildrenFiles) {
    namespace fs = std::filesystem;
    PtyChild shell;
    shell.set_modes(false, true);
    const fs::path proc =
        fs::path(::testing::TempDir()) / ("terminal_prompt_proc." + std::to_string(::getpid()));
    fs::remove_all(proc);
    const auto process = [&](const char* pid, const std::string& stat) {
        fs::create_directories(proc / pid / "fd");
        std::ofstream(proc / pid / "stat") << stat << '\n';
        fs::create_symlink(shell.slave_path(), proc / pid / "fd" / "0");
    };
    fs::create_directories(proc / "100" / "task" / "100"); // the terminal, no "children" file
    process("200", "200 (a) b 300 (c) S 100 200 200 34816");
    process("201", "201 (bash) S 101 201 201 34816"); // another terminal's child
    process("202", "202 (x");                         // cut short
    EXPECT_TRUE(TerminalPrompt(proc).hidden_input(100));
    fs::remove(proc / "200" / "stat");
    std::ofstream(proc / "200" / "stat") << "200 (a) b 300 (c) S 1000 200 200 34816\n";
    EXPECT_FALSE(TerminalPrompt(proc).hidden_input(100)) << "the name's \"(c)\" is no parent";
    fs::remove_all(proc);
}

} // namespace
