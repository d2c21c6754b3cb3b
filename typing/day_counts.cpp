#include "typing/day_counts.h"

#include "runtime/atomic_file.h"
#include "typing/exceptions.h"

#include <algorithm>
#include <ctime>
#include <sstream>

namespace nimbra::typing {

namespace {

bool is_day(const std::string& day) {
    return day.size() == 10 && day[4] == '-' && day[7] == '-' &&
           std::all_of(day.begin(), day.end(),
                       [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

} // namespace

std::string DayCounts::default_path() {
    const std::string exceptions = Exceptions::default_path();
    const std::size_t slash = exceptions.rfind('/');
    return slash == std::string::npos ? std::string() : exceptions.substr(0, slash) + "/counts";
}

std::string DayCounts::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

std::vector<DayCount> DayCounts::read() const {
    std::vector<DayCount> days;
    std::istringstream file(runtime::read_small_file(path_, 64 * 1024));
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        DayCount count;
        if (fields >> count.day >> count.repaired >> count.undone >> count.learned &&
            is_day(count.day)) {
            days.push_back(count);
        }
    }
    std::sort(days.begin(), days.end(),
              [](const DayCount& a, const DayCount& b) { return a.day < b.day; });
    return days;
}

bool DayCounts::add(What what, const std::string& day) const {
    if (path_.empty()) {
        return false;
    }
    std::vector<DayCount> days = read();
    auto it = std::find_if(days.begin(), days.end(),
                           [&day](const DayCount& count) { return count.day == day; });
    if (it == days.end()) {
        days.push_back(DayCount{day});
        std::sort(days.begin(), days.end(),
                  [](const DayCount& a, const DayCount& b) { return a.day < b.day; });
        it = std::find_if(days.begin(), days.end(),
                          [&day](const DayCount& count) { return count.day == day; });
    }
    ++(what == What::repaired ? it->repaired : what == What::undone ? it->undone : it->learned);
    if (days.size() > days_kept) {
        days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(days_kept));
    }
    std::string text;
    for (const DayCount& count : days) {
        text += count.day + ' ' + std::to_string(count.repaired) + ' ' +
                std::to_string(count.undone) + ' ' + std::to_string(count.learned) + '\n';
    }
    return runtime::write_atomically(path_, text);
}

} // namespace nimbra::typing
