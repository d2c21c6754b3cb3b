#pragma once
// Long texts of one shape, for the window tests and the window benchmarks.

#include <QString>
#include <cstddef>
#include <string>

namespace nimbra::testing {

// `unit` repeated to exactly `characters` characters (code points).
inline QString repeated(const QString& unit, std::size_t characters) {
    const std::u32string piece = unit.toStdU32String();
    std::u32string text;
    text.reserve(characters + piece.size());
    while (text.size() < characters) {
        text += piece;
    }
    text.resize(characters);
    return QString::fromStdU32String(text);
}

} // namespace nimbra::testing
