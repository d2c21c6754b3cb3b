#include "auto/fcitx5/context_text.h"

#include "conversion/utf8.h"

#include <fcitx-utils/capabilityflags.h>

namespace nimbra::auto_fcitx5 {

namespace {

// The byte where the character `index` starts, the text's end past its last.
std::size_t byte_of(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (!utf8::is_continuation(static_cast<unsigned char>(text[at])) && seen++ == index) {
            return at;
        }
    }
    return at;
}

} // namespace

bool tells_text(const fcitx::InputContext& context) {
    return context.capabilityFlags().test(fcitx::CapabilityFlag::SurroundingText) &&
           context.surroundingText().isValid();
}

std::u32string characters_of(const std::string& text, std::size_t from, std::size_t to) {
    // Only as far as `to` is walked, never the rest of the text.
    const std::size_t start = byte_of(text, std::min(from, to));
    const std::size_t end =
        start + byte_of(std::string_view(text).substr(start), to - std::min(from, to));
    try {
        return utf8::decode(std::string_view(text).substr(start, end - start));
    } catch (const utf8::InvalidUtf8&) {
        return {}; // a client's text that is not UTF-8 matches no line
    }
}

void commit_characters(fcitx::InputContext& context, std::u32string_view text) {
    if (!text.empty()) {
        context.commitString(utf8::encode(text));
    }
}

} // namespace nimbra::auto_fcitx5
