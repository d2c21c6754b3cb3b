#pragma once
// Every word form a hunspell dictionary accepts on its own: each stem of the .dic file with the
// prefixes and suffixes of the .aff file that its flags allow. Compounds and words that are
// valid only inside compounds are left out.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbra::repair {

class AffixExpander {
public:
    // `aff`: the text of a .aff file in UTF-8 (SET UTF-8), with one-character flags.
    explicit AffixExpander(std::string_view aff);

    // Calls `form` once for each stem and each affixed form of the .dic text `dic`; a form may
    // come more than once. `dic` starts with the word count line unless `part` is a later part of
    // a .dic text cut between lines.
    void expand(std::string_view dic, const std::function<void(std::u32string_view)>& form,
                bool part = false) const;

private:
    // One position of a rule's condition: any character, or one of a set (or none of it).
    struct Position {
        std::u32string set;
        bool any = false;
        bool negated = false;
        bool matches(char32_t c) const;
    };

    struct Rule {
        std::u32string strip;
        std::u32string add;
        std::vector<Position> condition;
    };

    struct Affix {
        bool prefix = false;
        bool cross = false;
        std::vector<Rule> rules;
        // The rules that may apply to a stem, by the character at the stem's edge (its last for
        // a suffix, its first for a prefix) where the condition names it, else in `anywhere`.
        std::unordered_map<char32_t, std::vector<std::size_t>> by_edge;
        std::vector<std::size_t> anywhere;

        void index(std::size_t rule);
        template <class Each> void for_candidates(std::u32string_view stem, Each each) const;
    };

    static std::vector<Position> parse_condition(std::u32string_view text);
    void read_line(std::string_view line);
    bool applies(bool prefix, const Rule& rule, std::u32string_view stem) const;
    std::u32string apply(bool prefix, const Rule& rule, std::u32string_view stem) const;

    std::vector<Affix> affixes_ = std::vector<Affix>(256); // by flag byte
    std::vector<bool> declared_ = std::vector<bool>(256);
    std::string skipped_flags_; // NEEDAFFIX, ONLYINCOMPOUND and FORBIDDENWORD: no word alone
};

} // namespace nimbra::repair
