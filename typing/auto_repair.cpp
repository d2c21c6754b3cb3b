#include "auto_repair.h"

#include "key_strokes.h"
#include "utf8.h"

#include <algorithm>

namespace nimbra::typing {

namespace {

// How many words before the last one the repair reads it with: enough for the short words and
// stretches it settles by their neighbours, and a long line costs no more than a short one.
constexpr std::size_t context_words = 8;
// A word of this many letters or fewer is a word of nearly every language either way.
constexpr std::size_t short_letters = 2;

template <typename Word> std::vector<Word> words_of(std::u32string_view text) {
    std::vector<Word> words;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == U' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find(U' ', at), text.size());
        words.push_back({at, end});
        at = end;
    }
    return words;
}

// Whether the word has no letter as typed and a sign that ends or parts sentences: a colon or a
// dash of its own, not keys that are letters on the other layout ("'" is "є").
bool is_signs(std::u32string_view word, std::size_t letters) {
    return letters == 0 && word.find_first_of(U":;,.?!-") != std::u32string_view::npos;
}

} // namespace

std::size_t AutoRepair::letters(std::u32string_view word) const {
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [&](char32_t c) {
        return std::any_of(repairer_.pairs().begin(), repairer_.pairs().end(), [&](const auto& p) {
            return p.is_letter(repair::LayoutPair::Side::first, c) ||
                   p.is_letter(repair::LayoutPair::Side::second, c);
        });
    }));
}

bool AutoRepair::kept(std::u32string_view word) const {
    const std::string bytes = utf8::encode(word);
    // Nearly every pair of letters is a word of some dictionary: the context tells for those.
    return exceptions_.contains(bytes) ||
           (letters(word) > short_letters && repairer_.knowledge(bytes).as_typed);
}

bool AutoRepair::untouched(const TypedLine& line, const Word& word) {
    for (std::size_t at = word.begin; at < word.end; ++at) {
        if (!line.shown_as_typed(at) || line.key(at) != line.typed_key(at) ||
            line.typed_key(at).group != line.typed_key(word.begin).group) {
            return false;
        }
    }
    return true;
}

std::optional<std::size_t> AutoRepair::layout_typing(std::u32string_view text,
                                                     std::size_t typed) const {
    for (std::size_t layout = 0; layout < layouts_.keys.size(); ++layout) {
        if (layout != typed && keys_for(layouts_, layout, text)) {
            return layout;
        }
    }
    return std::nullopt;
}

std::optional<Correction> AutoRepair::at_word_end(const TypedLine& line) const {
    const std::u32string& typed = line.as_typed();
    if (typed.empty() || typed.back() == U' ') {
        return std::nullopt;
    }
    std::vector<Word> words = words_of<Word>(typed);
    const Word last = words.back();
    if (!untouched(line, last) ||
        kept(std::u32string_view(typed).substr(last.begin, last.end - last.begin))) {
        return std::nullopt;
    }
    // The last words as typed, and what the repair makes of them.
    const std::size_t first = words.size() > context_words ? words.size() - context_words - 1 : 0;
    const std::size_t from = words[first].begin;
    const std::u32string_view context = std::u32string_view(typed).substr(from);
    const std::u32string repaired = utf8::decode(repairer_.repair(utf8::encode(context)));
    if (repaired.size() != context.size()) {
        return std::nullopt; // the repair changed the number of characters: not key for key
    }
    const auto as_typed = [&](const Word& w) {
        return context.substr(w.begin - from, w.end - w.begin);
    };
    const auto after = [&](const Word& w) {
        return std::u32string_view(repaired).substr(w.begin - from, w.end - w.begin);
    };
    const auto retyped = [&](const Word& w) {
        return as_typed(w) != after(w);
    };
    if (!retyped(last)) {
        return std::nullopt;
    }
    // A short word, one no dictionary knows retyped, and one whose letters turn into signs
    // ("ГіБ" as "Us<") need the words before it to agree.
    const std::u32string_view word = as_typed(last);
    const bool short_word = std::max(letters(word), letters(after(last))) <= short_letters;
    if (short_word || letters(after(last)) < letters(word) ||
        !repairer_.knowledge(utf8::encode(word)).retyped) {
        const auto longer = std::find_if(
            words.rbegin() + 1, words.rend() - static_cast<std::ptrdiff_t>(first),
            [&](const Word& w) {
                return std::max(letters(as_typed(w)), letters(after(w))) > short_letters;
            });
        if (longer == words.rend() - static_cast<std::ptrdiff_t>(first) || !retyped(*longer)) {
            return std::nullopt;
        }
    }
    // The words just before that the repair retypes now and nobody has touched yet; not signs
    // before the word (": ghbdsn"), which stay what they were typed as, but keys that are
    // letters on the other layout only ("]]" is "її"). A word of both
    // languages ("еру" is "The") comes back only after a word that a dictionary knows retyped
    // alone.
    const repair::Repairer::Knowledge known = repairer_.knowledge(utf8::encode(word));
    const bool settles = !short_word && known.retyped && !known.as_typed;
    const auto taken_back = [&](const Word& w) {
        if (is_signs(as_typed(w), letters(as_typed(w))) || !retyped(w) || !untouched(line, w) ||
            line.typed_key(w.begin).group != line.typed_key(last.begin).group) {
            return false;
        }
        const std::string bytes = utf8::encode(as_typed(w));
        if (exceptions_.contains(bytes)) {
            return false;
        }
        const repair::Repairer::Knowledge of_word = repairer_.knowledge(bytes);
        return letters(as_typed(w)) <= short_letters || !of_word.as_typed ||
               (of_word.retyped && settles);
    };
    std::size_t start = words.size() - 1;
    while (start > first && taken_back(words[start - 1])) {
        --start;
    }
    // From the first word taken back; words whose repair one layout cannot type all of (a Latin
    // letter kept before Cyrillic ones: "c: секунди") are left as they are.
    for (; start < words.size(); ++start) {
        const std::size_t begin = words[start].begin;
        const std::u32string_view text = std::u32string_view(repaired).substr(begin - from);
        const std::optional<std::size_t> layout =
            layout_typing(text, line.typed_key(last.begin).group);
        if (layout) {
            Correction correction;
            correction.erase = typed.size() - begin;
            correction.text = std::u32string(text);
            correction.as_typed = typed.substr(begin);
            correction.layout = *layout;
            correction.keys = *keys_for(layouts_, *layout, correction.text);
            return correction;
        }
    }
    return std::nullopt;
}

} // namespace nimbra::typing
