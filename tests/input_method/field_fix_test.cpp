// The engine's fix key on a field's surrounding text, with the real us,ua keymap and Debian's
// dictionaries: the edits it asks for applied as a client applies them.

#include "conversion/utf8.h"
#include "input_method/field_fix.h"
#include "keyboard/xkb_keys.h"
#include "tests/typing/with_dictionaries.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::input_method;
using nimbra::repair::KeyboardLayouts;
using nimbra::repair::Repairer;
using nimbra::utf8::decode;
using nimbra::utf8::encode;
using Kind = FixOutcome::Kind;

constexpr std::size_t us = 0;
constexpr std::size_t ua = 1;

// A field's text with the cursor at `|` and, when there is one, the selection's other end at `^`.
Surrounding field(std::string_view marked) {
    std::u32string text = decode(marked);
    const std::size_t cursor = text.find(U'|');
    text.erase(cursor, 1);
    std::size_t anchor = text.find(U'^');
    if (anchor == std::u32string::npos) {
        anchor = cursor;
    } else {
        text.erase(anchor, 1);
    }
    return {text, cursor - (anchor < cursor ? 1 : 0), anchor};
}

// The field after the client applied `edit`, the cursor after the committed text, marked.
std::string applied(const Surrounding& before, const FieldEdit& edit) {
    const std::size_t start = before.cursor - edit.before;
    std::u32string text =
        before.text.substr(0, start) + edit.text + before.text.substr(before.cursor + edit.after);
    text.insert(start + edit.text.size(), 1, U'|');
    return encode(text);
}

class FieldFixTest : public nimbra::typing::test_support::WithDictionaries<> {
protected:
    void SetUp() override {
        WithDictionaries::SetUp();
        if (IsSkipped()) {
            return;
        }
        fix_.emplace(*layouts_, &*repairer_);
        fix_->typed();
    }

    // Presses the key on the marked field; the field as the client leaves it, marked.
    std::string press(std::string_view marked, FixScope scope = FixScope::line) {
        const Surrounding before = field(marked);
        outcome_ = fix_->press(before, scope);
        if (outcome_.kind != Kind::repaired && outcome_.kind != Kind::undone) {
            return std::string(marked);
        }
        return applied(before, outcome_.edit);
    }

    std::optional<FieldFix> fix_;
    FixOutcome outcome_;
};

