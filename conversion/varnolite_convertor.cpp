#include "varnolite_convertor.h"

#include "utf8.h"
#include "varnolite_rules.h"

#include <array>
#include <cstddef>

namespace nimbra::varnolite_convertor {

namespace {

using varnolite_rules::Table;

// Keys below this code point are looked up in a dense array; the tables have one key above
// it ("№", U+2116), which is checked on its own.
constexpr char32_t dense_limit = 0x460;

class Lookup {
public:
    constexpr explicit Lookup(const Table& table) {
        for (char32_t c = 0; c < dense_limit; ++c) {
            dense_[c] = c;
        }
        for (const auto& [key, value] : table) {
            if (key < dense_limit) {
                dense_[key] = value;
            } else {
                ++far_keys_;
                far_key_ = key;
                far_value_ = value;
            }
        }
        // The ASCII part again, as ready-made UTF-8, for the byte-level walk.
        for (char32_t c = 0; c < 0x80; ++c) {
            const char32_t mapped = dense_[c];
            Utf8Entry& entry = ascii_utf8_[c];
            entry.length = static_cast<unsigned char>(utf8::encoded_length(mapped));
            encode_constexpr(mapped, entry.bytes);
        }
    }

    constexpr char32_t operator()(char32_t c) const noexcept {
        if (c < dense_limit) {
            return dense_[c];
        }
        return c == far_key_ && far_keys_ == 1 ? far_value_ : c;
    }

    constexpr int far_keys() const noexcept { return far_keys_; }

    struct Utf8Entry {
        unsigned char length = 0;
        char bytes[4] = {};
    };
    const Utf8Entry& ascii_utf8(unsigned char byte) const noexcept { return ascii_utf8_[byte]; }

private:
    static constexpr void encode_constexpr(char32_t c, char (&out)[4]) {
        if (c < 0x80U) {
            out[0] = static_cast<char>(c);
        } else if (c < 0x800U) {
            out[0] = static_cast<char>(0xC0U | (c >> 6));
            out[1] = static_cast<char>(0x80U | (c & 0x3FU));
        } else {
            out[0] = static_cast<char>(0xE0U | (c >> 12));
            out[1] = static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
            out[2] = static_cast<char>(0x80U | (c & 0x3FU));
        }
    }

    std::array<char32_t, dense_limit> dense_{};
    std::array<Utf8Entry, 0x80> ascii_utf8_{};
    int far_keys_ = 0;
    char32_t far_key_ = 0;
    char32_t far_value_ = 0;
};

constexpr Lookup to_ukrainian{varnolite_rules::logic};
constexpr Lookup to_english{varnolite_rules::logic_eng};
static_assert(to_ukrainian.far_keys() <= 1 && to_english.far_keys() <= 1,
              "the lookup keeps a single key outside the dense range");
static_assert(to_ukrainian(U'g') == U'\u043F' && to_english(U'\u2116') == U'#');

const Lookup* choose(std::string_view mode) noexcept {
    if (mode == english_to_ukrainian) {
        return &to_ukrainian;
    }
    if (mode == ukrainian_to_english) {
        return &to_english;
    }
    return nullptr;
}

} // namespace

std::u32string get_text(std::u32string_view text, std::string_view mode) {
    std::u32string result(text);
    if (const Lookup* const lookup = choose(mode)) {
        for (char32_t& c : result) {
            c = (*lookup)(c);
        }
    }
    return result;
}

std::string get_text_utf8(std::string_view text, std::string_view mode) {
    const Lookup* const lookup = choose(mode);
    if (lookup == nullptr) {
        return std::string(text);
    }
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();

    // Two walks: the first measures the result, the second writes it into place. `step` sees
    // each character as (its bytes, their length, the mapped code point or nothing when the
    // bytes stay as they are).
    const auto walk = [&](auto&& ascii, auto&& other) {
        for (const unsigned char* p = begin; p != end;) {
            if (*p < 0x80U) {
                ascii(lookup->ascii_utf8(*p));
                ++p;
                continue;
            }
            std::size_t length = utf8::sequence_length(p, static_cast<std::size_t>(end - p));
            if (length == 0) {
                other(p, 1, false, U'\0');
                ++p;
                continue;
            }
            const char32_t c = utf8::decode_sequence(p, length);
            const char32_t mapped = (*lookup)(c);
            other(p, length, mapped != c, mapped);
            p += length;
        }
    };

    std::size_t size = 0;
    walk([&](const Lookup::Utf8Entry& entry) { size += entry.length; },
         [&](const unsigned char*, std::size_t length, bool changed, char32_t mapped) {
             size += changed ? utf8::encoded_length(mapped) : length;
         });

    std::string result(size, '\0');
    char* out = result.data();
    walk(
        [&](const Lookup::Utf8Entry& entry) {
            for (unsigned char k = 0; k < entry.length; ++k) {
                *out++ = entry.bytes[k];
            }
        },
        [&](const unsigned char* p, std::size_t length, bool changed, char32_t mapped) {
            if (changed) {
                out = utf8::encode_to(mapped, out);
            } else {
                for (std::size_t k = 0; k < length; ++k) {
                    *out++ = static_cast<char>(p[k]);
                }
            }
        });
    return result;
}

} // namespace nimbra::varnolite_convertor
