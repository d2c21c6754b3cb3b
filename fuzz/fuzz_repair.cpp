// Checks the word-by-word repair over Debian's dictionaries on texts made of the pieces that steer
// its decisions (garbled and correct words, short words, signs, faces, names, identifiers, paths,
// quotes, white space) and on raw UTF-8: whatever the text, the result is well-formed, keeps every
// space and line break where it was, and each word is either left as it is or retyped from one
// layout, character for character, some characters at its ends kept as typed.
//
// The dictionaries are read from /usr/share/hunspell (or DICPATH) and compiled once into the
// build tree's cache; without them every input is skipped.

#include "layout_pair.h"
#include "repairer.h"
#include "utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nimbra;
using repair::LayoutPair;
using repair::Repairer;

void require(bool ok, const char* what, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\ntext: %s\n", what, text.c_str());
        std::abort();
    }
}

const std::optional<Repairer>& repairer() {
    static const std::optional<Repairer> opened = []() -> std::optional<Repairer> {
        try {
            Repairer::Places places = Repairer::default_places();
            places.cache_dir = NIMBRA_FUZZ_CACHE_DIR;
            return Repairer::open(places);
        } catch (const repair::DictionaryMissing&) {
            return std::nullopt;
        }
    }();
    return opened;
}

constexpr std::string_view pieces[] = {
    "ghbdsn", "cdsn", ",kjre", "Lj,hbq", "ltym/", "z", "s", "d", "p", "'", "][", "hello", "World",
    "привіт", "руддщ", "Ще", "ж", "і", "GHBDSN", "TCB", "--delete", "-f", "x86", "my_var",
    "afqk_cbynfrcbce", "fhuevtyn1", "%Zd", "https://example.com", "a@b.c", "/usr/bin", "12:30",
    "?", "...", "№5", "😀", "«ls»", "\"lheu\"", "мʼясо", "Ctrl+N", "v`zcj", "<fnmrj", "ґ", "\\",
    ":)", ";-(", "Ж)", "ююю", "[ks,", ",elm", "Lenovo?", "chvt", "0?", "rfhnhbl;)", "'", " ",
    " ", "  ", "\t", "\n", "\r\n", "Й", "{", "}", ":",
};

// The pieces of text between white space, and the white space itself.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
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

void check(const Repairer& repairer, const std::string& text) {
    static const LayoutPair pair = LayoutPair::english_ukrainian();
    const std::string out = repairer.repair(text);
    require(utf8::find_invalid(out) == utf8::npos, "the result is well-formed", text);
    const std::vector<std::string_view> before = split(text);
    const std::vector<std::string_view> after = split(out);
    require(before.size() == after.size(), "the same words and spaces", text);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) {
            continue;
        }
        const std::u32string was = utf8::decode(before[i]);
        const std::u32string is = utf8::decode(after[i]);
        require(was.size() == is.size(), "a changed word keeps its length", text);
        bool from_one_layout = false;
        for (const auto side : {LayoutPair::Side::first, LayoutPair::Side::second}) {
            bool all = true;
            for (std::size_t k = 0; k < was.size(); ++k) {
                all = all && (is[k] == was[k] || is[k] == pair.retype(side, was[k]));
            }
            from_one_layout = from_one_layout || all;
        }
        require(from_one_layout, "a changed word is retyped from one layout", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Repairer>& opened = repairer();
    if (!opened) {
        return 0;
    }
    FuzzedDataProvider in(data, size);
    std::string text;
    if (in.ConsumeBool()) {
        text = in.ConsumeRemainingBytesAsString();
        if (utf8::find_invalid(text) != utf8::npos) {
            return 0; // the repair takes well-formed UTF-8; its callers check it first
        }
    } else {
        while (in.remaining_bytes() > 0) {
            text += pieces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces) - 1)];
        }
    }
    check(*opened, text);
    return 0;
}
