// nimbra-auto's decisions without X, with the real us,ua keymap and Debian's dictionaries: the
// user's keys go to the window that has the focus, as a server sends them, and the decisions type
// into whichever window has it when they type.

#include "tests/typing/with_dictionaries.h"
#include "typing/decider.h"
#include "typing/key_strokes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::typing;
using nimbra::repair::KeyboardLayouts;
using nimbra::repair::Repairer;

constexpr std::size_t us = 0;
constexpr std::size_t ua = 1;
constexpr std::uint32_t backspace_key = 22;
constexpr std::uint32_t return_key = 36;
constexpr std::uint32_t control_key = 37;
constexpr std::uint32_t pause_key = 127;
constexpr std::uint32_t left_key = 113;
constexpr std::uint32_t right_key = 114;
constexpr std::uint32_t chat = 1;
constexpr std::uint32_t other = 2;

// The windows of a desktop: each keeps the text typed into it, whoever typed it.
class Desktop : public KeyOutput {
public:
    explicit Desktop(const KeyboardLayouts& layouts) : layouts_(layouts) {}

    Focus focus() override { return {focused, !secret.contains(focused)}; }
    void release_held_modifiers() override {}
    void erase(std::size_t characters) override {
        std::u32string& text = windows[focused];
        text.erase(text.size() - std::min(characters, text.size()));
    }
    void type(const std::vector<Key>& keys, std::uint8_t final_group) override {
        for (Key key : keys) {
            if (caps_lock && nimbra::repair::is_capital(layouts_.at(key.group, key.keycode, 1))) {
                key.level ^= 1; // Caps Lock turns letters over
            }
            windows[focused] += TypedLine::character(layouts_, key);
        }
        group = final_group;
    }
    void release_return(bool to_window) override {
        if (to_window) {
            windows[focused] += U'\n';
        }
        ++held_returns;
    }
    void retype_return(std::uint32_t, bool) override { windows[focused] += U'\n'; }
    bool key_down(std::uint32_t keycode) override { return keycode == down; }
    void set_caps_lock(bool on) override { caps_lock = on; }

    std::uint32_t focused = chat;
    std::set<std::uint32_t> secret; // windows whose keys may not be read
    std::map<std::uint32_t, std::u32string> windows;
    std::uint8_t group = 0;
    int held_returns = 0;
    std::uint32_t down = 0;
    bool caps_lock = false;

private:
    const KeyboardLayouts& layouts_;
};

class DeciderTest : public test_support::WithDictionaries<> {
protected:
    void SetUp() override {
        WithDictionaries::SetUp();
        if (IsSkipped()) {
            return;
        }
        exceptions_.emplace(exceptions_file_.string());
        desktop_.emplace(*layouts_);
        decider_.emplace(*desktop_, *layouts_, *exceptions_);
        Decider::Keys keys;
        keys.backspace = backspace_key;
        keys.pause = pause_key;
        keys.repair = pause_key;
        keys.left = left_key;
        keys.right = right_key;
        keys.repair_modifiers = modifier::shift;
        keys.returns = {return_key};
        keys.modifiers = {control_key, 50};
        decider_->set_keyboard(keys, &*repairer_);
    }
    // The user presses a key: the focused window gets it at once, the decisions when they read
    // it, `late` or not.
    void press(std::uint32_t keycode, std::uint16_t modifiers = 0, std::uint8_t group = 0,
               bool late = false) {
        Decider::Press key;
        key.keycode = keycode;
        key.time = time_;
        key.modifiers = modifiers;
        key.group = group;
        key.focus = desktop_->focus();
        key.late = late;
        if (keycode == backspace_key) {
            desktop_->erase(1);
        } else if ((modifiers & (modifier::control | modifier::alt | modifier::super)) == 0) {
            Key typed{keycode, static_cast<std::uint8_t>(modifiers & modifier::shift), group};
            if ((modifiers & modifier::caps_lock) != 0 &&
                nimbra::repair::is_capital(layouts_->at(group, keycode, 1))) {
                typed.level ^= 1;
            }
            if (const char32_t c = TypedLine::character(*layouts_, typed); c != 0) {
                desktop_->windows[desktop_->focused] += c;
            }
        }
        decider_->press(key);
        decider_->release(keycode, time_ + 50, 500);
        time_ += 100;
    }
    void type(std::u32string_view text, std::size_t layout, bool late = false) {
        const auto keys = keys_for(*layouts_, layout, text);
        ASSERT_TRUE(keys) << "no keys for the text";
        for (const Key& key : *keys) {
            press(key.keycode, key.level == 1 ? modifier::shift : 0, key.group, late);
        }
    }
    // Every key is read and let go.
    void settle() { decider_->settle(); }
    std::u32string& window(std::uint32_t id) { return desktop_->windows[id]; }

