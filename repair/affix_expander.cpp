#include "repair/affix_expander.h"

#include "conversion/utf8.h"

#include <algorithm>
#include <utility>

namespace nimbra::repair {

namespace {

// The fields of a line split at spaces and tabs.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// A field's characters; "0" stands for none. Dictionary text that is not UTF-8 counts as none.
std::u32string chars_of(std::string_view field) {
    if (field == "0" || utf8::find_invalid(field) != utf8::npos) {
        return {};
    }
    return utf8::decode(field);
}

} // namespace

bool AffixExpander::Position::matches(char32_t c) const {
    if (any) {
        return true;
    }
    const bool in = set.find(c) != std::u32string::npos;
    return in != negated;
}

std::vector<AffixExpander::Position> AffixExpander::parse_condition(std::u32string_view text) {
    std::vector<Position> positions;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Position position;
        if (text[i] == U'.') {
            position.any = true;
        } else if (text[i] == U'[') {
            const std::size_t close = text.find(U']', i);
            std::u32string_view inside = text.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.front() == U'^') {
                position.negated = true;
                inside.remove_prefix(1);
            }
            position.set = inside;
            i = close == std::u32string_view::npos ? text.size() : close;
        } else {
            position.set = text.substr(i, 1);
        }
        positions.push_back(std::move(position));
    }
    return positions;
}

void AffixExpander::Affix::index(std::size_t rule) {
    const std::vector<Position>& condition = rules[rule].condition;
    if (condition.empty()) {
        anywhere.push_back(rule);
        return;
    }
    const Position& edge = prefix ? condition.front() : condition.back();
    if (edge.any || edge.negated) {
        anywhere.push_back(rule);
        return;
    }
    for (const char32_t c : edge.set) {
        by_edge[c].push_back(rule);
    }
}

template <class Each>
void AffixExpander::Affix::for_candidates(std::u32string_view stem, Each each) const {
    for (const std::size_t rule : anywhere) {
        each(rules[rule]);
    }
    if (!stem.empty()) {
        if (const auto found = by_edge.find(prefix ? stem.front() : stem.back());
            found != by_edge.end()) {
            for (const std::size_t rule : found->second) {
                each(rules[rule]);
            }
        }
    }
}

AffixExpander::AffixExpander(std::string_view aff) {
    while (!aff.empty()) {
        const std::size_t end = std::min(aff.find('\n'), aff.size());
        read_line(aff.substr(0, end));
        aff.remove_prefix(std::min(end + 1, aff.size()));
    }
}

// "PFX F Y 2" opens an affix class; "PFX F strip add condition" is one of its rules.
void AffixExpander::read_line(std::string_view line) {
    const std::vector<std::string_view> f = fields(line);
    if (f.size() >= 2 && (f[0] == "NEEDAFFIX" || f[0] == "ONLYINCOMPOUND" ||
                          f[0] == "FORBIDDENWORD")) {
        skipped_flags_ += f[1].substr(0, 1);
        return;
    }
    if (f.size() < 4 || (f[0] != "PFX" && f[0] != "SFX") || f[1].size() != 1) {
        return;
    }
    const auto flag = static_cast<unsigned char>(f[1][0]);
    Affix& affix = affixes_[flag];
    if (!declared_[flag]) {
        declared_[flag] = true;
        affix.prefix = f[0] == "PFX";
        affix.cross = f[2] == "Y";
        return;
    }
    std::string_view add = f[3];
    if (const std::size_t slash = add.find('/'); slash != std::string_view::npos) {
        add = add.substr(0, slash); // continuation classes: the form itself only
    }
    Rule rule;
    rule.strip = chars_of(f[2]);
    rule.add = chars_of(add);
    rule.condition = parse_condition(f.size() > 4 ? chars_of(f[4]) : std::u32string(U"."));
    affix.rules.push_back(std::move(rule));
    affix.index(affix.rules.size() - 1);
}

bool AffixExpander::applies(bool prefix, const Rule& rule, std::u32string_view stem) const {
    const std::size_t n = rule.condition.size();
    if (stem.size() < n || stem.size() <= rule.strip.size() - (rule.strip.empty() ? 0 : 1)) {
        return false;
    }
    if (prefix ? !stem.starts_with(rule.strip) : !stem.ends_with(rule.strip)) {
        return false;
    }
    // From the stem's edge inwards, where the conditions differ most.
    const std::size_t first = prefix ? 0 : stem.size() - n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = prefix ? k : n - 1 - k;
        if (!rule.condition[i].matches(stem[first + i])) {
            return false;
        }
    }
    return true;
}

std::u32string AffixExpander::apply(bool prefix, const Rule& rule,
                                    std::u32string_view stem) const {
    if (prefix) {
        return rule.add + std::u32string(stem.substr(rule.strip.size()));
    }
    return std::u32string(stem.substr(0, stem.size() - rule.strip.size())) + rule.add;
}

void AffixExpander::expand(std::string_view dic,
                           const std::function<void(std::u32string_view)>& form, bool part) const {
    bool first_line = !part;
    std::vector<const Rule*> cross_prefixes; // the stem's prefixes that allow suffixes too
    while (!dic.empty()) {
        const std::size_t end = std::min(dic.find('\n'), dic.size());
        std::string_view line = dic.substr(0, end);
        dic.remove_prefix(std::min(end + 1, dic.size()));
        if (std::exchange(first_line, false)) {
            continue; // the word count
        }
        line = line.substr(0, std::min(line.find_first_of(" \t\r"), line.size()));
        const std::size_t slash = line.find('/');
        const std::u32string stem = chars_of(line.substr(0, std::min(slash, line.size())));
        const std::string_view flags =
            slash == std::string_view::npos ? std::string_view() : line.substr(slash + 1);
        if (stem.empty()) {
            continue;
        }
        if (flags.find_first_of(skipped_flags_) == std::string_view::npos) {
            form(stem);
        }
        cross_prefixes.clear();
        for (const char flag : flags) {
            const Affix& affix = affixes_[static_cast<unsigned char>(flag)];
            if (affix.prefix && affix.cross) {
                affix.for_candidates(stem, [&](const Rule& rule) {
                    if (applies(true, rule, stem)) {
                        cross_prefixes.push_back(&rule);
                    }
                });
            }
        }
        for (const char flag : flags) {
            const Affix& affix = affixes_[static_cast<unsigned char>(flag)];
            affix.for_candidates(stem, [&](const Rule& rule) {
                if (!applies(affix.prefix, rule, stem)) {
                    return;
                }
                const std::u32string affixed = apply(affix.prefix, rule, stem);
                form(affixed);
                if (!affix.prefix && affix.cross) {
                    // A suffixed form also takes the stem's prefixes that allow both.
                    for (const Rule* prefix : cross_prefixes) {
                        form(apply(true, *prefix, affixed));
                    }
                }
            });
        }
    }
}

} // namespace nimbra::repair
