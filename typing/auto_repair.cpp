#include "typing/auto_repair.h"

#include "conversion/utf8.h"
#include "repair/language.h"
#include "typing/key_strokes.h"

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

bool AutoRepair::is_acronym(std::u32string_view word) const {
    const std::size_t count = letters(word);
    const std::size_t capitals =
        static_cast<std::size_t>(std::count_if(word.begin(), word.end(), repair::is_capital));
    return count >= 2 && count <= 4 && capitals == count;
}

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
    // A word one slip from a word of its own layout (and none of the other) is that word
    // mistyped: the repair mends layouts, not spelling ("якщщо").
    const repair::Repairer::Knowledge known = repairer_.knowledge(bytes);
    return exceptions_.contains(bytes) ||
           (letters(word) > short_letters &&
            (known.as_typed || (known.near_as_typed && !known.near_retyped)));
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

// The line's last words as typed, and what the repair makes of them.
struct AutoRepair::Reading {
    std::u32string typed; // the whole line as on screen: as typed but for the words repaired
    std::vector<Word> words;
    std::size_t first = 0;   // the first word read
    std::size_t from = 0;    // where it starts
    std::u32string repaired; // the line from there, as the repair has it

    const Word& last() const { return words.back(); }
    std::u32string_view as_typed(const Word& w) const {
        return std::u32string_view(typed).substr(w.begin, w.end - w.begin);
    }
    std::u32string_view after(const Word& w) const {
        return std::u32string_view(repaired).substr(w.begin - from, w.end - w.begin);
    }
    bool retyped(const Word& w) const { return as_typed(w) != after(w); }
};

bool AutoRepair::sure_of_last(const Reading& reading) const {
    const Word& last = reading.last();
    const std::u32string_view word = reading.as_typed(last);
    const std::size_t typed_letters = letters(word);
    const std::size_t repaired_letters = letters(reading.after(last));
    if (std::max(typed_letters, repaired_letters) == 0) {
        return false; // signs alone follow their words: "/," stays
    }
    // A short word, one no dictionary knows retyped (nor one slip from a word of it, and of no
    // word as typed), and one whose letters turn into signs ("ГіБ" as "Us<") need the nearest
    // longer word before it to read retyped too.
    const repair::Repairer::Knowledge known = repairer_.knowledge(utf8::encode(word));
    if (std::max(typed_letters, repaired_letters) > short_letters &&
        repaired_letters >= typed_letters &&
        (known.retyped || (known.near_retyped && !known.near_as_typed))) {
        return true;
    }
    for (std::size_t i = reading.words.size() - 1; i > reading.first; --i) {
        const Word& w = reading.words[i - 1];
        if (std::max(letters(reading.as_typed(w)), letters(reading.after(w))) > short_letters) {
            return reading.retyped(w);
        }
    }
    return false;
}

std::size_t AutoRepair::taken_back(const TypedLine& line, const Reading& reading, std::size_t end,
                                   std::optional<std::uint8_t> group, bool settles) const {
    // Not signs before the word (": ghbdsn"), which stay what they were typed as, but keys that
    // are letters on the other layout only ("]]" is "її"). A word of both languages ("еру" is
    // "The") only when the later word settles it.
    const auto taken = [&](const Word& w) {
        const std::u32string_view word = reading.as_typed(w);
        if (is_signs(word, letters(word)) ||
            std::max(letters(word), letters(reading.after(w))) == 0 || !reading.retyped(w) ||
            !untouched(line, w) || (group && line.typed_key(w.begin).group != *group)) {
            return false;
        }
        const std::string bytes = utf8::encode(word);
        if (exceptions_.contains(bytes)) {
            return false;
        }
        const repair::Repairer::Knowledge known = repairer_.knowledge(bytes);
        return letters(word) <= short_letters || !known.as_typed || (known.retyped && settles);
    };
    std::size_t start = end;
    while (start > reading.first && taken(reading.words[start - 1])) {
        --start;
    }
    return start;
}

std::optional<std::vector<Key>> AutoRepair::keys_by_word(std::u32string_view text,
                                                         std::size_t layout) const {
    std::vector<Key> keys;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end =
            text[at] == U' ' ? at + 1 : std::min(text.find(U' ', at), text.size());
        const std::u32string_view word = text.substr(at, end - at);
        std::optional<std::vector<Key>> found = keys_for(layouts_, layout, word);
        for (std::size_t other = 0; !found && other < layouts_.keys.size(); ++other) {
            found = keys_for(layouts_, other, word);
        }
        if (!found) {
            return std::nullopt;
        }
        keys.insert(keys.end(), found->begin(), found->end());
        at = end;
    }
    return keys;
}

std::optional<Correction> AutoRepair::correction_from(const Reading& reading, std::size_t start,
                                                      std::optional<std::size_t> layout,
                                                      std::size_t avoid) const {
    // The layout locked after it is the one that types the last word's repair.
    const std::u32string_view last = reading.after(reading.last());
    for (std::size_t on = 0; on < layouts_.keys.size(); ++on) {
        if ((layout ? on != *layout : on == avoid) || !keys_for(layouts_, on, last)) {
            continue;
        }
        // Words whose repair no layout types are left as they are.
        for (std::size_t from = start; from < reading.words.size(); ++from) {
            const std::size_t begin = reading.words[from].begin;
            const std::u32string_view text =
                std::u32string_view(reading.repaired).substr(begin - reading.from);
            if (std::optional<std::vector<Key>> keys = keys_by_word(text, on)) {
                Correction correction;
                correction.erase = reading.typed.size() - begin;
                correction.text = std::u32string(text);
                correction.as_typed = reading.typed.substr(begin);
                correction.layout = on;
                correction.keys = std::move(*keys);
                return correction;
            }
        }
    }
    return std::nullopt;
}

