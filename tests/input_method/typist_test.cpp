// One input context's typing, with the real us,ua keymap and Debian's dictionaries: physical keys
// pressed one by one, into a field that keeps its text as a client does, erased either through
// the surrounding text or with BackSpace keys.

#include "conversion/utf8.h"
#include "input_method/engine_control.h"
#include "input_method/key_level.h"
#include "input_method/typist.h"
#include "keyboard/xkb_keys.h"
#include "tests/typing/with_dictionaries.h"
#include "typing/key_strokes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::input_method;
using nimbra::repair::KeyboardLayouts;
using nimbra::repair::Repairer;

constexpr std::size_t us = 0;
constexpr std::size_t ua = 1;
constexpr std::uint32_t return_key = 36;
constexpr std::uint32_t left_key = 113;

// A client's text field: what the engine's calls make of its text, and which calls it got.
class ScreenField : public Field {
public:
    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override {
        most_asked = std::max(most_asked, at_most);
        const std::u32string& text = told_ ? *told_ : text_;
        return text.substr(text.size() - std::min(at_most, text.size()));
    }
    void commit(std::u32string_view text) override {
        ++commits;
        text_ += text;
    }
    void delete_before(std::size_t count) override {
        ++deletes;
        if (!counts_bytes) {
            erase(count);
            return;
        }
        // As GTK 3 under GNOME Shell 43: the characters whose UTF-8 the count reaches into.
        std::size_t characters = 0;
        for (std::size_t bytes = 0; characters < text_.size() && bytes < count; ++characters) {
            bytes += nimbra::utf8::encoded_length(text_[text_.size() - 1 - characters]);
        }
        erase(characters);
    }
    void retype_with_keys(std::size_t erase_count, std::u32string_view text) override {
        ++retypes;
        erase(erase_count);
        text_ += text;
    }
    // A key the engine left to the client, as the client handles it.
    void erase_one() { erase(1); }
    // The client tells its text as it is now, and no change after it until tell().
    void hold() { told_ = text_; }
    void tell() { told_.reset(); }

    std::u32string text_;
    bool counts_bytes = false;
    int commits = 0;
    int deletes = 0;
    int retypes = 0;
    std::size_t most_asked = 0; // the longest text before the cursor asked for

private:
    void erase(std::size_t count) { text_.erase(text_.size() - std::min(count, text_.size())); }
    std::optional<std::u32string> told_;
};

enum class Erasing { surrounding_text, keys };

class TypistTest
    : public nimbra::typing::test_support::WithDictionaries<testing::TestWithParam<Erasing>> {
protected:
    static void SetUpTestSuite() {
        WithDictionaries::SetUpTestSuite();
        typed_layouts_ = nimbra::keyboard::with_iso_key(*layouts_);
    }

    void SetUp() override {
        WithDictionaries::SetUp();
        if (IsSkipped()) {
            return;
        }
        session_.emplace(*typed_layouts_, repairer_, nimbra::typing::Exceptions(exceptions_file_),
                         false);
        typist_.emplace(*session_);
        typist_->set_surrounding_text(GetParam() == Erasing::surrounding_text);
    }

    // Presses the keys that give `text` on `layout`, each read on the engine's layout of the
    // moment (which a repair switches); what the engine leaves to the client, the client does (a
    // key ending the line adds nothing to a one-line field).
    // With `caps_lock`, the same keys pressed with Caps Lock on: Shift+G gives «g».
    void press(std::u32string_view text, std::size_t layout, bool caps_lock = false) {
        const auto keys = nimbra::typing::keys_for(*typed_layouts_, layout, text);
        ASSERT_TRUE(keys) << "no keys for the text";
        for (const nimbra::typing::Key& key : *keys) {
            last_answer_ = typist_->press({key.keycode, key.level == 1, caps_lock}, field_);
        }
    }
    // The same, for a client whose own keymap is us: each key's us character is what the client
    // types of a key the engine leaves to it. Returns how many keys it was left.
    int press_on_us_client(std::u32string_view text, std::size_t layout) {
        const auto keys = nimbra::typing::keys_for(*typed_layouts_, layout, text);
        EXPECT_TRUE(keys) << "no keys for the text";
        int left = 0;
        for (const nimbra::typing::Key& key : keys.value_or(std::vector<nimbra::typing::Key>{})) {
            const char32_t own = typed_layouts_->at(us, key.keycode, key.level);
            last_answer_ = typist_->press({key.keycode, key.level == 1, false, own}, field_);
            if (last_answer_ == Answer::pass_on && key.keycode != return_key) {
                field_.text_ += own;
                ++left;
            }
        }
        return left;
    }
    // A new line in an empty field, typed on us.
    void start_afresh() {
        typist_->forget();
        field_.text_.clear();
        session_->set_layout(us);
    }
    // BackSpace: the client erases, whatever came before.
    void backspace() {
        typist_->backspace();
        field_.erase_one();
    }
    // The repair key.
    bool undo() { return typist_->undo(field_); }
    std::string exceptions_file() const {
        std::ifstream in(exceptions_file_);
        std::stringstream words;
        words << in.rdbuf();
        return words.str();
    }

    // The engine's layouts: the repair's, with the key beside the left Shift too.
    static inline std::optional<KeyboardLayouts> typed_layouts_;
    std::optional<Session> session_;
    std::optional<Typist> typist_;
    ScreenField field_;
    Answer last_answer_ = Answer::pass_on;
};

