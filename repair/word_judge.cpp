#include "repair/word_judge.h"

#include <algorithm>
#include <optional>

namespace nimbra::repair {

namespace {

using Side = LayoutPair::Side;

std::size_t slot(Side side) noexcept {
    return side == Side::first ? 0 : 1;
}

bool is_digit(char32_t c) noexcept {
    return c >= U'0' && c <= U'9';
}

// How much more plausible, in mean log-probability a letter, the retyped reading must be to be
// taken: more for words that look like names or acronyms, which are often kept in another
// language's text; below the lower bound the word is kept, between the two it follows its
// neighbours.
constexpr float retype_margin = 1.0F;
constexpr float name_margin = 2.0F;
constexpr float keep_margin = 0.3F;
// Past these the letters alone settle a word, whatever its neighbours: "readline" stays in a line
// of retyped words, "[tisd" ("хешів") is retyped in a line of kept ones.
constexpr float sure_retype = 2.5F;
constexpr float sure_name_retype = 3.5F;
constexpr float sure_keep = -0.5F;
// Letters this implausible (mean log-probability a letter) read as no word of the language: a
// Latin word neither dictionary knows that retypes to such letters, and reads no worse as typed,
// is a name in the other language's text ("chvt", "lsmem", "cgroup"), kept whatever its
// neighbours are.
constexpr float implausible = -3.5F;

// Words of fewer letters are one slip from some word of every dictionary, and longer ones are
// no words.
constexpr std::size_t min_slipped_letters = 4;
// From this many letters a word one slip from a word of the other dictionary by keys pressed
// wrong is retyped even when its letters read as a name.
constexpr std::size_t slipped_name_letters = 5;
// And from this many by any slip: few names are that long.
constexpr std::size_t slipped_long_letters = 7;
// Words this long or shorter are one slip from words of every dictionary.
constexpr std::size_t short_slip_letters = 4;
constexpr std::size_t max_slipped_letters = 40;

// A word typed half on each layout is read whole from this many letters.
constexpr std::size_t hybrid_letters = 4;

// Words in capitals up to this many letters are taken for acronyms.
constexpr std::size_t acronym_letters = 4;

// A face of signs: a colon or semicolon with a bracket, ":)", ";-(", "):".
bool is_emoticon(std::u32string_view word) noexcept {
    return word.find_first_of(U":;") != std::u32string_view::npos &&
           word.find_first_of(U"()") != std::u32string_view::npos;
}

// The length of a face at the end of a word that has more before it ("привіт:)", "ok;-))"),
// else 0.
std::size_t emoticon_after(std::u32string_view word) noexcept {
    std::size_t at = word.size();
    while (at > 0 && (word[at - 1] == U')' || word[at - 1] == U'(')) {
        --at;
    }
    if (at == word.size() || at == 0) {
        return 0;
    }
    if (word[at - 1] == U'-' && at > 1) {
        --at;
    }
    if (word[at - 1] != U':' && word[at - 1] != U';') {
        return 0;
    }
    --at;
    return at == 0 ? 0 : word.size() - at;
}

// Characters that may enclose a word without belonging to it.
bool is_enclosing(char32_t c) noexcept {
    return std::u32string_view(U"'\"`([{<«„“”»>}])").find(c) != std::u32string_view::npos;
}

bool is_opening(char32_t c) noexcept {
    return std::u32string_view(U"'\"`([{<«„“").find(c) != std::u32string_view::npos;
}

bool is_closing(char32_t c) noexcept {
    return std::u32string_view(U"'\"`)]}>»“”").find(c) != std::u32string_view::npos;
}

// Whether the letters `letters` (a part of `retyped`) come right after a closing quote or
// bracket, where signs follow ("«-»," is no "«-»б").
bool after_closing(std::u32string_view retyped, std::u32string_view letters) noexcept {
    const auto at = static_cast<std::size_t>(letters.data() - retyped.data());
    return at > 0 && is_closing(retyped[at - 1]);
}

} // namespace

WordJudge::WordJudge(const LayoutPair& pair, std::array<WordFilter, 2> filters,
                     std::array<WordFilter, 2> checks, std::array<LetterModel, 2> models)
    : pair_(pair), filters_(filters), checks_(checks), models_(std::move(models)) {}

std::u32string_view WordJudge::core(Side side, std::u32string_view word) const noexcept {
    while (!word.empty() && !pair_.is_letter(side, word.front())) {
        word.remove_prefix(1);
    }
    while (!word.empty() && !pair_.is_letter(side, word.back())) {
        word.remove_suffix(1);
    }
    return word;
}

// The word itself, or else each of its parts between hyphens, dots and slashes ("сіро-зелений",
// "example.com").
bool WordJudge::known(Side side, std::u32string_view core, bool parts_too) const {
    if (core.empty()) {
        return false;
    }
    if (core.size() == 1) {
        return pair_.language(side).one_letter_words.find(fold(core[0])) != std::u32string::npos;
    }
    std::u32string folded(core);
    std::transform(folded.begin(), folded.end(), folded.begin(), fold);
    const WordFilter& filter = filters_[slot(side)];
    const WordFilter& check = checks_[slot(side)];
    // As hunspell reads case: the way it is written, or any way written with fewer capitals.
    const auto holds = [&](std::u32string_view part, Writing writing) {
        for (unsigned kind = 0; kind <= static_cast<unsigned>(writing); ++kind) {
            const std::uint64_t hash = word_hash(part, kind);
            if (filter.contains(hash) && check.contains(WordFilter::recheck(hash))) {
                return true;
            }
        }
        return false;
    };
    if (holds(folded, writing_of(core))) {
        return true;
    }
    if (!parts_too) {
        return false;
    }
    bool parts = false;
    bool longer = false; // a part of two letters or more: single letters are any abbreviation
    std::size_t start = 0;
    for (std::size_t i = 0; i <= folded.size(); ++i) {
        if (i == folded.size() || folded[i] == U'-' || folded[i] == U'.' || folded[i] == U'/') {
            if (i == start && i != folded.size()) {
                return false;
            }
            if (i == folded.size() && start == 0) {
                return false; // no separator: the whole word was asked already
            }
            if (i > start && !holds(std::u32string_view(folded).substr(start, i - start),
                                    writing_of(core.substr(start, i - start)))) {
                return false;
            }
            parts = true;
            longer = longer || i - start > 1;
            start = i + 1;
        }
    }
    return parts && longer;
}

Slip WordJudge::near_known(Side side, std::u32string_view core, std::size_t min_letters) const {
    if (core.size() < min_letters || core.size() > max_slipped_letters) {
        return Slip::none;
    }
    std::u32string folded(core);
    std::transform(folded.begin(), folded.end(), folded.begin(), fold);
    const Writing writing = writing_of(core);
    const WordFilter& filter = filters_[slot(side)];
    const WordFilter& check = checks_[slot(side)];
    std::u32string candidate;
    const auto holds = [&] {
        if (candidate.size() < 3) {
            return false; // every dictionary holds pairs of letters as abbreviations
        }
        for (unsigned kind = 0; kind <= static_cast<unsigned>(writing); ++kind) {
            const std::uint64_t hash = word_hash(candidate, kind);
            if (filter.contains(hash) && check.contains(WordFilter::recheck(hash))) {
                return true;
            }
        }
        return false;
    };
    const std::size_t n = folded.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (folded[i] != folded[i + 1]) {
            candidate = folded;
            std::swap(candidate[i], candidate[i + 1]);
            if (holds()) {
                return Slip::pressed;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Left out, the second of two same letters gives the same word as the first, but
        // pressed beside it gives another ("nevee" is "never").
        if (i == 0 || folded[i] != folded[i - 1]) {
            // A key typed extra leaves three letters of four, which are a word of any
            // dictionary; a key doubled ("длля") does not.
            const bool doubled = i + 1 < n && folded[i + 1] == folded[i];
            candidate = folded;
            candidate.erase(i, 1);
            if ((n > min_slipped_letters || doubled) && holds()) {
                return doubled ? Slip::doubled : Slip::pressed;
            }
            // A key doubled in three letters leaves a pair a dictionary may hold ("ддо" is
            // "до" with a key doubled); a pair left by a key typed extra could be anything.
            if (doubled && candidate.size() == 2 && known(side, candidate, false)) {
                return Slip::doubled;
            }
        }
        for (const char32_t c : pair_.beside(side, folded[i])) {
            candidate = folded;
            candidate[i] = c;
            if (holds()) {
                return Slip::pressed;
            }
        }
    }
    for (std::size_t i = 0; i <= n; ++i) {
        for (const char32_t c : pair_.language(side).letters) {
            if (!pair_.is_letter(side, c) || (i > 0 && folded[i - 1] == c)) {
                continue; // no letter, or the same word as a letter doubled one place on
            }
            candidate = folded;
            candidate.insert(i, 1, c);
            if (holds()) {
                return Slip::dropped;
            }
        }
    }
    return Slip::none;
}

bool WordJudge::written_so(std::u32string_view word) const {
    for (const Side typed : {Side::first, Side::second}) {
        for (const Side side : {Side::first, Side::second}) {
            const std::u32string text =
                side == typed ? std::u32string(word) : pair_.retype(typed, word);
            const std::u32string_view letters = core(side, text);
            if (letters.size() < 2 || writing_of(letters) != Writing::other) {
                continue;
            }
            std::u32string folded(letters);
            std::transform(folded.begin(), folded.end(), folded.begin(), fold);
            const std::uint64_t hash = word_hash(folded, static_cast<unsigned>(Writing::other));
            if (filters_[slot(side)].contains(hash) &&
                checks_[slot(side)].contains(WordFilter::recheck(hash))) {
                return true;
            }
        }
    }
    return false;
}

// Addresses, paths, options, identifiers and printf formats are written as they are meant in
// any language.
bool WordJudge::never_retyped(Side typed, std::u32string_view word) const {
    std::u32string_view inner = word;
    while (!inner.empty() && is_enclosing(inner.front())) {
        inner.remove_prefix(1);
    }
    while (!inner.empty() && is_enclosing(inner.back())) {
        inner.remove_suffix(1);
    }
    const auto has = [&](std::u32string_view part) {
        return inner.find(part) != std::u32string_view::npos;
    };
    if (has(U"://") || inner.starts_with(U"www.") || inner.starts_with(U"/") ||
        inner.starts_with(U"~/") || inner.starts_with(U"./") || inner.starts_with(U"../")) {
        return true;
    }
    const std::size_t at = inner.find(U'@');
    if (at != std::u32string_view::npos && at > 0 && pair_.is_letter(typed, inner[at - 1]) &&
        inner.find(U'.', at) != std::u32string_view::npos) {
        return true; // an e-mail address
    }
    // A path of longer parts: "usr/share", not the full stops of "n/l/" ("т.д.").
    for (std::size_t slash = inner.find(U'/'); slash != std::u32string_view::npos;
         slash = inner.find(U'/', slash + 1)) {
        const std::size_t next = std::min(inner.find(U'/', slash + 1), inner.size());
        if (next - slash > 3 && slash > 0) {
            return true;
        }
    }
    // Keys pressed together: Ctrl+N, Ctrl-D.
    const std::size_t join = inner.find_first_of(U"+-", 1);
    if (join != std::u32string_view::npos && join + 2 == inner.size() + (inner.back() == U'.') &&
        is_capital(inner[join + 1])) {
        return true;
    }
    if (inner.find(U'+') != std::u32string_view::npos && inner.size() > 2) {
        return true;
    }
    bool lower_before = false;
    std::size_t capitals_before = 0; // capitals just before, from the word's start
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char32_t c = inner[i];
        const bool letter = pair_.is_letter(typed, c);
        // A capital whose key gives a colon or a quote on the other layout ("value:" typed as
        // "мфдгуЖ") is no inner capital.
        const char32_t sign = pair_.retype(typed, c);
        const bool capital = letter && is_capital(c) && sign != U':' && sign != U'"';
        if (c == U'_' || is_digit(c) || (capital && lower_before)) {
            return true; // an identifier: snake_case, x86, PostgreSQL
        }
        // Latin capitals before small letters: DBus, PCIe; but not one capital doubled, a key
        // held a moment long ("AAfqkb" is "ФФайли").
        if (typed == Side::first && letter && !is_capital(c) && capitals_before >= 2 &&
            capitals_before == i && !(capitals_before == 2 && inner[0] == inner[1])) {
            return true;
        }
        capitals_before += capital && capitals_before == i ? 1 : 0;
        if ((c == U'%' || c == U'$') && i + 1 < inner.size() &&
            (pair_.is_letter(typed, inner[i + 1]) || inner[i + 1] == U'{' ||
             is_digit(inner[i + 1]))) {
            return true; // a format or a variable: %Zd, $HOME
        }
        lower_before = letter && !is_capital(c);
    }
    return false;
}

// An identifier typed on the wrong layout: it joins words with "_" or digits, and each run of
// letters it has retyped is a word of the other dictionary and none is one of its own
// ("afqk_cbynfrcbce" is "файл_синтаксису", "fhuevtyn1" is "аргумент1"). Each run has three
// letters as typed at least, as single letters and pairs are words of every dictionary, and is
// no acronym ("ASN1").
bool WordJudge::is_retyped_identifier(Side typed, std::u32string_view word,
                                      std::u32string_view retyped) const {
    if (word.find(U'_') == std::u32string_view::npos &&
        std::none_of(word.begin(), word.end(), is_digit)) {
        return false;
    }
    const Side meant = LayoutPair::other(typed);
    bool any = false;
    for (std::size_t at = 0; at < retyped.size();) {
        if (!pair_.is_letter(meant, retyped[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < retyped.size() && pair_.is_letter(meant, retyped[end])) {
            ++end;
        }
        const std::u32string_view as_typed = word.substr(at, end - at);
        const auto typed_letters = std::count_if(as_typed.begin(), as_typed.end(), [&](char32_t c) {
            return pair_.is_letter(typed, c);
        });
        const bool capitals = std::all_of(as_typed.begin(), as_typed.end(), [&](char32_t c) {
            return !pair_.is_letter(typed, c) || is_capital(c);
        });
        if (typed_letters < 3 || capitals || !known(meant, retyped.substr(at, end - at)) ||
            known(typed, core(typed, as_typed))) {
            return false;
        }
        any = true;
        at = end;
    }
    return any;
}

// Within quotes or brackets, a sign after them aside: «ls», 'q',
bool WordJudge::is_quoted(std::u32string_view word) {
    while (word.size() > 2 &&
           std::u32string_view(U",.:;!?").find(word.back()) != std::u32string_view::npos) {
        word.remove_suffix(1);
    }
    return word.size() > 2 && is_enclosing(word.front()) && is_enclosing(word.back());
}

bool WordJudge::is_dotted(Side typed, std::u32string_view word) const {
    while (!word.empty() && is_enclosing(word.front())) {
        word.remove_prefix(1);
    }
    while (!word.empty() &&
           std::u32string_view(U",?)").find(word.back()) != std::u32string_view::npos) {
        word.remove_suffix(1);
    }
    if (word.size() < 2 || word.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); i += 2) {
        if (!pair_.is_letter(typed, word[i]) || pair_.retype(typed, word[i + 1]) != U'.') {
            return false;
        }
    }
    return true;
}

bool WordJudge::is_option(Side typed, std::u32string_view word) const {
    while (!word.empty() && is_enclosing(word.front())) {
        word.remove_prefix(1);
    }
    return typed == Side::first && word.size() >= 2 && word[0] == U'-' &&
           (word[1] == U'-' || pair_.is_letter(typed, word[1]));
}

bool WordJudge::known_inside(std::u32string_view word, Judgement& judgement) const {
    const Side typed = judgement.typed;
    // Opening quotes and brackets before it, closing ones after it: "fh[bntrnehf[" ends with
    // a letter, not a bracket.
    std::size_t front = 0;
    while (front < word.size() && is_opening(word[front])) {
        ++front;
    }
    std::size_t back = 0;
    while (back < word.size() - front && is_closing(word[word.size() - 1 - back])) {
        ++back;
    }
    if (front == 0 && back == 0) {
        return false;
    }
    const std::u32string inside =
        pair_.retype(typed, word.substr(front, word.size() - front - back));
    // A letter or two between quotes are named as typed ('D', "ls"), whatever they are
    // retyped: a pair of letters is a word of every dictionary.
    const std::u32string_view letters = core(LayoutPair::other(typed), inside);
    const std::size_t fewest = front > 0 && back > 0 ? 3 : 1;
    if (letters.size() < fewest) {
        return false;
    }
    if (!known(LayoutPair::other(typed), letters)) {
        // Or, between signs on both sides, one slip from a word ("[gfhfvthnb]" is
        // "[парамерти]"), long enough to tell, when as typed it is no word nor one slip from
        // one. A sign on one side may be a letter of the word ("pfgbc'" is "записє").
        const std::u32string_view as_typed =
            core(typed, word.substr(front, word.size() - front - back));
        if (front == 0 || back == 0 || letters.size() < slipped_name_letters ||
            near_known(LayoutPair::other(typed), letters) == Slip::none || known(typed, as_typed) ||
            near_known(typed, as_typed) != Slip::none) {
            return false;
        }
    }
    // A lone quote after it is rather the letter its key gives retyped ("ghfw..'" is
    // "працюює", not "працюю'") when the word so is one slip from a word, which a word of four
    // letters or more and a letter past them always is (a key typed extra): no word retyped
    // ends in a quote of its own, the user's quotes being other keys there.
    if (front == 0 && back == 1 && word.back() == U'\'' &&
        near_known(LayoutPair::other(typed),
                   core(LayoutPair::other(typed), pair_.retype(typed, word))) != Slip::none) {
        return false;
    }
    judgement.kept_front = static_cast<std::uint32_t>(front);
    judgement.kept_back = static_cast<std::uint32_t>(back);
    return true;
}

bool WordJudge::hybrid(std::u32string_view word, Judgement& judgement) const {
    const auto side_of = [&](char32_t c) -> std::optional<Side> {
        if (pair_.is_letter(Side::first, c)) {
            return Side::first;
        }
        if (pair_.is_letter(Side::second, c)) {
            return Side::second;
        }
        return std::nullopt;
    };
    // One switch: the letters of one layout, then those of the other. Signs go with the letters
    // before them, and those before the first letter with the first part.
    std::optional<Side> front_side;
    std::size_t cut = 0;
    std::size_t front_letters = 0;
    std::size_t back_letters = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const std::optional<Side> side = side_of(word[i]);
        if (!side) {
            continue;
        }
        if (!front_side) {
            front_side = side;
        }
        if (*side == *front_side) {
            if (back_letters > 0) {
                return false; // switched back: typed so on purpose
            }
            ++front_letters;
        } else {
            cut = back_letters == 0 ? i : cut;
            ++back_letters;
        }
    }
    if (!front_side || front_letters + back_letters < hybrid_letters) {
        return false;
    }
    const Side front = *front_side;
    const Side back = LayoutPair::other(front);
    const std::u32string_view head = word.substr(0, cut);
    const std::u32string_view tail = word.substr(cut);
    // Either part retyped onto the other's layout, each read whole as a word of its dictionary.
    const std::u32string as_back = pair_.retype(front, head) + std::u32string(tail);
    const std::u32string as_front = std::u32string(head) + pair_.retype(back, tail);
    const bool back_word = known(back, core(back, as_back), false);
    const bool front_word = known(front, core(front, as_front), false);
    if (back_word == front_word) {
        return false;
    }
    judgement.typed = back_word ? front : back;
    if (back_word) {
        judgement.kept_back = static_cast<std::uint32_t>(tail.size());
    } else {
        judgement.kept_front = static_cast<std::uint32_t>(head.size());
    }
    judgement.kind = Judgement::Kind::strong;
    judgement.retype = true;
    judgement.known_retyped = true;
    return true;
}

bool WordJudge::mixed_compound(std::u32string_view word, Judgement& judgement) const {
    const Side typed = judgement.typed;
    const Side meant = LayoutPair::other(typed);
    const std::size_t hyphen = word.find(U'-');
    if (hyphen == 0 || hyphen == std::u32string_view::npos || hyphen + 1 == word.size() ||
        word.find(U'-', hyphen + 1) != std::u32string_view::npos) {
        return false;
    }
    const auto capitals = [&](std::u32string_view part) {
        return part.size() >= 2 && std::all_of(part.begin(), part.end(), [&](char32_t c) {
                   return pair_.is_letter(typed, c) && is_capital(c);
               });
    };
    // A part kept: a word of its own dictionary, or Latin capitals (an acronym names things in
    // any language). A part retyped: no word of its own, but one of the other dictionary once
    // retyped, or capitals of the other layout (a Latin acronym typed on it).
    const auto kept = [&](std::u32string_view part) {
        return known(typed, part, false) || (typed == Side::first && capitals(part));
    };
    const auto retyped_part = [&](std::u32string_view part, bool& known_there) {
        if (known(typed, part, false)) {
            return false;
        }
        known_there = known(meant, pair_.retype(typed, part), false);
        return known_there || (typed == Side::second && capitals(part));
    };
    const std::u32string_view front = word.substr(0, hyphen);
    std::u32string_view back = word.substr(hyphen + 1);
    // Letters at its end whose keys are signs on the other layout were typed with the part
    // retyped: "адресю" is "адрес.".
    std::u32string_view signs_after = back;
    while (!back.empty() && !pair_.is_letter(meant, pair_.retype(typed, back.back()))) {
        back.remove_suffix(1);
    }
    signs_after.remove_prefix(back.size());
    bool known_there = false;
    if (kept(back) && retyped_part(front, known_there)) {
        if (signs_after.empty()) {
            judgement.kept_back = static_cast<std::uint32_t>(back.size() + 1);
        } else {
            judgement.kept_begin = static_cast<std::uint32_t>(hyphen);
            judgement.kept_end = static_cast<std::uint32_t>(hyphen + 1 + back.size());
        }
    } else if (signs_after.empty() && kept(front) && retyped_part(back, known_there)) {
        judgement.kept_front = static_cast<std::uint32_t>(front.size() + 1);
    } else {
        return false;
    }
    judgement.known_retyped = known_there;
    return true;
}

Judgement WordJudge::judge(std::u32string_view word) const {
    Judgement judgement = judge_face_aside(word);
    judgement.unread = std::any_of(word.begin(), word.end(), [&](char32_t c) {
        return c >= 0x80 && !pair_.is_letter(Side::first, c) && !pair_.is_letter(Side::second, c);
    });
    return judgement;
}

Judgement WordJudge::judge_face_aside(std::u32string_view word) const {
    Judgement whole = judge_whole(word);
    // A face after a word ("Lzre.:)") is kept as it is, and the word judged without it, unless
    // its signs are the word's last letter retyped ("rfhnhbl;)" is "картридж)").
    if (const std::size_t face = emoticon_after(word); face != 0 && !whole.known_retyped) {
        Judgement judgement = judge_whole(word.substr(0, word.size() - face));
        judgement.kept_back += static_cast<std::uint32_t>(face);
        return judgement;
    }
    return whole;
}

Judgement WordJudge::judge_whole(std::u32string_view word) const {
    Judgement judgement;
    std::array<std::size_t, 2> letters{};
    std::size_t capitals = 0;
    for (const char32_t c : word) {
        for (const Side side : {Side::first, Side::second}) {
            if (pair_.is_letter(side, c)) {
                ++letters[slot(side)];
                capitals += is_capital(c) ? 1 : 0;
            }
        }
    }
    if (letters[0] != 0 && letters[1] != 0) {
        if (!never_retyped(Side::first, word) && hybrid(word, judgement)) {
            return judgement;
        }
        judgement.kind = Judgement::Kind::fixed; // both scripts: typed so on purpose
        return judgement;
    }
    if (letters[0] == 0 && letters[1] == 0) {
        // Keys that are letters only on the second layout ("'" is "є", "][" is "їх") make a
        // short word; other signs and numbers have no letters at all.
        const std::u32string retyped = pair_.retype(Side::first, word);
        const std::u32string_view other = core(Side::second, retyped);
        if (other.empty() || other.size() > 2 || std::any_of(word.begin(), word.end(), is_digit) ||
            is_emoticon(word) || after_closing(retyped, other)) {
            return judgement; // also "12:30", whose ":" is no "ж", and ":)", no "Ж)"
        }
        judgement.kind = Judgement::Kind::short_word;
        judgement.keys_only = true;
        judgement.known_retyped = known(Side::second, other);
        return judgement;
    }
    const Side typed = letters[0] != 0 ? Side::first : Side::second;
    const Side meant = LayoutPair::other(typed);
    judgement.typed = typed;
    judgement.dotted = is_dotted(typed, word);
    // What is protected is what is typed on the first layout (Latin names, options, addresses
    // in the second language's text); the same shapes typed on the second layout are English
    // retyped, and go with their neighbours.
    const bool protected_shape = never_retyped(typed, word);
    const std::u32string retyped = pair_.retype(typed, word);
    if (protected_shape && is_retyped_identifier(typed, word, retyped)) {
        judgement.kind = Judgement::Kind::strong;
        judgement.retype = true;
        return judgement;
    }
    if (protected_shape && typed == Side::first) {
        judgement.kind = Judgement::Kind::fixed;
        return judgement;
    }
    const std::u32string_view as_typed = core(typed, word);
    const std::u32string_view other = core(meant, retyped);
    judgement.known_as_typed = known(typed, as_typed);
    judgement.known_retyped = known(meant, other) || known_inside(word, judgement);
    if (judgement.known_as_typed && judgement.known_retyped && !known(typed, as_typed, false) &&
        known(meant, other, false)) {
        // Known as typed only by its parts, but as a whole once retyped.
        judgement.known_as_typed = false;
    }
    const std::size_t signs_before = static_cast<std::size_t>(as_typed.data() - word.data());
    const std::size_t typed_end = signs_before + as_typed.size();
    const std::size_t retyped_start = static_cast<std::size_t>(other.data() - retyped.data());
    // Whether the reading `text` has a comma or a semicolon from `from` to `to`, where the other
    // reading has letters: no word starts with those.
    const auto comma_first = [](std::u32string_view text, std::size_t from, std::size_t to) {
        return to > from &&
               text.substr(from, to - from).find_first_of(U",;") != std::u32string_view::npos;
    };
    if (judgement.known_retyped && comma_first(retyped, signs_before, retyped_start)) {
        // "буе" is "буде" with a key dropped, not ",et".
        judgement.known_retyped = false;
    }
    const std::size_t letters_end = retyped_start + other.size();
    if (judgement.known_retyped && letters_end < typed_end) {
        // Letters retyped into signs after the word's letters that end no word: an opening
        // bracket, a closing one nothing opened, a sign twice ("міжж" is no "vs;;", "суіх" no
        // "ces[").
        const std::u32string_view after =
            std::u32string_view(retyped).substr(letters_end, typed_end - letters_end);
        const std::u32string_view before = std::u32string_view(retyped).substr(0, retyped_start);
        bool odd = after.find_first_of(U"[{") != std::u32string_view::npos;
        for (std::size_t k = 0; k < after.size() && !odd; ++k) {
            odd = (k > 0 && after[k] == after[k - 1]) ||
                  (after[k] == U']' && before.find(U'[') == std::u32string_view::npos) ||
                  (after[k] == U'}' && before.find(U'{') == std::u32string_view::npos);
        }
        judgement.known_retyped = !odd;
    }
    // A full stop and one or two letters are an extension whatever they read retyped (".c" is
    // no "юс"); longer ones, unless retyped they are a word or one slip from one.
    const bool short_extension = word.size() <= 3 && as_typed.size() + 1 == word.size();
    if (typed == Side::first && word.size() > 1 && word[0] == U'.' &&
        pair_.is_letter(typed, word[1]) &&
        (short_extension ||
         (!judgement.known_retyped && near_known(meant, other, 3) == Slip::none))) {
        judgement.kind = Judgement::Kind::fixed; // a file's extension: ".uue", ".C"
        return judgement;
    }
    if (comma_first(word, retyped_start, signs_before)) {
        // ",etl" is "буде" with two keys swapped, not "etl": as typed it is no word, and one
        // slip from a word retyped it goes with its neighbours.
        judgement.known_as_typed = false;
        if (!judgement.known_retyped && near_known(meant, other, 3) != Slip::none) {
            judgement.kind = Judgement::Kind::weak;
            judgement.retype = true;
            judgement.near_retyped = true;
            return judgement;
        }
    }
    const std::size_t retyped_end =
        static_cast<std::size_t>(other.data() - retyped.data()) + other.size();
    if (judgement.known_as_typed && judgement.known_retyped && retyped_end > typed_end &&
        as_typed.size() <= 2 &&
        std::u32string_view(U".,;:?!").find(word[typed_end]) == std::u32string_view::npos) {
        // Ends with a key that is a letter on the other layout only, and reads as a word of it
        // then: "dc`" is "всё"; the pair of letters left as typed tells less.
        judgement.known_as_typed = false;
    }
    if (judgement.known_as_typed && judgement.known_retyped &&
        static_cast<std::size_t>(other.data() - retyped.data()) < signs_before &&
        (as_typed.size() <= 2 ||
         std::u32string_view(U",.;").find(word[signs_before - 1]) != std::u32string_view::npos)) {
        // A word that starts with a key that is a letter on the other layout only, and reads
        // as a word of it then: "[ks," is "хліб" and ",elm" is "будь". What is left as typed
        // tells less: a pair of letters is a word of every dictionary, and no word starts
        // with a comma, a full stop or a semicolon ("[STRING]" stays). "ls." may be "ls" at
        // the end of a sentence: only the start counts.
        judgement.known_as_typed = false;
    }
    // A quote key that is a letter on the other layout may start or end the word itself
    // ("'nb[" is "этих" on ru): the letters retyped count too.
    if (typed == Side::first && is_quoted(word) &&
        !(judgement.known_retyped && !judgement.known_as_typed &&
          std::max(as_typed.size(), other.size()) > 2)) {
        judgement.kind = Judgement::Kind::fixed; // «ls», 'q', <m>: named as typed
        return judgement;
    }
    if (is_option(typed, word) && (!judgement.known_retyped || as_typed.size() <= 2)) {
        judgement.kind = Judgement::Kind::fixed; // --delete, -f, -mno-virt; not -Ghbdsn
        return judgement;
    }
    if (!judgement.known_as_typed && !judgement.known_retyped && mixed_compound(word, judgement)) {
        judgement.kind = judgement.known_retyped ? Judgement::Kind::strong : Judgement::Kind::weak;
        judgement.retype = true;
        return judgement;
    }
    if (judgement.dotted) {
        // Its single letters are abbreviations in every dictionary: the neighbours tell.
        judgement.kind = Judgement::Kind::short_word;
        judgement.known_as_typed = false;
        return judgement;
    }
    if (other.empty() && !judgement.known_as_typed) {
        // No letter once retyped, and no word as typed: signs typed on the other layout
        // ("ююю" is "..."), which go with their neighbours.
        judgement.kind = Judgement::Kind::unsure;
        return judgement;
    }
    // A colon or a quote at the end is punctuation ("J:"), whatever its key is.
    std::u32string_view keys = word;
    while (!keys.empty() && (keys.back() == U':' || keys.back() == U'"')) {
        keys.remove_suffix(1);
    }
    judgement.capital_keys = std::any_of(keys.begin(), keys.end(), [&](char32_t c) {
        const char32_t key = pair_.retype(typed, c);
        return !pair_.is_letter(typed, c) && pair_.is_letter(meant, key) && is_capital(key);
    });
    const std::size_t length = std::max(as_typed.size(), other.size());
    const bool all_capitals = capitals == letters[slot(typed)] && capitals >= 2;
    judgement.has_capital = capitals > 0;
    const bool name_like = capitals > 0;
    const float retyped_score = other.empty() ? -100.0F : models_[slot(meant)].score(other);
    const float gain = retyped_score - models_[slot(typed)].score(as_typed);
    judgement.reads_retyped = gain > 0;
    judgement.retyped_score = other.empty() ? 0 : retyped_score;
    if (protected_shape || (all_capitals && letters[slot(typed)] <= acronym_letters)) {
        // An acronym or an identifier. Latin acronyms name things in any language (TLS, CSV)
        // and stay unless the other dictionary has them retyped; others stay when they read
        // better as typed, else go with their neighbours.
        const bool latin_acronym = typed == Side::first && !judgement.known_retyped;
        judgement.acronym = latin_acronym && !judgement.known_as_typed && !protected_shape;
        const bool pair_unknown = typed == Side::first && as_typed.size() == 2 &&
                                  !judgement.known_as_typed && !judgement.known_retyped;
        judgement.kind = (gain < 0 || latin_acronym) && !protected_shape && !pair_unknown
                             ? Judgement::Kind::fixed
                             : Judgement::Kind::unsure;
        return judgement;
    }
    if (length <= 2) {
        if (as_typed.size() == 2 && other.size() == 2 && !judgement.known_retyped) {
            const std::u32string swapped{other[1], other[0]};
            judgement.swapped_retyped = !judgement.known_as_typed && known(meant, swapped, false);
            // Or, as no word as typed, a key dropped from a word retyped ("lk" is "дл", "для"
            // with a key dropped).
            judgement.near_retyped = !judgement.known_as_typed && !judgement.swapped_retyped &&
                                     near_known(meant, other, 2) != Slip::none;
        }
        judgement.kind = Judgement::Kind::short_word;
        return judgement;
    }
    if (judgement.known_as_typed != judgement.known_retyped) {
        judgement.kind = Judgement::Kind::strong;
        judgement.retype = judgement.known_retyped;
        // Three letters are a dictionary's word one way and one key pressed wrong from a word
        // the other way ("rhe" is "кру", and "the" slipped): the dictionary tells, unless the
        // words on both sides say otherwise. A Latin word of three letters known as typed is a
        // name or a command as often ("tar" is "ефк", one slip from a word), and stays so.
        // Likewise three Latin letters before a full stop that retyped is a letter ("dsh." is
        // "вірю", and "dash" slipped).
        const bool full_stop = typed == Side::first && as_typed.size() == 3 && length == 4 &&
                               word.substr(signs_before + 3) == U".";
        if ((length <= 3 || full_stop) && !other.empty() &&
            (judgement.known_retyped || typed == Side::second)) {
            const Slip slip = judgement.known_retyped ? near_known(typed, as_typed, 3)
                                                      : near_known(meant, other, 3);
            // A key doubled counts too ("ізз" is "spp", and "із" doubled), and typed on the
            // Latin layout a key dropped ("fle" is "аду" in Russian, and "file" with a key
            // dropped).
            if (slip == Slip::pressed || slip == Slip::doubled ||
                (typed == Side::first && slip != Slip::none)) {
                judgement.kind = Judgement::Kind::weak;
                judgement.either_slip = true;
            }
        }
        // Known retyped only once a key that is no letter there is left out ("бдуе" is ",let"),
        // and a key pressed wrong from a word as typed ("буде"): the words on both sides tell.
        if (judgement.known_retyped && other.size() < as_typed.size() &&
            near_known(typed, as_typed) == Slip::pressed) {
            judgement.kind = Judgement::Kind::weak;
            judgement.either_slip = true;
        }
        return judgement;
    }
    // Known both ways or neither: the letters tell.
    // Signs inside it that are letters on the other layout ("r'i" is "кэш") make no name; but a
    // full stop does, as in a file's name ("fsck.fat").
    const bool letters_inside = std::any_of(as_typed.begin(), as_typed.end(), [&](char32_t c) {
        return !pair_.is_letter(typed, c) && pair_.is_letter(meant, pair_.retype(typed, c)) &&
               c != U'.';
    });
    const bool latin_name = typed == Side::first && !judgement.known_retyped && !letters_inside &&
                            gain < keep_margin && retyped_score < implausible;
    // Neither dictionary knows it: one slip from a word of one of them and not of the other, it
    // was meant there, slip and all ("якщщо" stays, "ghkcnsh" is "прлстір"), unless its letters
    // say clearly otherwise: a slip leaves most of them as they were, and a large dictionary has
    // some word one slip from many a name.
    // Both readings are long enough to be asked: a slip of three letters is anything.
    // Retyped, a word that starts with a comma key is no word nor a slip of one ("ббуфер" is
    // "буфер" with a key doubled, no ",,eath"): its letters as typed are asked alone.
    const bool comma_retyped = comma_first(retyped, signs_before, retyped_start);
    const std::size_t asked_letters =
        comma_retyped ? as_typed.size() : std::min(as_typed.size(), other.size());
    if (!judgement.known_as_typed && !judgement.known_retyped &&
        asked_letters >= min_slipped_letters) {
        // Keys that are letters only the other way ("[,thsuf'" is "хберігає") leave part of a
        // word as typed, which tells less; but not the signs that end a sentence or a clause
        // ("tere." is "tree" slipped, not "еукую").
        const std::u32string_view tail = word.substr(typed_end);
        const bool sentence_signs = !tail.empty() && retyped_start <= signs_before &&
                                    tail.find_first_not_of(U".,;:") == std::u32string_view::npos;
        const Slip as_typed_slip = as_typed.size() >= other.size() || sentence_signs
                                       ? near_known(typed, as_typed)
                                       : Slip::none;
        const Slip retyped_slip =
            other.empty() || comma_retyped ? Slip::none : near_known(meant, other);
        judgement.near_as_typed = as_typed_slip != Slip::none;
        judgement.near_retyped = retyped_slip != Slip::none;
        // A key dropped may have been any key: a word one such slip from a word of a large
        // dictionary may as well be a name ("chvt").
        const bool slipped_retyped =
            judgement.near_retyped && !judgement.near_as_typed &&
            (!latin_name || length >= slipped_long_letters ||
             (retyped_slip != Slip::dropped && length >= slipped_name_letters) ||
             retyped_slip == Slip::doubled);
        const bool slipped_typed =
            judgement.near_as_typed && !judgement.near_retyped && gain < sure_retype;
        judgement.slipped_long = slipped_typed && as_typed.size() >= slipped_long_letters &&
                                 std::all_of(as_typed.begin(), as_typed.end(),
                                             [&](char32_t c) { return pair_.is_letter(typed, c); });
        if (slipped_retyped || slipped_typed) {
            // A capitalised name ("Utils") is settled by its neighbours: a name beside a name
            // stays ("XZ Utils").
            judgement.kind = slipped_retyped && latin_name && name_like ? Judgement::Kind::weak
                                                                        : Judgement::Kind::strong;
            judgement.retype = slipped_retyped;
            judgement.slipped_name = slipped_retyped && typed == Side::first &&
                                     gain < keep_margin && retyped_score < implausible;
            return judgement;
        }
        // Letters that read as a name, one slip from a word retyped and from none as typed
        // ("Zorj" is "Ящко"), go with the settled words around them: retyped among garbled
        // words, kept among words typed right or on their own ("chvt").
        if (judgement.near_retyped && !judgement.near_as_typed) {
            judgement.kind = Judgement::Kind::weak;
            judgement.retype = false;
            return judgement;
        }
    }
    // Three letters that read as no name of the Latin layout's by their letters, but retyped are
    // a word with keys pressed wrong ("lzk" is "дял", a slip of "для"), are no name to keep
    // whatever the words around say: those tell.
    if (latin_name && !judgement.known_as_typed && !judgement.known_retyped &&
        as_typed.size() == 3 && other.size() == 3 && near_known(meant, other, 3) == Slip::pressed &&
        near_known(typed, as_typed, 3) == Slip::none) {
        judgement.kind = Judgement::Kind::weak;
        judgement.retype = true;
        return judgement;
    }
    // A word of both dictionaries ("ult" is "где", "bp-pf" is "из-за") is not settled by its
    // letters alone, whose plausibility tells little between two real words: its neighbours
    // tell when they agree.
    const bool both = judgement.known_as_typed && judgement.known_retyped;
    // A word of three or four letters that neither dictionary knows is often one slip from
    // words of both ("o,j" is "щбо", "що" slipped), so its letters alone settle little: it goes
    // with its neighbours when they agree. A Latin name of three letters is such a word only
    // when, retyped, it is a word with a slip and, as typed, none ("elt" is "уде"); a Cyrillic
    // word only when it is one slip from a word as typed, for Latin names of three or four
    // letters ("uid", "sed") are one slip from many an English word.
    bool short_slip = false;
    Slip typed_slip = Slip::none;
    Slip retyped_slip = Slip::none;
    if (!judgement.known_as_typed && !judgement.known_retyped && length <= short_slip_letters &&
        !other.empty()) {
        // Keys that are letters only one way leave fewer letters the other way, which tell
        // less ("юути" is ".enb", "[ks," is "хліб").
        typed_slip = as_typed.size() < other.size() ? Slip::none : near_known(typed, as_typed, 3);
        retyped_slip = other.size() < as_typed.size() ? Slip::none : near_known(meant, other, 3);
        if (latin_name) {
            // Or a key doubled from a word retyped, whatever it is as typed ("ppf" is "зза").
            short_slip = as_typed.size() == 3 && retyped_slip != Slip::none &&
                         (typed_slip == Slip::none || retyped_slip == Slip::doubled);
        } else {
            short_slip =
                typed_slip != Slip::none || (retyped_slip != Slip::none && typed == Side::first);
        }
    }
    // One slip from a word one way and from none the other ("щщо", "ooj" retyped): that way,
    // where its neighbours disagree, as at the border of a garbled stretch.
    if (short_slip && (typed_slip == Slip::none) != (retyped_slip == Slip::none)) {
        judgement.kind = Judgement::Kind::weak;
        judgement.retype = retyped_slip != Slip::none;
        return judgement;
    }
    // One slip from a word either way ("kbitt" is "лишее", and "bitt" with a key extra): the
    // letters may look like a name's, the neighbours tell.
    const bool near_both = judgement.near_as_typed && judgement.near_retyped;
    if (!both && !short_slip && !near_both &&
        (gain > (name_like ? sure_name_retype : sure_retype) || gain < sure_keep || latin_name)) {
        judgement.kind = Judgement::Kind::strong;
        judgement.retype = gain > 0 && !latin_name;
    } else if (gain > (name_like ? name_margin : retype_margin)) {
        judgement.kind = Judgement::Kind::weak;
        judgement.retype = true;
    } else if (gain < keep_margin) {
        judgement.kind = Judgement::Kind::weak;
        judgement.retype = false;
    } else {
        judgement.kind = Judgement::Kind::unsure;
    }
    return judgement;
}

} // namespace nimbra::repair
