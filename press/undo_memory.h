#pragma once
// What nimbra-fix pasted last and what it replaced, so that pressing the shortcut again on the
// pasted text puts the original back. Only those two texts are kept, in a file of mode 0600
// in this user's private folder (private_runtime_dir()), replaced on every paste; a paste larger
// than max_bytes is not kept, and a larger file is not read.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::press {

class UndoMemory {
public:
    static constexpr std::size_t max_bytes = std::size_t{32} << 20;

    // The memory of `display` in this user's private folder; throws std::system_error as
    // private_runtime_dir() does.
    static UndoMemory for_display(const std::string& display);
    // path: the file; empty for a memory that remembers nothing.
    explicit UndoMemory(std::string path) : path_(std::move(path)) {}

    struct Paste {
        std::string original;
        std::string pasted;
        std::string window; // the window pasted into (Desktop::focus())
        std::string when{}; // the desktop's time of the paste (Pasted::when)
    };

    // The last paste, no longer than `within` ago; nullopt when there is none (also when the
    // file is missing, damaged or not this user's alone).
    std::optional<Paste> last(std::chrono::seconds within) const;
    // The original of `text` when `text` is exactly what was pasted last, no longer than `within`
    // ago.
    std::optional<std::string> original_of(std::string_view text,
                                           std::chrono::seconds within) const;
    // Keeps the paste in place of the one before. Failing to write it only loses the undo.
    void remember(std::string_view original, std::string_view pasted, std::string_view window = {},
                  std::string_view when = {}) const;
    // Forgets the last paste.
    void forget() const;

private:
    std::string path_;
};

} // namespace nimbra::press
