#pragma once
// How many words were repaired, undone and learned on each of the last days: counts only, never
// the words, in a small file beside the exceptions ($XDG_DATA_HOME/nimbra/counts), one line a
// day: "2027-01-04 12 1 1". The X11 daemon and the IBus engine may both count; each addition
// reads the file again and writes it back whole.

#include <cstddef>
#include <string>
#include <vector>

namespace nimbra::typing {

struct DayCount {
    std::string day; // "2027-01-04", the local date
    unsigned repaired = 0;
    unsigned undone = 0;
    unsigned learned = 0;

    bool operator==(const DayCount&) const = default;
};

class DayCounts {
public:
    enum class What { repaired, undone, learned };
    // The days kept; older ones are dropped as new ones come.
    static constexpr std::size_t days_kept = 60;

    // The file beside Exceptions::default_path(); empty when that is not known.
    static std::string default_path();
    // Today's local date, as the file names days.
    static std::string today();

    explicit DayCounts(std::string path = default_path()) : path_(std::move(path)) {}

    // Adds one to `day`'s count of `what`; false when the file could not be written.
    bool add(What what, const std::string& day = today()) const;
    // The days the file holds, oldest first; lines that do not read are skipped.
    std::vector<DayCount> read() const;

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace nimbra::typing
