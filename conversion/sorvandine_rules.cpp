#include "conversion/sorvandine_rules.h"

#include "conversion/utf8.h"

#include <algorithm>
#include <utility>

namespace nimbra::sorvandine_rules {

bool Rule::can_match_utf8() const noexcept {
    return std::all_of(pattern.begin(), pattern.end(), utf8::is_scalar);
}

namespace {

// The phrases for runs of ")" of 12, 11, ..., 1 characters.
using Phrases = std::array<const char32_t*, 12>;

RuleTable make_default(const Phrases& phrases) {
    RuleTable table;
    table.reserve(phrases.size());
    std::size_t run = phrases.size();
    for (const char32_t* phrase : phrases) {
        table.push_back({std::u32string(run, U')'), phrase});
        --run;
    }
    return table;
}

RuleTable& custom_table() {
    static RuleTable table;
    return table;
}

} // namespace

const RuleTable& default_ua() {
    static const RuleTable table = make_default({
        U"[ваау, браво бос! браво!]",
        U"[52!!!! 52!!! 52!!! ахахаххахах]",
        U"[це реально мілашно]",
        U"[хахаххахахаххаххах]",
        U"[так сильно посміхаюсь, що аж не можу говорити]",
        U"[дуже радісно]",
        U"[хочу від тебе дітей]",
        U"[ах ах ах ах ах ах _тіпа сміх_]",
        U"[давай переспимо]",
        U"[хочу тебе]",
        U"[люблю тебе]",
        U"[посмішка]",
    });
    return table;
}

const RuleTable& default_rus() {
    static const RuleTable table = make_default({
        U"[ваау, браво босс ! браво !]",
        U"[52 !!!! 52 !!! 52 !!! ахахаххахах]",
        U"[ето реально милашно]",
        U"[хахаххахахаххаххах]",
        U"[так сильно улыбаюсь что аж немогу говорить]",
        U"[очень радосно]",
        U"[хочу от тебя детей]",
        U"[ах ах ах ах ах ах _типа смех_]",
        U"[давай переспим]",
        U"[хочу тебя]",
        U"[люблю тебя]",
        U"[улыбка]",
    });
    return table;
}

const RuleTable& default_eng() {
    static const RuleTable table = make_default({
        U"[wow, bravo boss! bravo!]",
        U"[52!!!! 52!!! 52!!! ahahahahahah]",
        U"[that's really cute]",
        U"[hahahahahahahahahah]",
        U"[smiling so hard I can't even speak]",
        U"[so joyful]",
        U"[I want children from you]",
        U"[ah ah ah ah ah ah _like laugh]",
        U"[let's sleep together]",
        U"[I want you]",
        U"[I love you]",
        U"[smile]",
    });
    return table;
}

RuleTable build_custom(std::span<const CustomRow> rows) {
    RuleTable table;
    for (const CustomRow& row : rows) {
        const auto same = std::find_if(table.begin(), table.end(),
                                       [&](const Rule& rule) { return rule.pattern == row.from; });
        if (same != table.end()) {
            same->replacement = row.to;
        } else {
            table.push_back({row.from, row.to});
        }
    }
    return table;
}

const RuleTable& custom() {
    return custom_table();
}

void replace_custom(std::span<const CustomRow> rows) {
    custom_table() = build_custom(rows);
}

} // namespace nimbra::sorvandine_rules