    std::optional<Exceptions> exceptions_;
    std::optional<Desktop> desktop_;
    std::optional<Decider> decider_;
    std::uint32_t time_ = 1000;
};

TEST_F(DeciderTest, RepairsEachWordOnceItsKeysAreReadAndTypesOnInItsLayout) {
    type(U"ghbdsn ", us);
    EXPECT_TRUE(decider_->waiting());
    settle();
    EXPECT_EQ(window(chat), U"привіт ");
    EXPECT_EQ(desktop_->group, ua);
    type(U"світ ", ua); // the keyboard is on ua now: the next word comes right
    settle();
    EXPECT_EQ(window(chat), U"привіт світ ");
    type(U"hello ", us);
    settle();
    EXPECT_EQ(window(chat), U"привіт світ hello ");
}

TEST_F(DeciderTest, BackSpaceAfterARepairErasesTheEndingKeyAndTheRepairStays) {
    // `ghbdsn ` BackSpace `? cdsn `: a comma after the word, as in any editor.
    type(U"ghbdsn ", us);
    settle();
    press(backspace_key);
    settle();
    EXPECT_EQ(window(chat), U"привіт");
    type(U", світ ", ua);
    settle();
    EXPECT_EQ(window(chat), U"привіт, світ ");
    EXPECT_FALSE(exceptions_->contains("ghbdsn"));
    EXPECT_FALSE(decider_->undo_fresh()) << "typed on since";
    type(U" ghbdsn ", us);
    settle();
    EXPECT_EQ(window(chat), U"привіт, світ  привіт ") << "nothing learned";
}

TEST_F(DeciderTest, TheRepairKeyUndoesRightAfterARepairAndTeachesOnlyOnceTypedOn) {
    type(U"ghbdsn ", us);
    settle();
    EXPECT_EQ(decider_->press({pause_key, time_, modifier::shift, ua, desktop_->focus()}),
              Decider::Heard::repair_key);
    EXPECT_TRUE(decider_->undo_fresh());
    EXPECT_EQ(window(chat), U"ghbdsn ");
    EXPECT_FALSE(exceptions_->contains("ghbdsn")) << "the undo may still be taken back";
    EXPECT_FALSE(decider_->undo_fresh()) << "nothing left to undo";
    type(U"is ", us);
    EXPECT_TRUE(exceptions_->contains("ghbdsn"));
    type(U"ghbdsn ", us); // learned: left as typed
    settle();
    EXPECT_EQ(window(chat), U"ghbdsn is ghbdsn ");

    // Undone, then erased or left for another window: nothing is learned.
    for (const bool erased : {true, false}) {
        window(chat).clear();
        decider_->forget();
        type(U"cdsn ", us);
        settle();
        ASSERT_TRUE(decider_->undo_fresh());
        if (erased) {
            press(backspace_key);
        } else {
            desktop_->focused = other;
        }
        type(U"ok ", us);
        EXPECT_FALSE(exceptions_->contains("cdsn")) << (erased ? "erased" : "another window");
        desktop_->focused = chat;
    }
    EXPECT_EQ(decider_->press({pause_key, time_, 0, us, desktop_->focus()}),
              Decider::Heard::pause_key)
        << "Pause alone still pauses";
}

