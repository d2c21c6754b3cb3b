#pragma once
// Other programs run with an argument vector (never through a shell), their standard input fed
// from memory and their output collected byte for byte, each within a deadline.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace nimbra::press {

using Clock = std::chrono::steady_clock;

// The program could not be started; what() names it and says why in one line.
class SpawnError : public std::runtime_error {
public:
    SpawnError(const std::string& program, int error);
    const std::string& program() const noexcept { return program_; }
    // The program is not installed (not found on PATH).
    bool missing() const noexcept { return missing_; }

private:
    std::string program_;
    bool missing_;
};

// Which of the child's standard streams are pipes to us; the others are /dev/null.
struct Streams {
    bool input = false;
    bool output = false;
    bool errors = false;
};

// One running child. Its destructor kills and reaps a child that is still running.
class Process {
public:
    // argv[0] is looked up on PATH. Throws SpawnError.
    Process(const std::vector<std::string>& argv, Streams streams, std::string input = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Feeds the input (closing the child's standard input after it) and collects output and
    // errors until `done` says so, both pipes are at their end, or the deadline passes.
    // Returns whether `done` held or the pipes ended before the deadline.
    template <typename Done> bool pump(Clock::time_point deadline, Done done) {
        while (!done()) {
            if (!pump_once(deadline)) {
                return done() || pipes_closed();
            }
        }
        return true;
    }
    bool pump(Clock::time_point deadline) {
        return pump(deadline, [] { return false; });
    }

    // The exit status once the child has ended (pumping to the end first), or nullopt when it
    // is still running at the deadline. A child ended by a signal gives 128 + the signal.
    std::optional<int> wait(Clock::time_point deadline);
    // SIGTERM, then reaped (SIGKILL when it takes longer than a moment).
    void terminate();

    const std::string& output() const noexcept { return output_; }
    const std::string& errors() const noexcept { return errors_; }
    // What was collected, handed over without a copy.
    std::string take_output() noexcept { return std::move(output_); }
    std::string take_errors() noexcept { return std::move(errors_); }

private:
    // One round of poll() over the open pipes; false when nothing is open or the deadline passed.
    bool pump_once(Clock::time_point deadline);
    bool pipes_closed() const noexcept { return in_ < 0 && out_ < 0 && err_ < 0; }
    std::optional<int> reap(Clock::time_point deadline);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string input_;
    std::size_t written_ = 0;
    std::string output_;
    std::string errors_;
    std::optional<int> status_;
};

struct Result {
    int status = -1; // -1: still running at the deadline (it was killed)
    std::string output;
    std::string errors;
};

// Runs argv to its end with `input` on its standard input. Throws SpawnError.
Result run(const std::vector<std::string>& argv, std::string_view input,
           std::chrono::milliseconds timeout);

} // namespace nimbra::press
