#pragma once

#include <cstddef>
#include <string>

namespace nimbra::bench {

// About `bytes` bytes of UTF-8 chat: short lines of Latin and Cyrillic words (some typed on the
// wrong layout), with runs of 1 to 15 ")" after many words. The same text for the same size.
std::string chat_text(std::size_t bytes);

} // namespace nimbra::bench
