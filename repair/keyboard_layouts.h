#pragma once
// The user's keyboard layouts as plain data: what each key gives on each of them, read from the
// system's keymap by whoever knows how (the repair itself knows no keymap).

#include <cstddef>
#include <string>
#include <vector>

namespace nimbra::repair {

struct KeyboardLayouts {
    // The layouts' names as XKB has them, in the keymap's order: "us", "ua(legacy)".
    std::vector<std::string> names;
    // For each layout, what each key gives at level 1 and level 2 (shift): the character of the
    // key with code k at level l is at [2 * k + l], 0 where the key gives none. Every layout's
    // table is as long as the others', the keys in the same places.
    std::vector<std::vector<char32_t>> keys;

    // What a key gives on a layout, 0 for none.
    char32_t at(std::size_t layout, std::size_t key, std::size_t level) const noexcept {
        const std::size_t slot = 2 * key + level;
        return slot < keys[layout].size() ? keys[layout][slot] : 0;
    }
    // The layouts' names joined with commas: "us,ua(legacy)".
    std::string joined() const;
};

} // namespace nimbra::repair
