#pragma once
// The words the user taught nimbra-auto to leave alone, by undoing its repair of them: a plain
// text file, one word a line, each as it was typed.

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nimbra::typing {

class Exceptions {
public:
    // $XDG_DATA_HOME/nimbra/exceptions when XDG_DATA_HOME is an absolute path, else
    // ~/.local/share/nimbra/exceptions; empty when neither is known.
    static std::string default_path();

    // The words of the file at `path`, as far as its first runtime::user_file_limit bytes go;
    // none when it does not exist or cannot be read. An empty path keeps the words in memory only.
    explicit Exceptions(std::string path = default_path());

    bool contains(std::string_view word) const;
    // Remembers the word and appends it to the file, making the file's folders (0700) when they
    // are missing; false when the file could not be written (the word is remembered all the same).
    bool add(std::string_view word);

    // The words, sorted.
    std::vector<std::string> words() const;
    // Forgets the word: the file is read again (another program may have added to it since) and
    // written back whole without it, atomically, its other lines as they were. False when the
    // file could not be written.
    bool forget(std::string_view word);
    // Reads the file again when it changed since (another program forgot or added a word).
    void reload_if_changed();

    const std::string& path() const noexcept { return path_; }
    // Whether the file goes on past what was read of it (the rest stays in it, unread).
    bool cut_short() const noexcept { return cut_; }
    // Whether a word added now could be written to the file.
    bool writable() const;

private:
    // The file's identity when it was last read: its size and when it was written.
    struct Stamp {
        off_t size = -1;
        std::timespec written{};
        bool operator==(const Stamp& other) const noexcept {
            return size == other.size && written.tv_sec == other.written.tv_sec &&
                   written.tv_nsec == other.written.tv_nsec;
        }
    };
    static Stamp stamp_of(const std::string& path);
    void load();

    std::string path_;
    std::unordered_set<std::string> words_;
    Stamp read_;
    bool cut_ = false;
};

} // namespace nimbra::typing
