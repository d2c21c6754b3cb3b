#pragma once
// The general way to apply a table: one pass over the text per rule.

#include "conversion/engine_text.h"
#include "conversion/size_limit.h"

#include <string>
#include <string_view>

namespace nimbra::sorvandine_engine {

// The text after every rule in turn, each replacing its pattern's non-overlapping occurrences
// left to right (an empty pattern inserts before every character and after the last). Throws
// ResultTooLong before a rule would take the text past `bound`.
template <class CharT>
std::basic_string<CharT> apply_each(std::basic_string_view<CharT> text, Rules<CharT> rules,
                                    const size_limit::Bound& bound);

} // namespace nimbra::sorvandine_engine
