#pragma once
// The layout repair over a text that arrives in pieces, for the command-line filter: each piece
// mapped in one pass into a buffer that is kept from piece to piece.

#include "conversion/varnolite_lookup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace nimbra::varnolite_stream {

class LayoutMapper {
public:
    // mode: a direction code of varnolite_convertor (any other code leaves the text unchanged).
    explicit LayoutMapper(std::string_view mode);

    // get_text_utf8(text, mode), as a view of the mapper's buffer that holds until the next call.
    // `text` should be whole characters of well-formed UTF-8; other bytes are copied unchanged.
    std::string_view map(std::string_view text);

private:
    // Where the input and the output have got to.
    struct Step {
        const unsigned char* p;
        char* out;
    };

    void reserve(std::size_t size);
    Step map_other(const unsigned char* p, const unsigned char* end, char* out) const;
    // All of [p, end) through the table of byte pairs; returns the end of the result.
    char* map_ascii_keys(const unsigned char* p, const unsigned char* end, char* out) const;

    const varnolite_convertor::Lookup* lookup_; // nullptr: the text stays as it is
    // With ASCII keys only: two bytes' results side by side in eight bytes, the last of which
    // holds their length, by first | second << 8.
    std::unique_ptr<std::uint64_t[]> pairs_;
    std::unique_ptr<char[]> out_;
    std::size_t capacity_ = 0;
};

} // namespace nimbra::varnolite_stream
