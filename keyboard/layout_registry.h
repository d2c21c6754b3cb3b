#pragma once
// Every keyboard layout xkeyboard-config knows, with its description ("Ukrainian"), as the
// settings window offers them: read through libxkbregistry, never from a table of our own.

#include <string>
#include <vector>

namespace nimbra::keyboard {

struct KnownLayout {
    std::string name;        // "ua(legacy)", as --layouts and auto.conf take it
    std::string description; // "Ukrainian (legacy)"
};

// The layouts and their variants, sorted by description; empty when the registry cannot be
// read (xkb-data missing).
std::vector<KnownLayout> known_layouts();

} // namespace nimbra::keyboard
