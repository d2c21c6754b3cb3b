/*
 * Runs a helper program without a shell, feeding its input and gathering its output and errors
 * through nonblocking pipes under a deadline. The constructor spawns the child; wait alternates
 * between checking for its exit and pump_once, which moves what the pipes are ready for. status_
 * is set once the child is reaped, and from then on its pid is neither waited for nor signalled.
 * run joins the steps: spawn, wait, terminate on a timeout, then take what was gathered.
 */
#include "press/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nimbra::press {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec keeps the child from inheriting these descriptors; it gets only the dup2
    // copies. Holding a write end of its own input, it would never see that input end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    return {fds[0], fds[1]};
}

void close_fd(int& fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

int remaining_ms(Clock::time_point deadline) {
    // Rounded up, so that 0.3 ms left polls for 1 ms instead of spinning on 0. A passed deadline
    // gives 0, since a negative timeout would make poll wait without limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

int decode_status(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    // Death by a signal is told as a shell does: SIGKILL (9) gives 137.
    return 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

// Reads what is there; the end of the pipe (or an error) closes it.
void drain(int& fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        close_fd(fd);
        return;
    }
}

} // namespace

SpawnError::SpawnError(const std::string& program, int error)
    : std::runtime_error(error == ENOENT ? program + " is not installed"
                                         : "cannot run " + program + ": " + std::strerror(error)),
      program_(program), missing_(error == ENOENT) {}

Process::Process(const std::vector<std::string>& argv, Streams streams, std::string input)
    : input_(std::move(input)) {
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // This program ignores SIGPIPE; the child starts with the default again.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    auto connect = [&](bool piped, Pipe& pipe, int child_fd, bool child_reads) {
        if (!piped) {
            posix_spawn_file_actions_addopen(&actions, child_fd, "/dev/null",
                                             child_reads ? O_RDONLY : O_WRONLY, 0);
            return;
        }
        pipe = make_pipe();
        posix_spawn_file_actions_adddup2(&actions, child_reads ? pipe.read : pipe.write, child_fd);
    };
    connect(streams.input, in, STDIN_FILENO, true);
    connect(streams.output, out, STDOUT_FILENO, false);
    connect(streams.errors, err, STDERR_FILENO, false);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends must be closed here too: while this process held a write end, reading the
    // output would never reach its end.
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    in_ = in.write;
    out_ = out.read;
    err_ = err.read;
    for (const int fd : {in_, out_, err_}) {
        if (fd >= 0) {
            // drain reads until EAGAIN, so a blocking descriptor would hang it. The flag does not
            // reach the child, whose end of the pipe is a separate open file.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    // posix_spawnp returns the error number itself. The pipes are closed by hand because the
    // destructor does not run when a constructor throws.
    if (failed != 0) {
        pid_ = -1;
        close_fd(in_);
        close_fd(out_);
        close_fd(err_);
        throw SpawnError(argv[0], failed);
    }
    // With nothing to send, the child sees the end of its input at once.
    if (in_ >= 0 && input_.empty()) {
        close_fd(in_);
    }
}

Process::~Process() {
    // A child not yet reaped is killed and waited for, so that it does not stay as a zombie. After
    // reaping, the pid may belong to another process.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
}

// One round of poll: true after handling ready pipes, or when a signal interrupted it with time
// left; false when no pipe is open, the time ran out or poll failed.
bool Process::pump_once(Clock::time_point deadline) {
    pollfd fds[3];
    nfds_t count = 0;
    for (const int fd : {in_, out_, err_}) {
        if (fd >= 0) {
            fds[count++] = {fd, static_cast<short>(fd == in_ ? POLLOUT : POLLIN), 0};
        }
    }
    if (count == 0) {
        return false;
    }
    const int ready = ::poll(fds, count, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) {
        return Clock::now() < deadline;
    }
    if (ready <= 0) {
        return false;
    }
    for (nfds_t i = 0; i < count; ++i) {
        // A hangup or error shows here without being asked for; the read or write that follows
        // then finds it and closes the end.
        if (fds[i].revents == 0) {
            continue;
        }
        if (fds[i].fd == in_) {
            // A write may take only a part: of 100,000 bytes, 65,536 taken leave 34,464 for later
            // rounds, counted by written_.
            const ssize_t put = ::write(in_, input_.data() + written_, input_.size() - written_);
            if (put > 0) {
                written_ += static_cast<std::size_t>(put);
            }
            // A child that stops reading early (EPIPE) gets no more.
            if (written_ == input_.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                close_fd(in_);
            }
        } else if (fds[i].fd == out_) {
            drain(out_, output_);
        } else {
            drain(err_, errors_);
        }
    }
    return true;
}

std::optional<int> Process::reap(Clock::time_point deadline) {
    // The pause doubles from 200 microseconds up to 5 ms, so a quick exit is seen soon and a slow
    // one costs little. A deadline of now makes a single check without sleeping.
    auto pause = std::chrono::microseconds(200);
    while (!status_) {
        int raw = 0;
        const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
        if (got == pid_) {
            status_ = decode_status(raw);
        } else if (got < 0 && errno != EINTR) {
            // waitpid cannot tell this child's status any more; -1 ends the loop, which would
            // otherwise repeat the same failure until the deadline.
            status_ = -1;
        } else if (Clock::now() >= deadline) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
    }
    return status_;
}

std::optional<int> Process::wait(Clock::time_point deadline) {
    // A tool that forks into the background (wl-copy) can leave its pipes open in the copy
    // that stays: its end is the parent's exit, not the end of the pipes.
    for (;;) {
        if (reap(Clock::now())) {
            // The child may have written just before it exited, so the pipes are pumped once more
            // before the status is returned.
            pump(Clock::now());
            return status_;
        }
        if (pipes_closed()) {
            return reap(deadline);
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        // Short slices of 2 ms bring the loop back to reap even when the pipes stay open and
        // silent.
        pump_once(std::min(deadline, Clock::now() + std::chrono::milliseconds(2)));
    }
}

void Process::terminate() {
    // The check on pid_ matters: kill with 0 or -1 would signal a whole group of processes or
    // more, not one child.
    if (status_ || pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!reap(Clock::now() + std::chrono::milliseconds(200))) {
        ::kill(pid_, SIGKILL);
        reap(Clock::now() + std::chrono::seconds(5));
    }
}

Result run(const std::vector<std::string>& argv, std::string_view input,
           std::chrono::milliseconds timeout) {
    Process child(argv, {.input = true, .output = true, .errors = true}, std::string(input));
    Result result;
    const std::optional<int> status = child.wait(Clock::now() + timeout);
    if (!status) {
        child.terminate();
    }
    // On a timeout the status is -1, and the output and errors gathered until then are still
    // returned.
    result.status = status.value_or(-1);
    result.output = child.take_output();
    result.errors = child.take_errors();
    return result;
}

} // namespace nimbra::press
