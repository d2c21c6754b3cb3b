/*
 * Works out what replaces a text typed in the wrong layout, and the names, lists and key counts
 * that the clipboard and typing tools need. convert() and repair_before_cursor() take the layouts
 * from layouts_of() and the word repair from repair_words(), which uses the repairer opened by
 * prepare_repair() or else opens one for that call. The layouts, the repairer and the build notice
 * are function statics shared between calls: the notice has to be set before prepare_repair(), and
 * read_layouts_again() drops both layouts and repairer. The helpers for lists, types and keys keep
 * no state.
 */
#include "press/text.h"

#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "keyboard/system_layouts.h"
#include "repair/line_fix.h"
#include "repair/repairer.h"
#include "repair/whole_text.h"
#include "report/report.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace nimbra::press {

namespace {

std::function<void()>& dictionary_build_notice() {
    static std::function<void()> notice;
    return notice;
}

std::optional<repair::KeyboardLayouts>& read_layouts() {
    static std::optional<repair::KeyboardLayouts> layouts;
    return layouts;
}

// The layouts of `options`, read once (from the X server's keymap when it names none).
const repair::KeyboardLayouts& layouts_of(const Options& options) {
    // The value of options.layouts that the cached layouts were read for; a different one makes
    // them be read again. It is set after layouts_for() returns, so when that throws, the next
    // call with the same options tries again.
    static std::string asked;
    std::optional<repair::KeyboardLayouts>& layouts = read_layouts();
    if (!layouts || asked != options.layouts) {
        layouts = keyboard::layouts_for(options.layouts);
        asked = options.layouts;
    }
    return *layouts;
}

// The repair opened by prepare_repair(); nullopt until then, and when the dictionaries are
// missing.
std::optional<repair::Repairer>& prepared() {
    static std::optional<repair::Repairer> repairer;
    return repairer;
}

// Only the words typed in the wrong layout; the text itself when none is, or when the
// dictionaries are missing (which is said on standard error).
std::string repair_words(const repair::KeyboardLayouts& layouts, std::string_view text) {
    try {
        // An opened repairer is used as it is, and `layouts` then plays no part: it keeps the
        // layouts it was opened with.
        if (const auto& opened = prepared()) {
            return opened->repair(text);
        }
        return repair::Repairer::open(layouts).repair(text);
    } catch (const repair::DictionaryMissing& e) {
        // Handing the text back unchanged is what sends convert() on to retype_whole().
        report::say(std::string(e.what()) + "; the whole text was converted");
        return std::string(text);
    }
}

} // namespace

void set_dictionary_build_notice(std::function<void()> notice) {
    dictionary_build_notice() = std::move(notice);
}

const repair::KeyboardLayouts& keyboard_layouts(const Options& options) {
    return layouts_of(options);
}

// Until prepare_repair() is called again, repair_words() and turns_case() open a repairer for each
// call. References got from keyboard_layouts() before this must not be used after it.
void read_layouts_again() {
    prepared().reset(); // it may refer to them
    read_layouts().reset();
}

void prepare_repair(const Options& options) {
    try {
        // The notice is read at this moment, so one set later is not used for this opening. When
        // open() throws, the assignment does not happen and prepared() stays as it was.
        prepared() = repair::Repairer::open(repair::Repairer::default_places(), layouts_of(options),
                                            dictionary_build_notice());
    } catch (const repair::DictionaryMissing&) {
        // convert() says so when it comes to the repair
    }
}

// Explaining smileys returns before the layouts are touched, so it works without a readable
// keymap. Otherwise the word repair goes first, and its result counts only if it differs from
// `text`.
std::string convert(const Options& options, std::string_view text) {
    if (options.command == Command::explain) {
        return sorvandine_text_convertor::convert_utf8(text, options.lang, "default");
    }
    const repair::KeyboardLayouts& layouts = layouts_of(options);
    if (!options.whole) {
        // The shortcut was pressed, so a text with letters changes: when no single word
        // needs repair, the whole text is converted.
        if (std::string repaired = repair_words(layouts, text); repaired != text) {
            return repaired;
        }
    }
    return repair::retype_whole(layouts, text);
}

