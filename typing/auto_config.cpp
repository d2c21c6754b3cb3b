#include "typing/auto_config.h"

#include "runtime/xdg_home.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

namespace nimbra::typing {

namespace {

// A settings file is a few lines: anything longer than this is not one.
constexpr std::streamsize max_file_bytes = 64 * 1024;

constexpr std::array<std::pair<std::string_view, Hotkey::Modifier>, 7> modifier_names{{
    {"shift", Hotkey::shift},
    {"ctrl", Hotkey::control},
    {"control", Hotkey::control},
    {"alt", Hotkey::alt},
    {"super", Hotkey::super},
    {"win", Hotkey::super},
    {"mod4", Hotkey::super},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<Hotkey::Modifier> modifier_named(std::string_view name) {
    const std::string key = lower(name);
    for (const auto& [text, modifier] : modifier_names) {
        if (key == text) {
            return modifier;
        }
    }
    return std::nullopt;
}

} // namespace

std::string Hotkey::name() const {
    if (none()) {
        return "none";
    }
    std::string out;
    for (const auto& [modifier, text] : std::array<std::pair<Modifier, std::string_view>, 4>{
             {{control, "Ctrl"}, {alt, "Alt"}, {super, "Super"}, {shift, "Shift"}}}) {
        if ((modifiers & modifier) != 0) {
            out.append(text).append("+");
        }
    }
    return out + keysym;
}

std::optional<Hotkey> parse_hotkey(std::string_view text) {
    text = trimmed(text);
    if (lower(text) == "none") {
        return Hotkey{};
    }
    Hotkey key;
    for (;;) {
        const std::size_t plus = text.find('+');
        // A lone "+" at the end is the key of that sign ("Ctrl++" is not taken: name it "plus").
        if (plus == std::string_view::npos) {
            break;
        }
        const std::optional<Hotkey::Modifier> modifier =
            modifier_named(trimmed(text.substr(0, plus)));
        if (!modifier) {
            return std::nullopt;
        }
        key.modifiers |= *modifier;
        text.remove_prefix(plus + 1);
    }
    text = trimmed(text);
    if (text.empty() || modifier_named(text)) {
        return std::nullopt;
    }
    key.keysym = std::string(text);
    // X's keysym names start with a capital when they are a word ("Pause", "BackSpace", "F12");
    // a single letter stays as written, as its case names another keysym.
    if (key.keysym.size() > 1) {
        key.keysym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key.keysym[0])));
    }
    return key;
}

std::string AutoConfig::default_path() {
    if (const std::optional<std::string> config = runtime::find_xdg_home(runtime::config_home)) {
        return *config + "/nimbra/auto.conf";
    }
    return {};
}

AutoConfig AutoConfig::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        return AutoConfig{};
    }
    std::string text(static_cast<std::size_t>(max_file_bytes), '\0');
    in.read(text.data(), max_file_bytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    AutoConfig config = parse(text);
    if (in.gcount() == max_file_bytes && in.peek() != std::char_traits<char>::eof()) {
        config.problems.push_back(path + ": only its first 64 KiB are read");
    }
    return config;
}

AutoConfig AutoConfig::parse(std::string_view text) {
    AutoConfig config;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++number;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string name = equals == std::string_view::npos
                                     ? std::string()
                                     : lower(trimmed(line.substr(0, equals)));
        Hotkey* target = name == "repair-key"  ? &config.repair_key
                         : name == "pause-key" ? &config.pause_key
                                               : nullptr;
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view{}
                                           : trimmed(line.substr(equals + 1));
        if (name == "notifications" && (value == "on" || value == "off")) {
            config.notifications = value == "on";
            continue;
        }
        if (name == "layouts") {
            config.layouts = std::string(value);
            continue;
        }
        if (target == nullptr) {
            config.problems.push_back(where + "not a setting: " + std::string(line));
            continue;
        }
        const std::optional<Hotkey> key = parse_hotkey(line.substr(equals + 1));
        if (!key) {
            config.problems.push_back(
                where + "not a key: " + std::string(trimmed(line.substr(equals + 1))));
            continue;
        }
        *target = *key;
    }
    return config;
}

} // namespace nimbra::typing
