#pragma once
// Whether a terminal shows a prompt whose answer is not echoed (a password asked by sudo, ssh,
// `read -s`): the terminal emulator's child processes (the shells in its ptys) are looked at, and
// when any of them, of our own user, has a terminal on its standard input with ECHO off and
// ICANON on, the answer typed is a secret. Line editors and full-screen programs turn ECHO off
// with ICANON, so they are not taken for one. A terminal server hosting many tabs counts as one:
// a prompt in any tab is enough.
//
// The child list is kept for a moment per terminal (it is read from /proc); the terminals' modes
// are read anew each time, since a prompt comes without the focus moving.

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nimbra::autotype {

class TerminalPrompt {
public:
    using Clock = std::chrono::steady_clock;

    // `proc` is where the processes are read from.
    explicit TerminalPrompt(std::string proc = "/proc") : proc_(std::move(proc)) {}

    // Whether a child of `terminal` (a pid; 0 for none known) waits for a hidden answer.
    bool hidden_input(std::uint32_t terminal, Clock::time_point now = Clock::now());

    // How long the child list of a terminal is kept.
    static constexpr std::chrono::milliseconds children_kept{500};

private:
    const std::vector<pid_t>& children_of(pid_t terminal, Clock::time_point now);
    std::vector<pid_t> read_children(pid_t parent) const;
    bool reads_hidden(pid_t process) const;

    std::string proc_;
    pid_t cached_for_ = 0;
    Clock::time_point cached_at_{};
    std::vector<pid_t> children_;
};

} // namespace nimbra::autotype
