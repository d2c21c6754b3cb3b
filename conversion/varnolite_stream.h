#pragma once
// The layout repair over a text that arrives in pieces, for the command-line filter: each piece
// mapped in one pass into a buffer that is kept from piece to piece.

#include "utf8.h"
#include "varnolite_convertor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbra::varnolite_stream {

class LayoutMapper {
public:
    // mode: a direction code of varnolite_convertor (any other code leaves the text unchanged).
    explicit LayoutMapper(std::string_view mode);

    // get_text_utf8(text, mode), as a view of the mapper's buffer that holds until the next call.
    // `text` should be whole characters of well-formed UTF-8; other bytes are copied unchanged.
    std::string_view map(std::string_view text);

private:
    using Entry = utf8::Short;

    // Where the input and the output have got to.
    struct Step {
        const unsigned char* p;
        char* out;
    };

    void reserve(std::size_t size);
    Step map_other(const unsigned char* p, const unsigned char* end, char* out) const;

    std::string mode_;
    bool identity_ = false;
    bool plain_ = false; // a result past three bytes: get_text_utf8() does it all
    std::string plain_result_;
    bool bytewise_ = true;             // only ASCII characters change: byte_ does every byte
    std::vector<Entry> chars_;         // results of U+0000-U+07FF, by code point
    std::array<Entry, 0x100> byte_{};  // the ASCII results, and any other byte as itself
    std::vector<std::uint64_t> pairs_; // with bytewise_: byte_ of two bytes, by first | second << 8
    std::vector<std::pair<char32_t, char32_t>> far_; // keys from U+0800 up, with their results
    std::unique_ptr<char[]> out_;
    std::size_t capacity_ = 0;
};

} // namespace nimbra::varnolite_stream
