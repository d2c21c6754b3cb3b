#pragma once
// A rule table encoded as UTF-8 once, for a caller that applies it to many texts.

#include "conversion/engine_text.h"
#include "conversion/sorvandine_rules.h"

#include <string>
#include <vector>

namespace nimbra::sorvandine_text_convertor {

// The rules of a table as the UTF-8 passes read them. The views point into the table's own
// strings, so it is neither copied nor moved.
class Utf8RuleTable {
public:
    explicit Utf8RuleTable(const sorvandine_rules::RuleTable& table);
    Utf8RuleTable(const Utf8RuleTable&) = delete;
    Utf8RuleTable& operator=(const Utf8RuleTable&) = delete;

    sorvandine_engine::Rules<char> rules() const noexcept { return rules_; }

private:
    std::vector<std::string> encoded_; // pattern, replacement, pattern, ...
    std::vector<sorvandine_engine::RuleView<char>> rules_;
};

} // namespace nimbra::sorvandine_text_convertor
