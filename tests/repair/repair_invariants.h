#pragma once
// What the repair keeps whatever the text, checked by the property test and the fuzz target.

#include "conversion/utf8.h"
#include "repair/language.h"
#include "repair/layout_pair.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::repair::invariants {

// The pieces of text between white space, and the white space itself.
inline std::vector<std::string_view> pieces(std::string_view text) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const bool is_space = space(text[at]);
        std::size_t end = at;
        while (end < text.size() && space(text[end]) == is_space) {
            ++end;
        }
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// Empty when `out` is a repair `text` may have: well-formed, every space and line break where it
// was, and each word either left as it is or retyped from one layout (its case turned or not),
// character for character,
// some characters at its ends kept as typed; the ASCII signs at its end may have been typed on
// the other layout (with the stretch of words around it). Otherwise what is wrong.
inline std::string broken(const LayoutPair& pair, std::string_view text, std::string_view out) {
    if (utf8::find_invalid(out) != utf8::npos) {
        return "the result is not well-formed";
    }
    const std::vector<std::string_view> before = pieces(text);
    const std::vector<std::string_view> after = pieces(out);
    if (before.size() != after.size()) {
        return "words or spaces came or went: " + std::string(out);
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) {
            continue;
        }
        const std::string change = std::string(before[i]) + " -> " + std::string(after[i]);
        const std::u32string was = utf8::decode(before[i]);
        const std::u32string is = utf8::decode(after[i]);
        if (was.size() != is.size()) {
            return "a word changed its length: " + change;
        }
        std::size_t signs = was.size();
        while (signs > 0 && was[signs - 1] < 0x80 &&
               !std::isalnum(static_cast<int>(was[signs - 1]))) {
            --signs;
        }
        // Typed with Caps Lock on by mistake, the word may come back with its case turned too.
        std::u32string turned = was;
        for (char32_t& c : turned) {
            c = is_capital(c) ? fold(c) : raise(c);
        }
        bool from_one_layout = false;
        for (const std::u32string& typed : {was, turned}) {
            for (const auto side : {LayoutPair::Side::first, LayoutPair::Side::second}) {
                bool all = true;
                for (std::size_t k = 0; k < typed.size(); ++k) {
                    all = all && (is[k] == typed[k] || is[k] == pair.retype(side, typed[k]) ||
                                  (k >= signs && signs > 0 &&
                                   is[k] == pair.retype(LayoutPair::other(side), typed[k])));
                }
                from_one_layout = from_one_layout || all;
            }
        }
        if (!from_one_layout) {
            return "a word is not retyped from one layout: " + change;
        }
    }
    return {};
}

} // namespace nimbra::repair::invariants