INSTANTIATE_TEST_SUITE_P(Erasing, TypistTest,
                         testing::Values(Erasing::surrounding_text, Erasing::keys),
                         [](const auto& info) {
                             return info.param == Erasing::keys ? "Keys" : "SurroundingText";
                         });

TEST_P(TypistTest, RepairsGarbledWordsInPlaceAndTypesOnInTheirLayout) {
    press(U"Ghbdsn? cdsn! ", us);
    EXPECT_EQ(field_.text_, U"Привіт, світ! ");
    EXPECT_EQ(session_->layout(), ua);
    // Each client is reached its own way only.
    const bool keys = GetParam() == Erasing::keys;
    EXPECT_EQ(field_.deletes > 0, !keys);
    EXPECT_EQ(field_.retypes > 0, keys);
}

// Paused over the control socket (nimbra-auto --pause, the indicator): the keys are still typed
// on the engine's layout, nothing is repaired; the indicator reads the state and the layout.
TEST_P(TypistTest, PausedOverTheControlSocketTypesOnAndRepairsNothing) {
    nimbra::input_method::EngineControl control(*session_);
    using State = nimbra::autotype::Status::State;
    EXPECT_EQ(control.status(), (nimbra::autotype::Status{State::running, "us", "", ""}));
    control.pause();
    EXPECT_EQ(control.status().state, State::paused);
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"ghbdsn ");
    session_->set_layout(ua);
    press(U"привіт ", ua);
    EXPECT_EQ(field_.text_, U"ghbdsn привіт ") << "typed on the engine's layout still";
    EXPECT_EQ(control.status().layout, "ua");
    control.resume();
    start_afresh();
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"привіт ");
    EXPECT_FALSE(control.undo_last()) << "no field to undo in over the socket";
}

TEST_P(TypistTest, LeavesCorrectLinesByteForByte) {
    const std::u32string english = U"So it goes, I think: fine? Yes! cm_OpenArchive IDE ";
    press(english, us);
    EXPECT_EQ(field_.text_, english);
    session_->set_layout(ua);
    press(U"Привіт, як справи? ", ua);
    EXPECT_EQ(field_.text_.substr(english.size()), U"Привіт, як справи? ");
    EXPECT_EQ(field_.deletes + field_.retypes, 0);
}

TEST_P(TypistTest, BackspaceAfterARepairErasesTheEndingKeyAndTheRepairStays) {
    // To put a comma after the word: `ghbdsn ` BackSpace `? cdsn `.
    press(U"ok ghbdsn ", us);
    ASSERT_EQ(field_.text_, U"ok привіт ");
    backspace();
    EXPECT_EQ(field_.text_, U"ok привіт");
    EXPECT_EQ(session_->layout(), ua);
    press(U", світ ", ua);
    EXPECT_EQ(field_.text_, U"ok привіт, світ ");
    EXPECT_FALSE(undo()) << "the repair is not the last thing typed any more";
    EXPECT_EQ(exceptions_file(), "") << "nothing learned";
    start_afresh();
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"привіт ");
}

