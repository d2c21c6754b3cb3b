// Types text into the focused window as physical keys, through XTEST, at a typist's pace: each
// character becomes the key (and Shift) that gives it on the layout the typist means, whatever
// group the keyboard is locked to, as a user who does not look at the screen types. The keys come
// from the X server's keymap (keyboard::keys_of_x_server), never from a table of our own.
//
// Commands on standard input, one a line; each is answered with one line on standard output:
//   lock G          locks the keyboard to group G                       -> ok
//   toggle          locks the group after the current one (the user's layout switch) -> ok
//   chars L         the characters that layout L's keys give            -> chars TEXT
//   type L TEXT     types TEXT with layout L's keys                     -> typed NS...
//   return          presses Return                                      -> typed NS
//   map L G TEXT    what TEXT's keys on layout L give on group G, typing nothing -> text TEXT
//   keys L TEXT     the keys that type TEXT with layout L's keys, typing nothing -> keys K...
//   keys return     the key of Return, typing nothing                    -> keys K
// K is a keycode, then ":1" with Shift, else ":0": for a typist that sends the keys another way
// (a Wayland compositor's remote desktop), with the X server here for its keymap only.
// NS are the CLOCK_MONOTONIC nanoseconds at which each key was sent, one for each character.
// A character layout L has no key for is an error: error TEXT.
//
// Usage: auto_typer [--delay MS]   (the time from one key to the next, 80 ms by default)

#include "conversion/utf8.h"
#include "keyboard/xkb_keys.h"
#include "x11/display.h"
#include "x11/key_sender.h"
#include "x11/keyboard_group.h"

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace nimbra;
using nimbra::x11::Display;
using nimbra::x11::KeyboardGroup;
using nimbra::x11::KeySender;

struct Key {
    xcb_keycode_t code;
    bool shift;
};

std::uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// For each layout, the key of each character it gives: the unshifted place first.
std::vector<std::map<char32_t, Key>> keys_by_character(const repair::KeyboardLayouts& layouts) {
    std::vector<std::map<char32_t, Key>> tables(layouts.names.size());
    for (std::size_t layout = 0; layout < tables.size(); ++layout) {
        const std::size_t keys = layouts.keys[layout].size() / 2;
        for (std::size_t level = 0; level < 2; ++level) {
            for (std::size_t code = 8; code < keys && code < 256; ++code) {
                // Printable characters only: Return, Tab and the like are keys of their own.
                if (const char32_t c = layouts.at(layout, code, level); c >= 0x20 && c != 0x7f) {
                    tables[layout].try_emplace(c,
                                               Key{static_cast<xcb_keycode_t>(code), level == 1});
                }
            }
        }
    }
    return tables;
}

class Typist {
public:
    Typist(Display& display, std::chrono::milliseconds delay)
        : display_(display), sender_(display), group_(display), delay_(delay),
          layouts_(keyboard::keys_of_x_server()) {
        if (!layouts_) {
            throw std::runtime_error("cannot read the X server's keymap and its layout names");
        }
        tables_ = keys_by_character(*layouts_);
        const auto special = sender_.keycodes({0xffe1, 0x20, 0xff0d}); // Shift_L, space, Return
        shift_ = special[0];
        tables_for_space(special[1]);
        return_ = special[2];
        next_ = std::chrono::steady_clock::now();
    }

    std::string run(const std::string& line) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "lock" || command == "toggle") {
            int group = 0;
            if (command == "lock") {
                in >> group;
            } else {
                group = (current_group() + 1) % static_cast<int>(tables_.size());
            }
            return group_.lock(group) ? "ok" : "error the server did not lock the group";
        }
        std::size_t layout = 0;
        if (command == "chars" && in >> layout && layout < tables_.size()) {
            std::u32string all;
            for (const auto& [c, key] : tables_[layout]) {
                all += c;
            }
            return "chars " + utf8::encode(all);
        }
        if (command == "return") {
            return "typed " + std::to_string(press({return_, false}));
        }
        if (command == "type" && in >> layout && layout < tables_.size()) {
            return type(layout, utf8::decode(rest_of(in)));
        }
        if (command == "keys") {
            return keys(in);
        }
        std::size_t group = 0;
        if (command == "map" && in >> layout >> group && layout < tables_.size() &&
            group < tables_.size()) {
            return map(layout, group, utf8::decode(rest_of(in)));
        }
        return "error unknown command: " + line;
    }

