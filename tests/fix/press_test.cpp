// A press of nimbra-fix's shortcut against a desktop of one text field: which change it makes
// (the clipboard's text at the cursor, the selection, the last repair undone, the line before the
// cursor), the field afterwards, the line said and the exit status.

#include "press/press.h"
#include "press/undo_memory.h"
#include "tests/fix/fake_desktop.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using namespace nimbra::press;
using nimbra::press::testing::FakeDesktop;
using nimbra::press::testing::text_clipboard;

struct PressCase {
    const char* name;
    Scope scope;
    std::string field; // FakeDesktop's marks: | the cursor, [ ] the selection
    std::string clipboard;
    std::optional<UndoMemory::Paste> last; // the repair before, in this field
    Pasted::Outcome outcome;
    std::string after; // the field's text afterwards
    int status;
    std::string said; // the line, or the start of it
    friend std::ostream& operator<<(std::ostream& out, const PressCase& c) { return out << c.name; }
};

constexpr auto taken = Pasted::Outcome::taken;

const PressCase press_cases[] = {
    {"selection", Scope::automatic, "[Ghbdsn]", "mine", {}, taken, "Привіт", exit_ok, ""},
    {"line before the cursor",
     Scope::automatic,
     "Привіт, ghbdsn|",
     "mine",
     {},
     taken,
     "Привіт, привіт",
     exit_ok,
     ""},
    {"word before the cursor",
     Scope::word,
     "ghbdsn ghbdsn|",
     "",
     {},
     taken,
     "ghbdsn привіт",
     exit_ok,
     ""},
    {"clipboard at the cursor",
     Scope::clipboard,
     "Так: |",
     "ghbdsn",
     {},
     taken,
     "Так: привіт",
     exit_ok,
     ""},
    {"undo of the line's repair", Scope::automatic, "Так, привіт|", "mine",
     UndoMemory::Paste{"ghbdsn", "привіт", "field"}, taken, "Так, ghbdsn", exit_ok, ""},
    {"undo given up once typed on", Scope::automatic, "привіт ntcn|", "mine",
     UndoMemory::Paste{"ghbdsn", "привіт", "field"}, taken, "привіт тест", exit_ok, ""},
    {"undo of a selection's repair", Scope::automatic, "[Привіт]", "mine",
     UndoMemory::Paste{"Ghbdsn", "Привіт", "field"}, taken, "Ghbdsn", exit_ok, ""},
    {"another window's repair is no undo", Scope::automatic, "[Привіт]", "mine",
     UndoMemory::Paste{"ghbdsn", "Привіт", "other window"}, taken, "Ghbdsn", exit_ok, ""},
    {"nothing to change",
     Scope::automatic,
     "[12:30]",
     "mine",
     {},
     taken,
     "12:30",
     exit_ok,
     "the text needs no change"},
    {"empty field",
     Scope::automatic,
     "|",
     "mine",
     {},
     taken,
     "",
     exit_failure,
     "the line holds no text before the cursor"},
    {"blank line",
     Scope::automatic,
     "ghbdsn\n   |",
     "mine",
     {},
     taken,
     "ghbdsn\n   ",
     exit_failure,
     "the line holds no text before the cursor"},
    {"empty clipboard",
     Scope::clipboard,
     "x|",
     "",
     {},
     taken,
     "x",
     exit_failure,
     "the clipboard holds no text"},
    {"paste not taken",
     Scope::automatic,
     "[Ghbdsn]",
     "mine",
     {},
     Pasted::Outcome::not_taken,
     "Ghbdsn",
     exit_not_pasted,
     "no window took the paste"},
    {"no keys",
     Scope::automatic,
     "[Ghbdsn]",
     "mine",
     {},
     Pasted::Outcome::no_typing,
     "Ghbdsn",
     exit_not_pasted,
     "the desktop sends no keys; the result is in the clipboard"},
};