TEST_P(TypistTest, TheRepairKeyUndoesAndTheWordIsLearnedOnceTypedOn) {
    press(U"ok ghbdsn ", us);
    ASSERT_EQ(field_.text_, U"ok привіт ");
    EXPECT_TRUE(undo());
    EXPECT_EQ(field_.text_, U"ok ghbdsn ");
    EXPECT_EQ(session_->layout(), us);
    EXPECT_EQ(exceptions_file(), "") << "not yet: the undo may be taken back";
    EXPECT_FALSE(undo());
    press(U"is ", us);
    EXPECT_EQ(exceptions_file(), "ghbdsn\n");
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"ok ghbdsn is ghbdsn ");

    // Taken back with BackSpace instead of typed on: nothing is learned.
    start_afresh();
    press(U"cdsn ", us);
    ASSERT_EQ(field_.text_, U"світ ");
    EXPECT_TRUE(undo());
    backspace();
    press(U" ", us);
    EXPECT_EQ(exceptions_file(), "ghbdsn\n");
}

// Only a repair that turned the case asks for Caps Lock off, once; capitals typed on purpose and
// a repair of the layout alone leave it as it is.
TEST_P(TypistTest, ARepairThatTurnedTheCaseAsksForCapsLockOff) {
    press(U"Ghbdsn ", us, true); // «gHBDSN»
    EXPECT_EQ(field_.text_, U"Привіт ");
    EXPECT_TRUE(typist_->take_caps_lock_off());
    EXPECT_FALSE(typist_->take_caps_lock_off()) << "once for each repair";
    start_afresh();
    press(U"ghbdsn ", us, true); // «GHBDSN»: capitals meant
    EXPECT_EQ(field_.text_, U"ПРИВІТ ");
    EXPECT_FALSE(typist_->take_caps_lock_off());
    start_afresh();
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"привіт ");
    EXPECT_FALSE(typist_->take_caps_lock_off());
}

TEST_P(TypistTest, UndoLearnsTheLastWordTheRepairChanged) {
    // Typed on ua, then switched to us: the word typed right takes back the words before it.
    session_->set_layout(ua);
    press(U"ВТІб ше ші ", ua);
    ASSERT_EQ(field_.text_, U"ВТІб ше ші ") << "repaired too early";
    session_->set_layout(us);
    press(U"still ", us);
    ASSERT_EQ(field_.text_, U"DNS, it is still ");
    EXPECT_TRUE(undo());
    EXPECT_EQ(field_.text_, U"ВТІб ше ші still ");
    EXPECT_EQ(session_->layout(), ua);
    press(U"ф", ua);
    EXPECT_EQ(exceptions_file(), "ші\n");
}

TEST_P(TypistTest, TheKeyBesideLeftShiftTypesItsSignAndStaysInTheWord) {
    // On ua that key gives "/", on us "<": a part of the word, it is judged with it, and the
    // repaired word keeps the sign it was typed as, not the other layout's.
    constexpr std::uint32_t iso_key = 94;
    ASSERT_EQ(nimbra::typing::keys_for(*typed_layouts_, ua, U"/")->front().keycode, iso_key);
    ASSERT_EQ(nimbra::typing::keys_for(*typed_layouts_, us, U"<")->front().keycode, iso_key);
    struct Case {
        std::size_t layout;
        std::u32string_view typed;
        std::u32string_view shown;
    };
    const Case cases[] = {
        {ua, U"Йе/ЛВУ ", U"Йе/ЛВУ "},
        {ua, U"Йе/ЛВУ ші пщщв ", U"Qt/KDE is good "},
        {ua, U"так/ні ", U"так/ні "},
        {us, U"x<y ", U"x<y "},
    };
    for (const Case& c : cases) {
        start_afresh();
        session_->set_layout(c.layout);
        press(c.typed, c.layout);
        EXPECT_EQ(field_.text_, c.shown) << nimbra::utf8::encode(c.typed);
    }
}

TEST_P(TypistTest, KeysTheClientTypesAlikeAreLeftToItAndTheRestCommitted) {
    // On us, the keys of words kept; a repair's replacement committed, then the keys typed on
    // the repaired word's layout, which the client's keymap does not have.
    const int left = press_on_us_client(U"ok ghbdsn cdsn ", us);
    EXPECT_EQ(field_.text_, U"ok привіт світ ");
    const bool with_keys = GetParam() == Erasing::keys;
    // Through the surrounding text "ok ", "ghbdsn" and the last space go to the client; with
    // BackSpace keys a key left to the client would overtake those the repair forwarded.
    EXPECT_EQ(left, with_keys ? 0 : 10);
    EXPECT_EQ(field_.commits, with_keys ? 14 : 5);

    start_afresh();
    session_->set_layout(ua);
    EXPECT_EQ(press_on_us_client(U"добре ", ua), with_keys ? 0 : 1); // the space alone
    EXPECT_EQ(field_.text_, U"добре ");
}

