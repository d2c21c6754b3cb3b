#include "mapped_file.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nimbra::cli {

namespace {

constexpr std::size_t release_step = std::size_t{1} << 20;

// The one mapping that a bus error may come from, and whether one has come. Lock-free atomics,
// since the signal handler reads and writes them.
std::atomic<char*> guarded_begin = nullptr;
std::atomic<char*> guarded_end = nullptr;
std::atomic<bool> guarded_lost = false;
struct sigaction previous_action {};

std::size_t page_size() noexcept {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

char* page_floor(char* at) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return reinterpret_cast<char*>(address - address % page_size());
}

// A page of the mapping past the file's end: zeros are mapped from it to the mapping's end, and
// the access that failed is made again. A bus error anywhere else is left to end the program as
// it would have: the default action, taken when the access is made again.
void on_bus_error(int, siginfo_t* info, void*) {
    char* const at = static_cast<char*>(info->si_addr);
    char* const begin = guarded_begin.load();
    char* const end = guarded_end.load();
    if (begin == nullptr || at < begin || at >= end) {
        ::signal(SIGBUS, SIG_DFL);
        return;
    }
    char* const page = page_floor(at);
    if (::mmap(page, static_cast<std::size_t>(end - page), PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        ::signal(SIGBUS, SIG_DFL);
        return;
    }
    guarded_lost.store(true);
}

bool guard(char* begin, std::size_t length) noexcept {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &previous_action) != 0) {
        return false;
    }
    guarded_lost.store(false);
    guarded_end.store(begin + length);
    guarded_begin.store(begin);
    return true;
}

void unguard() noexcept {
    guarded_begin.store(nullptr);
    guarded_end.store(nullptr);
    ::sigaction(SIGBUS, &previous_action, nullptr);
}

} // namespace

std::optional<MappedFile> MappedFile::map(const Input& input) {
    struct stat info {};
    if (!input.regular || guarded_begin.load() != nullptr || ::fstat(input.fd.get(), &info) != 0 ||
        info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) <= input.start) {
        return std::nullopt;
    }
    const std::uint64_t offset = input.start - input.start % page_size();
    const auto length = static_cast<std::size_t>(static_cast<std::uint64_t>(info.st_size) - offset);
    void* const mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, input.fd.get(),
                                static_cast<off_t>(offset));
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    char* const base = static_cast<char*>(mapped);
    if (!guard(base, length)) {
        ::munmap(base, length);
        return std::nullopt;
    }
    ::madvise(base, length, MADV_SEQUENTIAL);
    return MappedFile(base, length, static_cast<std::size_t>(input.start - offset));
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), length_(other.length_), skip_(other.skip_),
      released_(other.released_) {}

MappedFile::~MappedFile() {
    if (base_ != nullptr) {
        unguard();
        ::munmap(base_, length_);
    }
}

// An offset before the pages let go already starts a new reading from the start.
void MappedFile::release_before(std::size_t offset) noexcept {
    const std::size_t end = std::min(offset + skip_, length_);
    if (end < released_) {
        released_ = 0;
    }
    if (end < released_ + release_step) {
        return;
    }
    const std::size_t upto = end - end % page_size();
    ::madvise(base_ + released_, upto - released_, MADV_DONTNEED);
    released_ = upto;
}

bool MappedFile::shrank() const noexcept {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return guarded_lost.load();
}

} // namespace nimbra::cli