class Press : public ::testing::TestWithParam<PressCase> {
protected:
    static void SetUpTestSuite() { ::setenv("XDG_CACHE_HOME", NIMBRA_TEST_CACHE_DIR, 1); }
    static void TearDownTestSuite() { ::unsetenv("XDG_CACHE_HOME"); }
    void SetUp() override {
        if (!std::filesystem::exists("/usr/share/hunspell/uk_UA.dic") ||
            !std::filesystem::exists("/usr/share/hunspell/en_US.dic")) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
        char pattern[] = "/tmp/nimbra-press-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        options_.layouts = "us,ua";
    }
    void TearDown() override {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    UndoMemory memory() const { return UndoMemory(dir_ + "/undo"); }

    std::string dir_;
    Options options_;
};

TEST_P(Press, ChangesTheFieldAndSaysHowItWent) {
    const PressCase& c = GetParam();
    options_.scope = c.scope;
    FakeDesktop desktop(c.field);
    desktop.held = text_clipboard(c.clipboard);
    desktop.outcome = c.outcome;
    if (c.last) {
        memory().remember(c.last->original, c.last->pasted, c.last->window);
    }
    const Said said = press(options_, desktop, memory());
    EXPECT_EQ(desktop.text(), c.after);
    EXPECT_EQ(said.status, c.status);
    EXPECT_EQ(said.line.substr(0, c.said.size()), c.said) << said.line;
    EXPECT_EQ(said.line.empty(), c.said.empty()) << said.line;
    // Whatever the press did, the clipboard ends with what it held, or with the result for the
    // user to paste when no keys could be sent.
    if (c.outcome != Pasted::Outcome::no_typing) {
        EXPECT_EQ(text_of(desktop.held).value_or(""), c.clipboard);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Press, ::testing::ValuesIn(press_cases));

TEST_F(Press, PressedTwiceUndoesItsRepairAndLocksTheLayoutEachTime) {
    FakeDesktop desktop("Так, ghbdsn|");
    EXPECT_EQ(press(options_, desktop, memory()).status, exit_ok);
    EXPECT_EQ(desktop.text(), "Так, привіт");
    EXPECT_EQ(desktop.locked, "ua");
    EXPECT_EQ(press(options_, desktop, memory()).status, exit_ok);
    EXPECT_EQ(desktop.text(), "Так, ghbdsn");
    EXPECT_EQ(desktop.locked, "us");
    EXPECT_EQ(press(options_, desktop, memory()).status, exit_ok);
    EXPECT_EQ(desktop.text(), "Так, привіт");
}

// Right after a repair of the selection, a field may go on offering the text it replaced: that is
// no selection (the press looks for its paste to undo). The same text selected anew is one, and is
// repaired at once, with no wait for an undo.
TEST_F(Press, TakesTheReplacedTextSelectedAnewAsTheUsersSelection) {
    memory().remember("Ghbdsn", "Привіт", "field", "5");
    FakeDesktop anew("ntcn [Ghbdsn]");
    anew.selected_at = 7;
    EXPECT_EQ(press(options_, anew, memory()).status, exit_ok);
    EXPECT_EQ(anew.text(), "ntcn Привіт");
    EXPECT_EQ(anew.reselects, 0u);

    memory().remember("Ghbdsn", "Привіт", "field", "5");
    FakeDesktop offered_still("ntcn [Ghbdsn]");
    offered_still.selected_at = 3;
    press(options_, offered_still, memory());
    EXPECT_GT(offered_still.reselects, 0u);
}

TEST_F(Press, NeverTakesAnotherWindowsSelection) {
    FakeDesktop desktop("ghbdsn|");
    desktop.other_selection = "S3cretTok";
    EXPECT_EQ(press(options_, desktop, memory()).status, exit_ok);
    EXPECT_EQ(desktop.text(), "привіт");

    FakeDesktop terminal("$ ghbdsn|");
    terminal.terminal = true;
    terminal.other_selection = "S3cretTok";
    EXPECT_EQ(press(options_, terminal, memory()).status, exit_failure);
    EXPECT_EQ(terminal.primary_offered, std::nullopt);
}

// Text typed with Caps Lock on by mistake comes back with its case turned, and Caps Lock is
// switched off; capitals meant stay, and Caps Lock with them.
TEST_F(Press, SwitchesCapsLockOffAfterTurningTheCase) {
    const struct {
        const char* field;
        const char* after;
        bool off;
    } cases[] = {
        {"[hELLO WORLD]", "Hello world", true},
        {"Так, gHBDSN|", "Так, Привіт", true},
        {"[NASA]", "ТФІФ", false},
        {"Так, ghbdsn|", "Так, привіт", false},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop(c.field);
        EXPECT_EQ(press(options_, desktop, memory()).status, exit_ok) << c.field;
        EXPECT_EQ(desktop.text(), c.after) << c.field;
        EXPECT_EQ(desktop.caps_lock_switched_off, c.off) << c.field;
    }
}

// The input method said the field may hold a selection it was not told of: only a selection the
// field offers is repaired. Keys that select the line would move that selection's end instead,
// and the result would replace it or land beside it.
TEST_F(Press, WhereTheFieldMayHideASelectionRepairsOnlyOneItOffers) {
    const struct {
        const char* field;
        bool offered;
        const char* after;
        int status;
    } cases[] = {
        {"ok [ghbdsn]", true, "ok привіт", exit_ok},
        {"ok [ghbdsn]", false, "ok ghbdsn", exit_failure},
        {"ok ghbdsn|", true, "ok ghbdsn", exit_failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        FakeDesktop desktop(c.field);
        desktop.offers_selection = c.offered;
        const Said said = press(options_, desktop, memory(), true);
        EXPECT_EQ(desktop.text(), c.after);
        EXPECT_EQ(said.status, c.status);
        EXPECT_EQ(said.line.empty(), c.status == exit_ok) << said.line;
        EXPECT_EQ(desktop.reselects, 0u);
    }
}

TEST_F(Press, InATerminalOffersTheResultAsTheSelection) {
    FakeDesktop desktop("$ [ghbdsn]");
    desktop.terminal = true;
    const Said said = press(options_, desktop, memory());
    EXPECT_EQ(said.status, exit_not_pasted);
    EXPECT_EQ(desktop.primary_offered, "привіт");
    EXPECT_EQ(desktop.text(), "$ ghbdsn");

    FakeDesktop nothing_selected("$ ghbdsn|");
    nothing_selected.terminal = true;
    EXPECT_EQ(press(options_, nothing_selected, memory()).status, exit_failure);
    EXPECT_EQ(nothing_selected.text(), "$ ghbdsn");
}

TEST_F(Press, RefusesASelectionTheFieldNoLongerShows) {
    FakeDesktop desktop("[Ghbdsn]");
    desktop.shown = false;
    const Said said = press(options_, desktop, memory());
    EXPECT_EQ(said.status, exit_failure);
    EXPECT_EQ(desktop.text(), "Ghbdsn");
}

} // namespace
