#pragma once
// The smiley explainer and the custom rules over a text that arrives in pieces: what comes out is
// exactly what apply_utf8() gives for the whole text, written as soon as the text read so far
// settles it, with memory that does not grow with the text.

#include "conversion/sorvandine_rules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace nimbra::sorvandine_stream {

// The runaway bound. Custom rules can multiply a text's length without limit (an empty pattern
// inserts its replacement between all characters, the next rule multiplies that, ...). While the
// text goes through, the text after any rule may hold at most growth_factor bytes for every byte
// of input read so far, plus growth_allowance bytes. A large input therefore never passes it by
// being large; only rules that keep multiplying the text do.
inline constexpr std::uint64_t growth_factor = 1024;
inline constexpr std::uint64_t growth_allowance = std::uint64_t{1} << 24; // 16 MiB

// Thrown by write() and finish() when the text after some rule would pass the bound. What the
// sink got before stays valid: it is the start of the result.
class GrowthTooLarge : public std::length_error {
public:
    GrowthTooLarge();
};

// Receives the result, piece by piece, in order.
using Sink = std::function<void(std::string_view)>;

// Sizes of the pieces the stream works on; the defaults suit the filter, tests shrink them to
// make every boundary case happen on short texts.
struct Tuning {
    // A rule hands its output on to the next rule (or the sink) in pieces of about this many bytes.
    std::size_t hand_on = std::size_t{64} << 10;
};

class RuleStream {
public:
    RuleStream(const sorvandine_rules::RuleTable& table, Sink sink, Tuning tuning = {});
    ~RuleStream();
    RuleStream(const RuleStream&) = delete;
    RuleStream& operator=(const RuleStream&) = delete;

    // The next bytes of the text: well-formed UTF-8 as a whole, cut anywhere (even inside a
    // character). Before it returns, everything of the result that no later text can change has
    // gone to the sink.
    void write(std::string_view bytes);

    // The text has ended: the rest of the result goes to the sink.
    void finish();

    class Impl; // the two ways through a table, in the source file

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace nimbra::sorvandine_stream
