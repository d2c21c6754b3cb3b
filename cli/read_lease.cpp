#include "cli/read_lease.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <utility>

namespace nimbra::cli {

namespace {

// The descriptor the one lease is held on, and whether it has been asked to go. Lock-free
// atomics, since the signal handler reads and writes them.
std::atomic<int> leased_fd = -1;
std::atomic<bool> lease_broken = false;
struct sigaction previous_action {};

// File systems whose files change only through this kernel.
bool local_file_system(int fd) noexcept {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Someone wants to write to the file: it is said first, then the lease goes, and the writer waits
// no longer (SIGIO, the kernel's signal for a lease that must go).
void on_lease_break(int) {
    lease_broken.store(true);
    const int fd = leased_fd.load();
    if (fd >= 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
}

} // namespace

std::optional<ReadLease> ReadLease::take(const Input& input) {
    const int fd = input.fd.get();
    if (!input.regular || leased_fd.load() >= 0 || !local_file_system(fd)) {
        return std::nullopt;
    }
    struct sigaction action {};
    action.sa_handler = on_lease_break;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGIO, &action, &previous_action) != 0) {
        return std::nullopt;
    }
    lease_broken.store(false);
    leased_fd.store(fd);
    // The break is told with SIGIO (F_SETSIG 0), whatever a program sharing the descriptor set.
    if (::fcntl(fd, F_SETSIG, 0) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        leased_fd.store(-1);
        ::sigaction(SIGIO, &previous_action, nullptr);
        return std::nullopt;
    }
    return ReadLease(fd);
}

ReadLease::ReadLease(ReadLease&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadLease::~ReadLease() {
    if (fd_ < 0) {
        return;
    }
    // Let go before the handler goes, so that no break can come with nothing to take it.
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    leased_fd.store(-1);
    ::sigaction(SIGIO, &previous_action, nullptr);
}

bool ReadLease::held() const noexcept {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return !lease_broken.load();
}

} // namespace nimbra::cli