TEST_F(FieldFixTest, RepairsTheTextBeforeTheCursorOnItsLineOrTheSelection) {
    struct Case {
        const char* name;
        const char* before;
        FixScope scope;
        const char* after;
        bool case_turned = false; // typed with Caps Lock on by mistake: it is to go off
    };
    const Case cases[] = {
        {"the line", "Ghbdsn? cdsn!|", FixScope::line, "Привіт, світ!|"},
        {"the text after the cursor stays", "Ghbdsn|, Bob", FixScope::line, "Привіт|, Bob"},
        {"only the words typed wrong", "Привіт, zr cghfdb|", FixScope::line, "Привіт, як справи|"},
        {"only the cursor's line", "Ghbdsn\nGhbdsn|", FixScope::line, "Ghbdsn\nПривіт|"},
        {"the last word", "Ghbdsn cdsn|", FixScope::word, "Ghbdsn світ|"},
        {"a selection, cursor at its end", "Bob ^Ghbdsn| Bob", FixScope::line, "Bob Привіт| Bob"},
        {"a selection, cursor at its start", "Bob |Ghbdsn^ Bob", FixScope::line, "Bob Привіт| Bob"},
        {"a selection goes before the word", "^Ghbdsn cdsn|", FixScope::word, "Привіт світ|"},
        {"a line right already: its last word retyped", "Привіт, світ|", FixScope::line,
         "Привіт, cdsn|"},
        {"Caps Lock on by mistake", "gHBDSN? CDSN!|", FixScope::line, "Привіт, світ!|", true},
        {"Caps Lock on by mistake, selected", "^hELLO WORLD|", FixScope::line, "Hello world|",
         true},
        {"capitals meant", "GHBDSN|", FixScope::line, "ПРИВІТ|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fix_->forget();
        EXPECT_EQ(press(c.before, c.scope), c.after);
        EXPECT_EQ(outcome_.kind, Kind::repaired);
        EXPECT_EQ(outcome_.case_turned, c.case_turned);
    }
}

TEST_F(FieldFixTest, PressedAgainPutsTheTextBackAndOnceMoreRepairsIt) {
    EXPECT_EQ(press("Bob: Ghbdsn? cdsn!|"), "Bob: Привіт, світ!|");
    EXPECT_EQ(outcome_.layout, ua);
    EXPECT_EQ(press("Bob: Привіт, світ!|"), "Bob: Ghbdsn? cdsn!|");
    EXPECT_EQ(outcome_.kind, Kind::undone);
    EXPECT_EQ(outcome_.layout, us);
    EXPECT_EQ(press("Bob: Ghbdsn? cdsn!|"), "Bob: Привіт, світ!|");

    // a repaired selection, still selected
    fix_->forget();
    EXPECT_EQ(press("^Ghbdsn|"), "Привіт|");
    EXPECT_EQ(press("^Привіт|"), "Ghbdsn|");
    EXPECT_EQ(outcome_.kind, Kind::undone);
}

TEST_F(FieldFixTest, TypedOnSinceTheFixRepairsAfresh) {
    EXPECT_EQ(press("Ghbdsn|"), "Привіт|");
    EXPECT_EQ(press("Привіт cdsn|"), "Привіт світ|");
    EXPECT_EQ(outcome_.kind, Kind::repaired);
}

TEST_F(FieldFixTest, NothingToRepair) {
    EXPECT_EQ(fix_->press(field("|"), FixScope::line).kind, Kind::empty);
    EXPECT_EQ(fix_->press(field("Ghbdsn\n  |"), FixScope::line).kind, Kind::empty);
    EXPECT_EQ(fix_->press(field("12:30|"), FixScope::line).kind, Kind::unchanged);
}

// What the field told and the keys that came, then a press. A field that tells its selection
// (Qt, a GTK 3 text view) sends an anchor; GTK's entries never do, and there a commit replaces
// the selection: after a key or a click that may have selected, the press does nothing until the
// field told its text since with what it selects, or a character typed replaced any selection.
TEST_F(FieldFixTest, DoesNothingWhereASelectionMayBeHidden) {
    struct Step {
        enum { focus, select, type, tell } what;
        const char* field = "";
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* before;
        const char* after;
        Kind kind;
    };
    const Case cases[] = {
        {"a new field", {{Step::focus}}, "Ghbdsn|", "Ghbdsn|", Kind::unsure},
        {"typed since", {{Step::focus}, {Step::type}}, "Ghbdsn|", "Привіт|", Kind::repaired},
        {"a field that never told a selection, after keys that select",
         {{Step::tell, "Ghbdsn Ghbdsn|"}, {Step::select}, {Step::tell, "Ghbdsn Ghbdsn|"}},
         "Ghbdsn Ghbdsn|",
         "Ghbdsn Ghbdsn|",
         Kind::unsure},
        {"a selection told after the keys",
         {{Step::focus}, {Step::select}, {Step::tell, "ok ^ghbdsn|"}},
         "ok ^ghbdsn|",
         "ok привіт|",
         Kind::repaired},
        {"a field that told a selection, none told after the keys",
         {{Step::tell, "^Ghbdsn|"}, {Step::select}, {Step::tell, "Ghbdsn Ghbdsn|"}},
         "Ghbdsn Ghbdsn|",
         "Привіт Привіт|",
         Kind::repaired},
        {"a selection told before the keys is not the field's any more",
         {{Step::tell, "ok ^ghbdsn|"}, {Step::select}},
         "ok ^ghbdsn|",
         "ok ^ghbdsn|",
         Kind::unsure},
        {"a new focus: the field's selections are not known",
         {{Step::tell, "^Ghbdsn|"}, {Step::focus}, {Step::tell, "Ghbdsn|"}},
         "Ghbdsn|",
         "Ghbdsn|",
         Kind::unsure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fix_.emplace(*layouts_, &*repairer_);
        fix_->typed();
        for (const Step& step : c.steps) {
            switch (step.what) {
            case Step::focus:
                fix_->focused();
                break;
            case Step::select:
                fix_->may_select();
                break;
            case Step::type:
                fix_->typed();
                break;
            case Step::tell: {
                const Surrounding told = field(step.field);
                fix_->told(told.cursor, told.anchor);
                break;
            }
            }
        }
        EXPECT_EQ(press(c.before), c.after);
        EXPECT_EQ(outcome_.kind, c.kind);
    }
}

// As nimbra-fix does without them: the last word, the one just typed.
TEST(FieldFixWithoutDictionaries, RetypesTheLastWord) {
    const KeyboardLayouts layouts = nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}});
    FieldFix fix(layouts, nullptr);
    fix.typed();
    const Surrounding before = field("Ghbdsn? cdsn!|");
    const FixOutcome outcome = fix.press(before, FixScope::line);
    EXPECT_EQ(applied(before, outcome.edit), "Ghbdsn? світ!|");
}

} // namespace