TEST_P(TypistTest, NoUndoOnceTheCursorMayHaveMoved) {
    press(U"ghbdsn ", us);
    EXPECT_EQ(typist_->press({left_key, false, false}, field_), Answer::pass_on);
    EXPECT_FALSE(undo());

    // The line starts afresh: the short word has no longer word before it to settle it.
    start_afresh();
    press(U"pf ", us);
    EXPECT_EQ(field_.text_, U"pf ");
}

TEST_P(TypistTest, ReturnAfterAGarbledWordRepairsItThenLeavesTheKeyToTheClient) {
    press(U"ghbdsn", us);
    EXPECT_EQ(typist_->press({return_key, false, false}, field_),
              GetParam() == Erasing::keys ? Answer::forward : Answer::pass_on);
    EXPECT_EQ(field_.text_, U"привіт");
    EXPECT_EQ(session_->layout(), ua);
    EXPECT_FALSE(undo()) << "the line is over: nothing to undo";
}

TEST_P(TypistTest, OnlyTheResetsOfItsOwnBackspaceKeysKeepTheLine) {
    // GTK resets the input context after each BackSpace key it is sent: one for each character
    // a repair with keys erased.
    const auto own_resets = [&](std::size_t erased) {
        return GetParam() == Erasing::keys ? erased : 0;
    };
    press(U"ghbdsn ", us);
    for (std::size_t i = 0; i < own_resets(6); ++i) {
        typist_->reset();
    }
    EXPECT_TRUE(undo());

    start_afresh();
    press(U"ok cdsn ", us);
    ASSERT_EQ(field_.text_, U"ok світ ");
    for (std::size_t i = 0; i < own_resets(4) + 1; ++i) {
        typist_->reset();
    }
    EXPECT_FALSE(undo()) << "a reset of the user's (a click) ends the undo";
}

// A client without surrounding text tells nothing to check, so this runs with it alone.
using SurroundingTextTypistTest = TypistTest;
INSTANTIATE_TEST_SUITE_P(Erasing, SurroundingTextTypistTest,
                         testing::Values(Erasing::surrounding_text),
                         [](const auto&) { return "SurroundingText"; });

TEST_P(SurroundingTextTypistTest, RepairsOnlyWhatIsOnScreenAsTheLineHasIt) {
    struct Case {
        const char* name;
        std::u32string_view there;     // in the field before the line was typed
        std::u32string_view meanwhile; // what the program added behind the engine's back
        std::u32string_view shown;
    };
    const Case cases[] = {
        {"after a space", U"ok ", U"", U"ok привіт "},
        {"after a bracket", U"(", U"", U"(привіт "},
        {"typed on at the end of a word", U"ok", U"", U"okghbdsn "},
        {"the text changed meanwhile", U"", U"x", U"ghbdsnx "},
    };
    for (const Case& c : cases) {
        start_afresh();
        field_.text_ = c.there;
        press(U"ghbdsn", us);
        field_.text_ += c.meanwhile;
        press(U" ", us);
        EXPECT_EQ(field_.text_, c.shown) << c.name;
    }
    // The line was forgotten: a repair there afterwards looks at the line typed since alone.
    press(U"cdsn ", us);
    EXPECT_EQ(field_.text_, U"ghbdsnx світ ");
    // Nor is a repair undone once the program has changed the text after it.
    field_.text_ += U"x";
    EXPECT_FALSE(undo());
    EXPECT_EQ(field_.text_, U"ghbdsnx світ x");
}

TEST_P(SurroundingTextTypistTest, AWordTypedOnAfterTheFocusCameBackIsRepairedWhole) {
    press(U"ok ghb", us);
    typist_->leave(); // a click in the indicator's menu
    press(U"dsn ", us);
    EXPECT_EQ(field_.text_, U"ok привіт ");

    start_afresh();
    press(U"ok ghb", us);
    typist_->leave();
    field_.text_ += U"x"; // changed while the focus was away
    press(U"dsn ", us);
    EXPECT_EQ(field_.text_, U"ok ghbxdsn ");
}

