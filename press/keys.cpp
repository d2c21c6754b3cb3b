/*
 * Turns a shortcut written as names joined by "+" into X keysyms. keysyms cuts the text at each
 * "+" and hands one piece at a time to named_keysym, which tries a single letter or digit, then a
 * table, then the function keys. One unknown piece makes the whole result nullopt, so no partial
 * shortcut comes out.
 */
#include "press/keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace nimbra::press {

namespace {

std::string lower(std::string_view name) {
    std::string result(name);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<std::uint32_t> named_keysym(std::string_view name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<std::uint32_t>(std::tolower(static_cast<unsigned char>(name[0])));
    }
    // The size must match the entries: a larger one would add pairs of an empty name and 0, and
    // the empty piece in "ctrl+" would then pass as keysym 0.
    constexpr std::array<std::pair<std::string_view, std::uint32_t>, 25> names{{
        {"shift", keysym::shift},
        {"ctrl", keysym::control},
        {"control", keysym::control},
        {"alt", 0xffe9},
        {"meta", 0xffe7},
        {"super", 0xffeb},
        {"insert", 0xff63},
        {"home", keysym::home},
        {"end", 0xff57},
        {"left", keysym::left},
        {"up", 0xff52},
        {"right", 0xff53},
        {"down", 0xff54},
        {"page_up", 0xff55},
        {"prior", 0xff55},
        {"page_down", 0xff56},
        {"next", 0xff56},
        {"backspace", keysym::backspace},
        {"delete", 0xffff},
        {"return", 0xff0d},
        {"enter", 0xff0d},
        {"tab", 0xff09},
        {"escape", 0xff1b},
        {"space", 0x20},
        {"menu", 0xff67},
    }};
    const std::string key = lower(name);
    for (const auto& [known, value] : names) {
        if (key == known) {
            return value;
        }
    }
    // F1 ... F24
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
        std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most two digits get here, so stoi cannot overflow. f5 gives 0xffbe + 4 = 0xffc2; f0
        // and f25 end as nullopt.
        const int number = std::stoi(key.substr(1));
        if (number >= 1 && number <= 24) {
            return 0xffbe + static_cast<std::uint32_t>(number - 1);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::uint32_t>> keysyms(std::string_view keys) {
    std::vector<std::uint32_t> result;
    // With <= an empty last piece is still looked up and refused, so "" and "ctrl+" give nullopt.
    // For "ctrl+v" the pieces start at 0 and 5, then start = 7 is past the size of 6.
    for (std::size_t start = 0; start <= keys.size();) {
        const std::size_t end = std::min(keys.find('+', start), keys.size());
        const std::optional<std::uint32_t> keysym = named_keysym(keys.substr(start, end - start));
        if (!keysym) {
            return std::nullopt;
        }
        result.push_back(*keysym);
        start = end + 1;
    }
    return result;
}

} // namespace nimbra::press
