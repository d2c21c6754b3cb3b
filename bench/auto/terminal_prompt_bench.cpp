// The cost, for each key, of telling whether the focused terminal asks for a hidden answer: this
// process stands for the terminal emulator, with 1 or 8 children (tabs' shells) each on a pty of
// its own, echo on. With the child list kept (most keys), and with it read again from /proc (a
// key after the list has grown old).

#include "auto/privacy/terminal_prompt.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nimbra::autotype::TerminalPrompt;

struct Shell {
    int master = -1;
    int slave = -1;
    pid_t pid = -1;
};

Shell spawn_shell() {
    Shell shell;
    shell.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (shell.master < 0 || ::grantpt(shell.master) != 0 || ::unlockpt(shell.master) != 0) {
        std::abort();
    }
    shell.slave = ::open(::ptsname(shell.master), O_RDWR | O_NOCTTY);
    int ready[2];
    if (shell.slave < 0 || ::pipe(ready) != 0) {
        std::abort();
    }
    shell.pid = ::fork();
    if (shell.pid == 0) {
        ::dup2(shell.slave, STDIN_FILENO);
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        for (;;) {
            ::pause();
        }
    }
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return shell;
}

// Each argument's shells, started for the benchmark and stopped after it.
class Shells {
public:
    explicit Shells(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            shells_.push_back(spawn_shell());
        }
    }
    Shells(const Shells&) = delete;
    Shells& operator=(const Shells&) = delete;
    ~Shells() {
        for (const Shell& shell : shells_) {
            ::kill(shell.pid, SIGKILL);
            ::waitpid(shell.pid, nullptr, 0);
            ::close(shell.slave);
            ::close(shell.master);
        }
    }

private:
    std::vector<Shell> shells_;
};

std::uint32_t self() {
    return static_cast<std::uint32_t>(::getpid());
}

void BM_KeyWithChildListKept(benchmark::State& state) {
    const Shells shells(state.range(0));
    TerminalPrompt prompt;
    const TerminalPrompt::Clock::time_point now = TerminalPrompt::Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(prompt.hidden_input(self(), now));
    }
}
BENCHMARK(BM_KeyWithChildListKept)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_KeyWithChildListRead(benchmark::State& state) {
    const Shells shells(state.range(0));
    TerminalPrompt prompt;
    TerminalPrompt::Clock::time_point now = TerminalPrompt::Clock::now();
    for (auto _ : state) {
        now += TerminalPrompt::children_kept;
        benchmark::DoNotOptimize(prompt.hidden_input(self(), now));
    }
}
BENCHMARK(BM_KeyWithChildListRead)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
