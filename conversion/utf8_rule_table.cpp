#include "conversion/utf8_rule_table.h"

#include "conversion/utf8.h"

namespace nimbra::sorvandine_text_convertor {

Utf8RuleTable::Utf8RuleTable(const sorvandine_rules::RuleTable& table) {
    encoded_.reserve(2 * table.size());
    for (const sorvandine_rules::Rule& rule : table) {
        encoded_.push_back(utf8::encode(rule.pattern));
        encoded_.push_back(utf8::encode(rule.replacement));
    }
    rules_.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        rules_.push_back({encoded_[2 * i], encoded_[2 * i + 1], table[i].pattern.size(),
                          table[i].replacement.size(), table[i].can_match_utf8()});
    }
}

} // namespace nimbra::sorvandine_text_convertor