// The cursor moved inside the word and back: repaired, or left alone; never a hybrid. (The
// fixture's window adds every letter at its end, wherever the cursor would be.)
TEST_F(DeciderTest, ACursorMovedInsideAWordAndBackKeepsItOrLeavesItAlone) {
    constexpr std::uint32_t s_key = 39;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keys; // after `ghbdsn`
        std::u32string shown;
    };
    const Case cases[] = {
        {"Left Left Right Right", {left_key, left_key, right_key, right_key}, U"привіт "},
        {"Right at the end: off the line", {right_key}, U"ghbdsn "},
        {"a letter inserted after Left", {left_key, s_key, right_key}, U"ghbdsns "},
        {"BackSpace after Left", {left_key, backspace_key, right_key}, U"ghbds "},
    };
    for (const Case& c : cases) {
        window(chat).clear();
        decider_->forget();
        type(U"ghbdsn", us);
        for (const std::uint32_t key : c.keys) {
            press(key);
        }
        type(U" ", us);
        settle();
        EXPECT_EQ(window(chat), c.shown) << c.name;
    }
}

// Typed in capitals with Caps Lock on: the repair comes out in capitals too, and Caps Lock stays;
// after a repair that turned the case Caps Lock gave, it is left off.
TEST_F(DeciderTest, CapsLockStaysOnUnlessTheRepairTurnedTheCaseItGave) {
    desktop_->caps_lock = true;
    const auto keys = keys_for(*layouts_, us, U"ghbdsn ");
    ASSERT_TRUE(keys);
    for (const Key& key : *keys) {
        press(key.keycode, modifier::caps_lock);
    }
    settle();
    EXPECT_EQ(window(chat), U"ПРИВІТ ");
    EXPECT_TRUE(desktop_->caps_lock);

    // gHBDSN: Caps Lock on by mistake, Shift for the capital. The case is turned, and Caps Lock
    // left off.
    window(chat).clear();
    decider_->forget();
    bool first = true;
    for (const Key& key : *keys) {
        press(key.keycode, modifier::caps_lock | (first ? modifier::shift : 0));
        first = false;
    }
    settle();
    EXPECT_EQ(window(chat), U"Привіт ");
    EXPECT_FALSE(desktop_->caps_lock);
}

// `ghb`, the group key, `dsn`: a word typed half on each layout is retyped whole from its keys.
TEST_F(DeciderTest, AWordTypedHalfOnEachLayoutIsRepairedWhole) {
    struct Case {
        std::u32string first; // typed on the first layout
        std::size_t layout;   // and the rest on the other
        std::u32string second;
        std::u32string shown;
    };
    const Case cases[] = {
        {U"ghb", us, U"віт ", U"привіт "}, // the keys of «привіт», the group key after three
        {U"при", ua, U"dsn ", U"привіт "}, // begun right, then the wrong layout
        {U"hel", us, U"дщ ", U"hello "},   // an English word
    };
    for (const Case& c : cases) {
        window(chat).clear();
        decider_->forget();
        type(c.first, c.layout);
        type(c.second, c.layout == us ? ua : us);
        settle();
        EXPECT_EQ(window(chat), c.shown);
    }
}

TEST_F(DeciderTest, AChordInsideAWordKeepsItOnlyWhenItMovesNothing) {
    constexpr std::uint32_t c_key = 54, s_key = 39, v_key = 55, z_key = 52;
    struct Case {
        const char* name;
        std::uint32_t keycode;
        std::uint16_t modifiers;
        std::u32string shown;
    };
    const Case cases[] = {
        {"Ctrl+C", c_key, modifier::control, U"привіт "},
        {"Ctrl+Shift+C", c_key, modifier::control | modifier::shift, U"привіт "},
        {"Ctrl+S", s_key, modifier::control, U"привіт "},
        // Pasted or undone text: what is before the cursor is not known, the rest is not judged
        // alone («ghbвіт»).
        {"Ctrl+V", v_key, modifier::control, U"ghbdsn "},
        {"Ctrl+Z", z_key, modifier::control, U"ghbdsn "},
        {"Alt+C", c_key, modifier::alt, U"ghbdsn "},
    };
    for (const Case& c : cases) {
        window(chat).clear();
        decider_->forget();
        type(U"ghb", us);
        press(c.keycode, c.modifiers);
        type(U"dsn ", us);
        settle();
        EXPECT_EQ(window(chat), c.shown) << c.name;
    }
    // With ua active: `wea` Ctrl+C `ther ` is «weather».
    window(chat).clear();
    decider_->forget();
    type(U"цуф", ua);
    press(c_key, modifier::control, ua);
    type(U"ерук ", ua);
    settle();
    EXPECT_EQ(window(chat), U"weather ");
}

