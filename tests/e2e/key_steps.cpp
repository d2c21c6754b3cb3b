#include "tests/e2e/key_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace nimbra::e2e {

namespace {

// A key's press and release kept apart, as clients read key repeats from the timing.
constexpr auto key_gap = std::chrono::milliseconds(8);

} // namespace

XkbKeymap plain_keymap(xkb_context* context, const char* layout, const char* options) {
    const xkb_rule_names names{"evdev", "pc105", layout, "", options};
    return XkbKeymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::optional<std::pair<xkb_keycode_t, bool>> KeySteps::key_of(xkb_keysym_t wanted) const {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
         code <= xkb_keymap_max_keycode(keymap_); ++code) {
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
            if (count == 1 && syms[0] == wanted) {
                return std::pair(code, level == 1);
            }
        }
    }
    return std::nullopt;
}

void KeySteps::chord(const std::vector<xkb_keycode_t>& codes) {
    for (const xkb_keycode_t code : codes) {
        send_(code, true);
        std::this_thread::sleep_for(key_gap);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        send_(*code, false);
        std::this_thread::sleep_for(key_gap);
    }
}

bool KeySteps::type_text(std::string_view text, const std::function<void()>& before_each) {
    const auto shift = key_of(XKB_KEY_Shift_L);
    for (const char c : text) {
        before_each();
        const auto key = key_of(xkb_utf32_to_keysym(static_cast<unsigned char>(c)));
        if (!key || !shift) {
            std::fprintf(stderr, "%s: no key gives '%c'\n", program_.c_str(), c);
            return false;
        }
        if (key->second) {
            chord({shift->first, key->first});
        } else {
            chord({key->first});
        }
    }
    return true;
}

bool KeySteps::press_chord(std::string_view names) {
    std::vector<xkb_keycode_t> codes;
    while (!names.empty()) {
        const std::size_t plus = std::min(names.find('+'), names.size());
        std::string name(names.substr(0, plus));
        names.remove_prefix(std::min(plus + 1, names.size()));
        if (name == "shift") {
            name = "Shift_L";
        } else if (name == "ctrl") {
            name = "Control_L";
        } else if (name == "alt") {
            name = "Alt_L";
        }
        const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        const auto key = key_of(sym);
        if (sym == XKB_KEY_NoSymbol || !key) {
            std::fprintf(stderr, "%s: no key %s\n", program_.c_str(), name.c_str());
            return false;
        }
        codes.push_back(key->first);
    }
    chord(codes);
    return true;
}

bool KeySteps::type_paced(std::string_view argument, std::string& answer) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto pace = std::chrono::milliseconds(std::atoi(std::string(argument).c_str()));
    auto next = std::chrono::steady_clock::now();
    return type_text(argument.substr(colon + 1), [&] {
        std::this_thread::sleep_until(next);
        next = std::max(next + pace, std::chrono::steady_clock::now());
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        answer +=
            ' ' + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    });
}

bool KeySteps::run(std::string_view step, std::string& answer) {
    const std::size_t colon = step.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view kind = step.substr(0, colon);
    const std::string_view argument = step.substr(colon + 1);
    if (kind == "sleep") {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::atoi(std::string(argument).c_str())));
        return true;
    }
    if (kind == "code") {
        chord({static_cast<xkb_keycode_t>(std::atoi(std::string(argument).c_str()))});
        return true;
    }
    if (kind == "type") {
        return type_text(argument, [] {});
    }
    if (kind == "paced") {
        return type_paced(argument, answer);
    }
    if (kind == "key") {
        return press_chord(argument);
    }
    return false;
}

void KeySteps::serve(std::FILE* in, std::FILE* out) {
    std::string line;
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        std::string answer;
        const bool done = run(line, answer);
        if (!done) {
            std::fprintf(stderr, "%s: cannot do %s\n", program_.c_str(), line.c_str());
        }
        std::fputs(done ? ("done" + answer + "\n").c_str() : "failed\n", out);
        std::fflush(out);
        line.clear();
    }
}

} // namespace nimbra::e2e
