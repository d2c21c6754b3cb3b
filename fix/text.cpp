#include "text.h"

#include "repairer.h"
#include "report.h"
#include "sorvandine_text_convertor.h"
#include "system_layouts.h"
#include "whole_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace nimbra::fix {

namespace {

// Only the words typed in the wrong layout; the text itself when none is, or when the
// dictionaries are missing (which is said on standard error).
std::string repair_words(const repair::KeyboardLayouts& layouts, std::string_view text) {
    try {
        return repair::Repairer::open(layouts).repair(text);
    } catch (const repair::DictionaryMissing& e) {
        report::say(std::string(e.what()) + "; the whole text was converted");
        return std::string(text);
    }
}

} // namespace

std::string convert(const Options& options, std::string_view text) {
    if (options.command == Command::explain) {
        return sorvandine_text_convertor::convert_utf8(text, options.lang, "default");
    }
    const repair::KeyboardLayouts layouts = keyboard::layouts_for(options.layouts);
    if (!options.whole) {
        // The shortcut was pressed, so a text with letters changes: when no single word
        // needs repair, the whole text is converted.
        if (std::string repaired = repair_words(layouts, text); repaired != text) {
            return repaired;
        }
    }
    return repair::retype_whole(layouts, text);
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
    for (const std::string_view type : utf8_types) {
        if (offered(types, type)) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

bool bookkeeping_target(std::string_view target) {
    constexpr std::array<std::string_view, 9> bookkeeping = {
        "TARGETS", "TIMESTAMP",    "MULTIPLE",       "SAVE_TARGETS",   "DELETE",
        "INCR",    "ATOM_PAIR",    "INSERT_SELECTION", "INSERT_PROPERTY"};
    return std::find(bookkeeping.begin(), bookkeeping.end(), target) != bookkeeping.end();
}

std::optional<std::string> kept_type(const std::vector<std::string>& types) {
    if (std::optional<std::string> text = text_type(types)) {
        return text;
    }
    const auto mime = std::find_if(types.begin(), types.end(), [](const std::string& type) {
        return type.find('/') != std::string::npos;
    });
    if (mime != types.end()) {
        return *mime;
    }
    const auto data = std::find_if(types.begin(), types.end(),
                                   [](const std::string& type) { return !bookkeeping_target(type); });
    if (data != types.end()) {
        return *data;
    }
    return std::nullopt;
}

bool terminal_class(std::string_view name) {
    // xterm, GNOME Terminal, Konsole, Xfce Terminal, kitty, Alacritty, foot, urxvt
    constexpr std::array<std::string_view, 12> terminals = {
        "xterm",   "gnome-terminal", "gnome-terminal-server", "konsole", "xfce4-terminal", "kitty",
        "alacritty", "foot",         "footclient",            "urxvt",   "rxvt",           "urxvt-unicode"};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(terminals.begin(), terminals.end(), lower) != terminals.end();
}

std::string file_name_part(std::string_view name) {
    std::string part(name);
    std::replace(part.begin(), part.end(), '/', '_');
    return part;
}

std::vector<std::string> wtype_arguments(std::string_view keys) {
    std::vector<std::string> names;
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
    args.insert(args.end(), {"-k", names.back()});
    for (std::size_t i = names.size() - 1; i-- > 0;) {
        args.insert(args.end(), {"-m", modifier(names[i])});
    }
    return args;
}

} // namespace nimbra::fix