TEST_F(DeciderTest, ReturnIsHeldUntilTheWordBeforeItIsRepaired) {
    type(U"ghbdsn", us);
    desktop_->down = return_key; // still held when the grab stops it
    Decider::Press key;
    key.keycode = return_key;
    key.focus = desktop_->focus();
    decider_->press(key);
    decider_->held_return(return_key, false, 0);
    EXPECT_EQ(window(chat), U"привіт");
    decider_->release(return_key, key.time + 50, 500);
    EXPECT_EQ(window(chat), U"привіт\n");
}

TEST_F(DeciderTest, NimbraFixsUndoAfterItsChordPutsTheRepairBack) {
    type(U"ghbdsn ", us);
    settle();
    press(control_key);
    press(54, modifier::control); // the shortcut's key
    EXPECT_TRUE(decider_->undo_last());
    EXPECT_EQ(window(chat), U"ghbdsn ");
    EXPECT_FALSE(decider_->undo_last());
    EXPECT_FALSE(exceptions_->contains("ghbdsn")) << "not before the user types on";
    type(U"is ", us);
    EXPECT_TRUE(exceptions_->contains("ghbdsn"));
    EXPECT_EQ(window(chat), U"ghbdsn is ");
}

TEST_F(DeciderTest, ThePauseKeyIsToldAndNothingIsReadWhilePaused) {
    Decider::Press key;
    key.keycode = pause_key;
    key.focus = desktop_->focus();
    EXPECT_EQ(decider_->press(key), Decider::Heard::pause_key);
    decider_->pause();
    type(U"ghbdsn ", us);
    settle();
    EXPECT_EQ(window(chat), U"ghbdsn ");
    decider_->resume();
    type(U"ghbdsn ", us);
    settle();
    EXPECT_EQ(window(chat), U"ghbdsn привіт ");
}

// What the keys typed in one window must never become in another: each way the focus or the
// privacy of the moment can differ from where the keys went.
TEST_F(DeciderTest, NothingIsTypedWhereTheKeysDidNotGo) {
    using Change = void (*)(Desktop&);
    const Change none = [](Desktop&) {
    };
    const Change moved = [](Desktop& d) {
        d.focused = other;
    };
    struct Case {
        const char* what;
        bool typed_in_secret; // the keys went to a password field of the chat window
        bool late;            // they were read too long after they were typed
        Change at_reading;    // what changed before they were read
        Change at_settling;   // what changed after that, before the repair was typed
    };
    const Case cases[] = {
        {"the focus moved before the repair was typed", false, false, none, moved},
        {"a password field took the focus in the same window", false, false, none,
         [](Desktop& d) {
             d.secret.insert(chat);
         }},
        {"read late, the focus elsewhere by then", false, true, moved, none},
        {"read late, the focus still there", false, true, none, none},
        {"typed in a password field, the focus moved after", true, false, none, moved},
        {"typed in a password field, read late once the focus was on a normal field", true, true,
         [](Desktop& d) {
             d.secret.clear();
             d.focused = other;
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.typed_in_secret) {
            desktop_->secret.insert(chat);
        }
        const auto keys = keys_for(*layouts_, us, U"ghbdsn ");
        ASSERT_TRUE(keys);
        for (const Key& key : *keys) {
            window(chat) += TypedLine::character(*layouts_, key);
        }
        c.at_reading(*desktop_);
        for (const Key& key : *keys) {
            Decider::Press press;
            press.keycode = key.keycode;
            press.time = time_ += 100;
            press.modifiers = key.level == 1 ? modifier::shift : 0;
            press.focus = desktop_->focus();
            press.late = c.late;
            decider_->press(press);
        }
        c.at_settling(*desktop_);
        settle();
        EXPECT_EQ(window(chat), U"ghbdsn ");
        EXPECT_EQ(window(other), U"");
        EXPECT_FALSE(decider_->undo_last());
        EXPECT_EQ(window(other), U"");
    }
}

TEST_F(DeciderTest, AnUndoAskedOnceTheFocusMovedTypesNothing) {
    type(U"ghbdsn ", us);
    settle();
    desktop_->focused = other;
    EXPECT_FALSE(decider_->undo_last());
    EXPECT_EQ(window(other), U"");
    EXPECT_EQ(window(chat), U"привіт ");
}

} // namespace
