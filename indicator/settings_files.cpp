#include "indicator/settings_files.h"

#include "runtime/atomic_file.h"
#include "runtime/xdg_home.h"
#include "typing/auto_config.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace nimbra::indicator {

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The setting a line of auto.conf names, in lower case; empty for a comment or a blank.
std::string setting_of(std::string_view line) {
    const std::string_view body = trimmed(line.substr(0, line.find('#')));
    const std::size_t equals = body.find('=');
    return equals == std::string_view::npos ? std::string()
                                            : lower(trimmed(body.substr(0, equals)));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    return text;
}

} // namespace

std::string exclude_file_path() {
    const std::optional<std::string> config = runtime::find_xdg_home(runtime::config_home);
    return config ? *config + "/nimbra/auto-exclude" : std::string();
}

bool daemon_starts_with_session() {
    const std::optional<std::string> config = runtime::find_xdg_home(runtime::config_home);
    if (!config) {
        return false; // no folder for settings: no entry either
    }
    const std::string entry = runtime::read_small_file(*config + "/autostart/nimbra-auto.desktop");
    return entry.find("\nHidden=false") != std::string::npos;
}

std::string with_setting(std::string_view text, std::string_view name, std::string_view value) {
    const std::vector<std::string_view> old = lines_of(text);
    const std::string wanted = lower(name);
    std::size_t last = old.size();
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (setting_of(old[i]) == wanted) {
            last = i;
        }
    }
    std::vector<std::string> lines;
    const std::string setting = std::string(name) + '=' + std::string(value);
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (i == last) {
            const std::size_t comment = old[i].find('#');
            lines.push_back(comment == std::string_view::npos
                                ? setting
                                : setting + ' ' + std::string(old[i].substr(comment)));
        } else if (setting_of(old[i]) != wanted) {
            lines.emplace_back(old[i]);
        }
    }
    if (last == old.size()) {
        lines.push_back(setting);
    }
    return joined(lines);
}

std::vector<std::string> excluded_classes(std::string_view text) {
    std::vector<std::string> classes;
    for (const std::string_view line : lines_of(text)) {
        const std::string_view name = trimmed(line);
        if (!name.empty() && name[0] != '#' && name[0] != '!') {
            classes.emplace_back(name);
        }
    }
    return classes;
}

std::string with_excluded(std::string_view text, std::string_view wm_class, bool excluded) {
    std::vector<std::string> lines;
    bool there = false;
    for (const std::string_view line : lines_of(text)) {
        if (trimmed(line) == wm_class) {
            if (!excluded || there) {
                continue;
            }
            there = true;
        }
        lines.emplace_back(line);
    }
    if (excluded && !there) {
        lines.emplace_back(wm_class);
    }
    return joined(lines);
}

namespace {

constexpr std::size_t max_file_bytes = 1 << 20;

template <typename Edit> bool edit_file(const std::string& path, Edit edit) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (path.empty() || (!error && size > max_file_bytes)) {
        return false;
    }
    return runtime::write_atomically(path, edit(runtime::read_small_file(path, max_file_bytes)));
}

} // namespace

bool write_setting(const std::string& path, std::string_view name, std::string_view value) {
    return edit_file(path,
                     [&](const std::string& text) { return with_setting(text, name, value); });
}

bool write_excluded(const std::string& path, std::string_view wm_class, bool excluded) {
    return edit_file(
        path, [&](const std::string& text) { return with_excluded(text, wm_class, excluded); });
}

} // namespace nimbra::indicator
