// Checks the word-by-word repair over Debian's dictionaries on texts made of the pieces that steer
// its decisions (garbled and correct words, short words, signs, faces, names, identifiers, paths,
// quotes, white space) and on raw UTF-8: whatever the text, the result is well-formed, keeps every
// space and line break where it was, and each word is either left as it is or retyped from one
// layout, character for character, some characters at its ends kept as typed.
//
// The dictionaries are read from /usr/share/hunspell (or DICPATH) and compiled once into the
// build tree's cache; without them every input is skipped.

#include "conversion/utf8.h"
#include "keyboard/xkb_keys.h"
#include "repair/layout_pair.h"
#include "repair/repairer.h"
#include "tests/repair/repair_invariants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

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
            return Repairer::open(places, keyboard::keys_of({{"us", ""}, {"ua", ""}}));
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

void check(const Repairer& repairer, const std::string& text) {
    const LayoutPair& pair = repairer.pairs().front();
    const std::string broken = repair::invariants::broken(pair, text, repairer.repair(text));
    require(broken.empty(), broken.c_str(), text);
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