TEST_P(SurroundingTextTypistTest, AClientCountingItsDeletionsInBytesGetsEachRepairWhole) {
    // The first repair of Cyrillic letters comes out short there, and is made whole once the
    // client tells its text, or at the next key if it tells it late.
    struct Case {
        std::u32string_view typed, shown_short, whole;
        bool tells_at_once;
    };
    const Case cases[] = {
        {U"цшдд ", U"цшwill ", U"will ", true},
        // the count ends inside a letter, which goes too
        {U"цщкдв ", U"цщworld ", U"world ", false},
    };
    for (const Case& c : cases) {
        start_afresh();
        typist_->leave(); // a field of its own
        field_.counts_bytes = true;
        session_->set_layout(ua);
        press(c.typed, ua);
        ASSERT_EQ(field_.text_, c.shown_short) << "the deletion is counted as the client counts it";
        if (c.tells_at_once) {
            typist_->told_text(field_);
            EXPECT_EQ(field_.text_, c.whole);
        }
        press(U"ghbdsn ", us);
        EXPECT_EQ(field_.text_, std::u32string(c.whole) + U"привіт ")
            << nimbra::utf8::encode(c.typed);
        EXPECT_TRUE(typist_->counts_bytes());
        // Known now: Cyrillic erased whole at once, the undo's too.
        press(U"руддщ ", ua);
        EXPECT_EQ(field_.text_, std::u32string(c.whole) + U"привіт hello ");
        start_afresh();
        press(U"ok ghbdsn ", us);
        EXPECT_TRUE(undo());
        EXPECT_EQ(field_.text_, U"ok ghbdsn ");
    }
    // A client that tells its text only some keys later: what was typed since is erased with the
    // rest, and typed again.
    start_afresh();
    typist_->leave();
    field_.counts_bytes = true;
    session_->set_layout(ua);
    press(U"цщкдв", ua);
    field_.hold();
    press(U" ", ua);
    press(U"ok", us);
    EXPECT_EQ(field_.text_, U"цщworld ok");
    field_.tell();
    typist_->told_text(field_);
    EXPECT_EQ(field_.text_, U"world ok");
    press(U" ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"world ok привіт ");
    // Where the key that ended the word goes on to the client (the line's end), the client has
    // it before the engine hears what the deletion did: nothing is erased late, after it.
    start_afresh();
    typist_->leave();
    field_.counts_bytes = true;
    session_->set_layout(ua);
    press(U"цшдд", ua);
    EXPECT_EQ(typist_->press({return_key, false, false}, field_), Answer::pass_on);
    typist_->told_text(field_);
    EXPECT_EQ(field_.text_, U"цшwill");
    EXPECT_FALSE(typist_->counts_bytes());
    // The next field is judged afresh; one that counts characters is never taken for one that
    // counts bytes.
    typist_->leave();
    EXPECT_FALSE(typist_->counts_bytes());
    start_afresh();
    field_.counts_bytes = false;
    session_->set_layout(ua);
    press(U"цшдд ", ua);
    typist_->told_text(field_);
    press(U"ghbdsn ", us);
    EXPECT_EQ(field_.text_, U"will привіт ");
    EXPECT_FALSE(typist_->counts_bytes());
}

TEST_P(SurroundingTextTypistTest, TakesOnlyTheLineOfAHugeText) {
    // A client may offer megabytes before the cursor: the line and the character before it are
    // all a repair compares.
    field_.text_ = std::u32string(1000000, U'x') + U" ";
    press(U"ghbdsn ", us);
    EXPECT_TRUE(field_.text_.ends_with(U"x привіт "));
    EXPECT_LE(field_.most_asked, 8U);
}

TEST(KeyLevel, CapsLockTurnsOverLettersOnly) {
    const KeyboardLayouts layouts = nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}});
    struct Case {
        std::size_t layout;
        std::uint32_t keycode;
        bool shift;
        std::uint8_t level;
    };
    // 38: a/ф, 10: 1/!, 47: ;/ж, 61: / on us, ./, on ua
    const Case cases[] = {
        {us, 38, false, 1}, {us, 38, true, 0},  {ua, 38, false, 1}, {us, 10, false, 0},
        {us, 10, true, 1},  {us, 47, false, 0}, {ua, 47, false, 1}, {ua, 61, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level_of(layouts, c.layout, c.keycode, c.shift, true), c.level)
            << "layout " << c.layout << ", key " << c.keycode << ", shift " << c.shift;
        EXPECT_EQ(level_of(layouts, c.layout, c.keycode, c.shift, false), c.shift ? 1 : 0);
    }
}

} // namespace