std::optional<Correction> AutoRepair::settled_by_last(const TypedLine& line,
                                                      const Reading& reading) const {
    const std::size_t last = reading.words.size() - 1;
    const Word& word = reading.last();
    const std::uint8_t group = line.typed_key(word.begin).group;
    if (last == reading.first || letters(reading.as_typed(word)) <= short_letters ||
        !repairer_.knowledge(utf8::encode(reading.as_typed(word))).as_typed) {
        return std::nullopt;
    }
    const std::uint8_t before = line.typed_key(reading.words[last - 1].begin).group;
    if (before == group) {
        return std::nullopt;
    }
    // The line read as if the last word had been typed on the layout of the words before it
    // too: the repair then tells what those were meant as.
    Reading meant = reading;
    for (std::size_t at = word.begin; at < word.end; ++at) {
        Key key = line.typed_key(at);
        key.group = before;
        meant.typed[at] = TypedLine::character(layouts_, key);
        if (meant.typed[at] == 0) {
            return std::nullopt;
        }
    }
    meant.repaired = utf8::decode(
        repairer_.repair(utf8::encode(std::u32string_view(meant.typed).substr(meant.from))));
    if (meant.repaired.size() != reading.repaired.size() ||
        meant.after(word) != reading.as_typed(word)) {
        return std::nullopt; // the repair does not read the last word back as it was typed
    }
    const std::size_t start = taken_back(line, meant, last, before, true);
    // Only a run that a dictionary settles: a longer word in it, each known retyped alone or an
    // acronym then ("ВТІб" is "DNS,"). A name or a letter typed on purpose before the switch
    // stays ("F буде", "dbus (останній").
    bool longer = false;
    for (std::size_t i = start; i < last; ++i) {
        const std::u32string_view w = meant.as_typed(meant.words[i]);
        if (letters(w) > short_letters) {
            const repair::Repairer::Knowledge known = repairer_.knowledge(utf8::encode(w));
            if (known.as_typed || !(known.retyped || is_acronym(meant.after(meant.words[i])))) {
                return std::nullopt;
            }
            longer = true;
        }
    }
    if (!longer) {
        return std::nullopt;
    }
    meant.typed = reading.typed;
    return correction_from(meant, start, group, group);
}

std::optional<Correction> AutoRepair::case_turned(const TypedLine& line,
                                                  const Reading& reading) const {
    const Word& last = reading.last();
    const std::u32string_view word = reading.as_typed(last);
    if (!reading.retyped(last) || exceptions_.contains(utf8::encode(word))) {
        return std::nullopt;
    }
    // The same layout when only the case changes; another one when the letters change too.
    const std::uint8_t group = line.typed_key(last.begin).group;
    const std::u32string_view after = reading.after(last);
    const bool same_letters =
        std::equal(word.begin(), word.end(), after.begin(), after.end(),
                   [](char32_t a, char32_t b) { return repair::fold(a) == repair::fold(b); });
    std::optional<Correction> correction =
        same_letters ? correction_from(reading, reading.words.size() - 1, group, group)
                     : correction_from(reading, reading.words.size() - 1, std::nullopt, group);
    if (correction) {
        correction->case_turned = true;
    }
    return correction;
}

std::optional<Correction> AutoRepair::at_word_end(const TypedLine& line) const {
    Reading reading;
    reading.typed = line.text();
    if (reading.typed.empty() || reading.typed.back() == U' ') {
        return std::nullopt;
    }
    reading.words = words_of<Word>(reading.typed);
    const Word& last = reading.last();
    if (!untouched(line, last)) {
        return std::nullopt;
    }
    reading.first =
        reading.words.size() > context_words ? reading.words.size() - context_words - 1 : 0;
    reading.from = reading.words[reading.first].begin;
    const std::u32string_view context = std::u32string_view(reading.typed).substr(reading.from);
    reading.repaired = utf8::decode(repairer_.repair(utf8::encode(context)));
    if (reading.repaired.size() != context.size()) {
        return std::nullopt; // the repair changed the number of characters: not key for key
    }
    // Caps Lock on by mistake shows in the keys as typed, also once the words before were
    // repaired; the last word is read with the case of the line turned.
    std::u32string keys_typed(context.size(), U' ');
    for (std::size_t at = 0; at < context.size(); ++at) {
        keys_typed[at] = TypedLine::character(layouts_, line.typed_key(reading.from + at));
    }
    if (repairer_.caps_locked(utf8::encode(keys_typed))) {
        std::u32string turned(context);
        for (char32_t& c : turned) {
            c = repair::is_capital(c) ? repair::fold(c) : repair::raise(c);
        }
        reading.repaired = utf8::decode(repairer_.repair(utf8::encode(turned)));
        if (reading.repaired.size() != context.size()) {
            return std::nullopt;
        }
        return case_turned(line, reading);
    }
    if (!reading.retyped(last)) {
        return settled_by_last(line, reading);
    }
    const std::u32string_view word = reading.as_typed(last);
    if (kept(word) || !sure_of_last(reading)) {
        return std::nullopt;
    }
    const repair::Repairer::Knowledge known = repairer_.knowledge(utf8::encode(word));
    const bool settles = std::max(letters(word), letters(reading.after(last))) > short_letters &&
                         known.retyped && !known.as_typed;
    const std::uint8_t group = line.typed_key(last.begin).group;
    // Words typed on another layout too: a name typed with a switch inside a stretch typed on
    // the wrong layout ("інЖ xfc" is "sy: час").
    const std::size_t start =
        taken_back(line, reading, reading.words.size() - 1, std::nullopt, settles);
    return correction_from(reading, start, std::nullopt, group);
}

} // namespace nimbra::typing