// Looks at the text line by line, as one line typed with Caps Lock is enough. Explaining and whole
// conversion do not go through the word repair, so they answer false at once.
bool turns_case(const Options& options, std::string_view text) {
    if (options.command != Command::layout || options.whole) {
        return false;
    }
    try {
        const std::optional<repair::Repairer>& opened = prepared();
        const repair::Repairer repairer =
            opened ? *opened : repair::Repairer::open(layouts_of(options));
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (repairer.caps_locked(text.substr(start, end - start))) {
                return true;
            }
            start = end + 1;
        }
    } catch (const repair::DictionaryMissing&) {
        // convert() said so
    }
    return false;
}

namespace {

std::string convert_whole(const Options& options, std::string_view text) {
    return repair::retype_whole(layouts_of(options), text);
}

} // namespace

// Three ways lead to a replacement: explaining, whole conversion, and the word repair. The first
// two cut the line at the last word or at 0, depending on the scope; in the third, fix_line_end()
// decides where the replacement begins.
std::optional<Replacement> repair_before_cursor(const Options& options, std::string_view line) {
    const std::size_t word = repair::last_word_begin(line);
    const auto changed = [&](std::size_t begin, std::string text) -> std::optional<Replacement> {
        // Equal text gives nullopt, so the caller does not replace something with itself.
        if (text == line.substr(begin)) {
            return std::nullopt;
        }
        return Replacement{begin, std::move(text)};
    };
    if (options.command == Command::explain) {
        const std::size_t begin = options.scope == Scope::word ? word : 0;
        return changed(begin, sorvandine_text_convertor::convert_utf8(line.substr(begin),
                                                                      options.lang, "default"));
    }
    if (options.whole) {
        const std::size_t begin = options.scope == Scope::word ? word : 0;
        return changed(begin, convert_whole(options, line.substr(begin)));
    }
    // The whole line is repaired even for Scope::word; the last argument tells fix_line_end() to
    // keep to the last word.
    std::optional<repair::LineFix> fixed =
        repair::fix_line_end(layouts_of(options), line, repair_words(layouts_of(options), line),
                             options.scope == Scope::word);
    if (!fixed) {
        return std::nullopt;
    }
    return Replacement{fixed->begin, std::move(fixed->text)};
}

// The result is a view into the argument and lives no longer than its text. "ab\ncd" gives "cd",
// and a text ending in a newline gives an empty line.
std::string_view last_line(std::string_view before_cursor) {
    const std::size_t newline = before_cursor.rfind('\n');
    return newline == std::string_view::npos ? before_cursor : before_cursor.substr(newline + 1);
}

namespace {

// Code points that join the character before them rather than start one of their own.
bool joins_previous(char32_t c) {
    // Among these are combining accents (U+0300 to U+036F), variation selectors (U+FE00 to
    // U+FE0F), the zero width joiner U+200D and the skin tones U+1F3FB to U+1F3FF.
    return (c >= 0x300 && c <= 0x36f) || (c >= 0x483 && c <= 0x489) ||
           (c >= 0x1ab0 && c <= 0x1aff) || (c >= 0x1dc0 && c <= 0x1dff) ||
           (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe00 && c <= 0xfe0f) ||
           (c >= 0xfe20 && c <= 0xfe2f) || c == 0x200d || (c >= 0x1f3fb && c <= 0x1f3ff) ||
           (c >= 0xe0020 && c <= 0xe007f) || (c >= 0xe0100 && c <= 0xe01ef);
}

bool regional_indicator(char32_t c) {
    return c >= 0x1f1e6 && c <= 0x1f1ff;
}

} // namespace

// Counts the code points that start a character. A man, U+200D and a woman make one step: the
// joiner belongs to the man, and the woman follows a joiner.
std::size_t cursor_steps(std::string_view text) {
    const std::u32string points = utf8::decode(text);
    std::size_t steps = 0;
    bool pending_flag = false; // a regional indicator waiting for its pair
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const bool after_joiner = i > 0 && points[i - 1] == 0x200d;
        const bool crlf = c == '\n' && i > 0 && points[i - 1] == '\r';
        // The second half of a flag adds no step and clears the mark, so four indicators in a row
        // count as two flags, and three as two steps.
        if (regional_indicator(c) && pending_flag) {
            pending_flag = false;
            continue;
        }
        pending_flag = regional_indicator(c);
        // The first code point counts even if it is a combining mark, since `text` holds nothing
        // before it to join.
        if (!(i > 0 && (joins_previous(c) || after_joiner || crlf))) {
            ++steps;
        }
    }
    return steps;
}

