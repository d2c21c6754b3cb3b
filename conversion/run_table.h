#pragma once
// The single pass for tables of runs.
//
// When every pattern is a non-empty run of one character c and no replacement contains c (the
// built-in tables are such), applying the rules one after another acts on each maximal run of c
// on its own: runs never merge, as replacements hold no c and everything else stays. A run of n
// becomes, for each rule in order, n / len copies of its replacement (n then being n % len),
// followed by the c's left over. So one pass over the text does it all.

#include "conversion/engine_text.h"
#include "conversion/size_limit.h"

#include <optional>
#include <string>
#include <string_view>

namespace nimbra::sorvandine_engine {

// The character (its units) every pattern of `rules` repeats, if the table has that shape.
template <class CharT> std::optional<std::basic_string_view<CharT>> run_symbol(Rules<CharT> rules);

// What apply_each() gives for a table of runs of `symbol`, in one pass over the text.
template <class CharT>
std::basic_string<CharT> apply_runs(std::basic_string_view<CharT> text, Rules<CharT> rules,
                                    std::basic_string_view<CharT> symbol,
                                    const size_limit::Bound& bound);

} // namespace nimbra::sorvandine_engine
