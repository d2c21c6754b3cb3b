#include "conversion/varnolite_rules.h"

namespace nimbra::varnolite_rules {

namespace {

// Both tables are one-to-one: no key appears twice, and no value either.
constexpr bool keys_distinct(const Table& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].first == table[j].first) {
                return false;
            }
        }
    }
    return true;
}

static_assert(keys_distinct(logic));
static_assert(keys_distinct(logic_eng));
static_assert(reversed(logic_eng) == logic);

} // namespace

} // namespace nimbra::varnolite_rules