std::vector<std::string> split_lines(std::string_view list) {
    std::vector<std::string> lines;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        if (std::string_view line = list.substr(0, end); !line.empty()) {
            if (line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines.emplace_back(line);
        }
        // The last line may have no newline, and then end + 1 would pass the end of the list,
        // which remove_prefix() does not allow.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return lines;
}

namespace {

bool offered(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

std::optional<std::string> text_type(const std::vector<std::string>& types) {
    // UTF-8 text under the names X11 and Wayland programs give it, the most usual first.
    constexpr std::array<std::string_view, 3> utf8_types = {
        "UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8"};
    // The order of this array decides, not the order in which the clipboard lists its types.
    for (const std::string_view type : utf8_types) {
        if (offered(types, type)) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

bool bookkeeping_target(std::string_view target) {
    constexpr std::array<std::string_view, 9> bookkeeping = {
        "TARGETS", "TIMESTAMP", "MULTIPLE",         "SAVE_TARGETS",   "DELETE",
        "INCR",    "ATOM_PAIR", "INSERT_SELECTION", "INSERT_PROPERTY"};
    return std::find(bookkeeping.begin(), bookkeeping.end(), target) != bookkeeping.end();
}

std::optional<std::string> kept_type(const std::vector<std::string>& types) {
    if (std::optional<std::string> text = text_type(types)) {
        return text;
    }
    // A slash marks a MIME type. This search comes before the next one, so TARGETS, STRING,
    // image/png gives image/png although STRING stands earlier.
    const auto mime = std::find_if(types.begin(), types.end(), [](const std::string& type) {
        return type.find('/') != std::string::npos;
    });
    if (mime != types.end()) {
        return *mime;
    }
    // Reached when no type has a slash: TIMESTAMP, STRING gives STRING. A list of bookkeeping
    // targets alone gives nullopt.
    const auto data = std::find_if(types.begin(), types.end(), [](const std::string& type) {
        return !bookkeeping_target(type);
    });
    if (data != types.end()) {
        return *data;
    }
    return std::nullopt;
}

bool terminal_class(std::string_view name) {
    // xterm, GNOME Terminal, Konsole, Xfce Terminal, kitty, Alacritty, foot, urxvt
    constexpr std::array<std::string_view, 12> terminals = {
        "xterm",     "gnome-terminal", "gnome-terminal-server",
        "konsole",   "xfce4-terminal", "kitty",
        "alacritty", "foot",           "footclient",
        "urxvt",     "rxvt",           "urxvt-unicode"};
    // The list is in lower case, so "XTerm" matches "xterm"; the whole name has to match, not a
    // part of it.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(terminals.begin(), terminals.end(), lower) != terminals.end();
}

// RunLock::path() and UndoMemory::for_display() put a display's name into a file name, where a "/"
// would lead into another folder.
std::string file_name_part(std::string_view name) {
    std::string part(name);
    std::replace(part.begin(), part.end(), '/', '_');
    return part;
}

// Splits the keys at "+": the last name is the key, those before it are modifiers. "ctrl+shift+v"
// gives -M ctrl -M shift -k v -m shift -m ctrl.
std::vector<std::string> wtype_arguments(std::string_view keys) {
    std::vector<std::string> names;
    // The body runs at least once, even for empty `keys`, so names.back() below has an element to
    // return.
    for (std::size_t start = 0; start <= keys.size();) {
        const std::size_t end = std::min(keys.find('+', start), keys.size());
        names.emplace_back(keys.substr(start, end - start));
        start = end + 1;
    }
    // Where xdotool and wtype name a modifier differently, wtype gets its own name.
    auto modifier = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "super") {
            return std::string("logo");
        }
        return name == "control" ? std::string("ctrl") : name;
    };
    std::vector<std::string> args;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        args.insert(args.end(), {"-M", modifier(names[i])});
    }
    // The key keeps its case, unlike the modifiers: key names such as "Insert" depend on it.
    args.insert(args.end(), {"-k", names.back()});
    // Releases the modifiers in the reverse order of pressing. The test lowers i before the body,
    // so the first one released is names.size() - 2, just before the key.
    for (std::size_t i = names.size() - 1; i-- > 0;) {
        args.insert(args.end(), {"-m", modifier(names[i])});
    }
    return args;
}

} // namespace nimbra::press