private:
    void tables_for_space(xcb_keycode_t space) {
        space_ = space;
        for (auto& table : tables_) {
            table.try_emplace(U' ', Key{space, false});
        }
    }

    static std::string rest_of(std::istringstream& in) {
        in.get();
        std::string text;
        std::getline(in, text);
        return text;
    }

    std::optional<std::vector<Key>> keys_of(std::size_t layout, const std::u32string& text,
                                            std::string& error) const {
        std::vector<Key> keys;
        for (const char32_t c : text) {
            const auto found = tables_[layout].find(c);
            if (found == tables_[layout].end()) {
                error = "error no key for " + utf8::encode(std::u32string(1, c));
                return std::nullopt;
            }
            keys.push_back(found->second);
        }
        return keys;
    }

    std::string map(std::size_t layout, std::size_t group, const std::u32string& text) const {
        std::string error;
        const auto keys = keys_of(layout, text, error);
        if (!keys) {
            return error;
        }
        std::u32string given;
        for (const Key key : *keys) {
            given += key.code == space_ ? U' ' : layouts_->at(group, key.code, key.shift ? 1 : 0);
        }
        return "text " + utf8::encode(given);
    }

    std::string keys(std::istringstream& in) {
        std::string what;
        in >> what;
        if (what == "return") {
            return "keys " + std::to_string(return_) + ":0";
        }
        std::size_t layout = 0;
        if (std::from_chars(what.data(), what.data() + what.size(), layout).ec != std::errc() ||
            layout >= tables_.size()) {
            return "error no layout " + what;
        }
        std::string error;
        const auto found = keys_of(layout, utf8::decode(rest_of(in)), error);
        if (!found) {
            return error;
        }
        std::string reply = "keys";
        for (const Key key : *found) {
            reply += " " + std::to_string(key.code) + (key.shift ? ":1" : ":0");
        }
        return reply;
    }

    int current_group() {
        xcb_connection_t* c = display_.connection();
        nimbra::x11::ReplyPtr<xcb_xkb_get_state_reply_t> state(
            xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
        return state ? state->lockedGroup : 0;
    }

    std::string type(std::size_t layout, const std::u32string& text) {
        std::string error;
        const auto keys = keys_of(layout, text, error);
        if (!keys) {
            return error;
        }
        std::string reply = "typed";
        for (const Key key : *keys) {
            reply += " " + std::to_string(press(key));
        }
        return reply;
    }

    // Presses and releases the key at its time in the typist's rhythm; when it was sent.
    std::uint64_t press(Key key) {
        const auto now = std::chrono::steady_clock::now();
        next_ = std::max(next_, now);
        std::this_thread::sleep_until(next_);
        next_ += delay_;
        if (key.shift) {
            sender_.send({shift_, key.code});
        } else {
            sender_.send({key.code});
        }
        return monotonic_ns();
    }

    Display& display_;
    KeySender sender_;
    KeyboardGroup group_;
    std::chrono::milliseconds delay_;
    std::optional<repair::KeyboardLayouts> layouts_;
    std::vector<std::map<char32_t, Key>> tables_;
    xcb_keycode_t shift_ = 0;
    xcb_keycode_t return_ = 0;
    xcb_keycode_t space_ = 0;
    std::chrono::steady_clock::time_point next_;
};

} // namespace

int main(int argc, char** argv) {
    std::chrono::milliseconds delay(80);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--delay" && i + 1 < argc) {
            delay = std::chrono::milliseconds(std::stoi(argv[++i]));
        } else {
            std::cerr << "usage: auto_typer [--delay MS]\n";
            return 2;
        }
    }
    try {
        Display display(nullptr);
        Typist typist(display, delay);
        std::cout << "ready" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
            std::cout << typist.run(line) << std::endl;
        }
    } catch (const std::exception& error) {
        std::cerr << "auto_typer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
