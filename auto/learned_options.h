#pragma once
// nimbra-auto --learned and --forget WORD: the words it was taught to leave alone, listed and
// forgotten in the exceptions file, which the running daemon reads again at the next word.

#include <optional>
#include <string>
#include <vector>

namespace nimbra::autotype {

// When `args` (the command line after the program's name) is --learned or --forget WORD, does it
// and gives back the exit status: 0 done, 1 with one line when the word is not learned or the
// file cannot be written, 2 for --forget without a word. Nothing otherwise.
std::optional<int> run_learned_option(const std::vector<std::string>& args);

} // namespace nimbra::autotype
