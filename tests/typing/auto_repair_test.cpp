// The "sure" rule over Debian's dictionaries, with the real us,ua keymap: physical keys typed as
// a user types them, each correction applied as nimbra-auto applies it (the word erased, the
// repair typed, the ending key retyped, the keyboard locked to the repaired word's layout).

#include "keyboard/xkb_keys.h"
#include "tests/typing/with_dictionaries.h"
#include "typing/auto_repair.h"
#include "typing/key_strokes.h"
#include "typing/word_end.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::typing;
using nimbra::repair::Repairer;

class AutoRepairTest : public test_support::WithDictionaries<> {
protected:
    static std::vector<Key> keys(std::u32string_view text, std::size_t layout) {
        auto found = keys_for(*layouts_, layout, text);
        EXPECT_TRUE(found) << "no keys for the text on that layout";
        return found.value_or(std::vector<Key>{});
    }
    // Each stretch of text typed with the keys that give it on its layout.
    static TypedLine
    line_of(std::initializer_list<std::pair<std::u32string_view, std::size_t>> stretches) {
        TypedLine line(*layouts_);
        for (const auto& [text, layout] : stretches) {
            for (const Key& key : keys(text, layout)) {
                line.type(key);
            }
        }
        return line;
    }
    static TypedLine line_of(std::u32string_view text, std::size_t layout) {
        return line_of({{text, layout}});
    }
    std::optional<Correction> at_word_end(const TypedLine& line) const {
        return AutoRepair(*repairer_, *layouts_, exceptions_).at_word_end(line);
    }

    // What is on screen after the keys that give `text` on `layout` are typed, one by one, each
    // read in the keyboard's group of the moment.
    std::u32string typed(std::u32string_view text, std::size_t layout) {
        TypedLine line(*layouts_);
        std::uint8_t group = static_cast<std::uint8_t>(layout);
        const AutoRepair auto_repair(*repairer_, *layouts_, exceptions_);
        for (Key key : keys(text, layout)) {
            key.group = group;
            if (ends_word(*layouts_, key.keycode, key.level)) {
                if (const auto correction = auto_repair.at_word_end(line)) {
                    const std::size_t at = line.size() - correction->erase;
                    EXPECT_EQ(line.text().substr(at), correction->as_typed);
                    EXPECT_EQ(correction->keys.size(), correction->text.size());
                    line.show(at, correction->text, correction->keys);
                    group = static_cast<std::uint8_t>(correction->layout);
                    key.group = group;
                }
            }
            line.type(key);
        }
        return line.text();
    }

    Exceptions exceptions_{""};
};

TEST_F(AutoRepairTest, RepairsOnlyWhenSure) {
    struct Case {
        const char* name;
        std::u32string_view keys; // as they read on the layout they were typed on
        std::size_t layout;
        std::u32string_view shown;
    };
    const Case cases[] = {
        {"a garbled word; the next ones land in the right layout", U"ghbdsn cdsn ", 0,
         U"привіт світ "},
        {"the ending key is retyped in the new layout", U"Ghbdsn? cdsn! ", 0, U"Привіт, світ! "},
        {"garbled English", U"руддщ цщкдв ", 1, U"hello world "},
        {"a full stop key ends no word", U"ghjwtcjv/ Sz ", 0, U"процесом. Ія "},
        {"a word taken back is typed on its own layout", U"c^ ctreylb ", 0, U"c: секунди "},
        {"a letter typed right after a repair stays", U"Еру щзешщтфд з ші ", 1,
         U"The optional p is "},
        {"a word of both languages comes back after a sure one", U"Еру зфкфьуеук ", 1,
         U"The parameter "},
        {"a short word that nothing settles stays", U"pf ", 0, U"pf "},
        {"short words taken back once a longer word settles them", U"zr cghfdb ", 0, U"як справи "},
        {"signs before a word are no word to take back", U": ghbdsn ", 0, U": привіт "},
        {"but keys that are letters on the other layout are", U"]] pfgeotyj ", 0, U"її запущено "},
        {"two short words before a long one", U"f z ghjcnj ", 0, U"а я просто "},
        {"correct English", U"Hello, I am a cat ", 0, U"Hello, I am a cat "},
        {"correct Ukrainian", U"Привіт, як справи? ", 1, U"Привіт, як справи? "},
        {"an acronym whose letters would turn into signs", U"ГіБ ", 1, U"ГіБ "},
        {"identifiers and acronyms typed right", U"cm_OpenArchive IDE ", 0, U"cm_OpenArchive IDE "},
        {"a word in the middle of being typed is not judged", U"ghbdsn", 0, U"ghbdsn"},
        // A slip of the fingers: a word of its own layout stays, a garbled one is repaired.
        {"a correct word with a key doubled", U"якщщо ", 1, U"якщщо "},
        {"a correct word with a key beside", U"Некоректниий ", 1, U"Некоректниий "},
        {"a garbled word with a key beside", U"ghkcnsh ", 0, U"прлстір "},
        // A name one slip from a word retyped stays beside another name.
        {"a name after an acronym", U"XZ Utils ", 0, U"XZ Utils "},
        {"a name after an acronym in an English line", U"The XZ Utils compress ", 0,
         U"The XZ Utils compress "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.keys, c.layout), c.shown) << c.name;
    }
}

// With Caps Lock on by mistake each word comes out with its case turned, on the right layout,
// and the correction says so (the daemons switch Caps Lock off then); case that is meant stays.
TEST_F(AutoRepairTest, TurnsTheCaseOfALineTypedWithCapsLockOn) {
    struct Case {
        const char* name;
        std::u32string_view keys;
        std::size_t layout;
        std::u32string_view shown;
    };
    const Case cases[] = {
        {"English", U"hELLO WORLD ", 0, U"Hello world "},
        {"on the wrong layout too", U"gHBDSN ", 0, U"Привіт "},
        {"Ukrainian", U"дОБРИЙ ДЕНЬ ", 1, U"Добрий день "},
        {"capitals meant", U"NASA IBM HELLO ", 0, U"NASA IBM HELLO "},
        {"names written so", U"iOS eBay kWh pH McDonald mRNA ", 0,
         U"iOS eBay kWh pH McDonald mRNA "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.keys, c.layout), c.shown) << c.name;
    }
    const auto turned = at_word_end(line_of(U"hELLO", 0));
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->case_turned);
    EXPECT_EQ(turned->layout, 0U);
    const auto retyped = at_word_end(line_of(U"gHBDSN", 0));
    ASSERT_TRUE(retyped);
    EXPECT_TRUE(retyped->case_turned);
    EXPECT_EQ(retyped->layout, 1U);
    const auto garbled = at_word_end(line_of(U"ghbdsn", 0));
    ASSERT_TRUE(garbled);
    EXPECT_FALSE(garbled->case_turned);
}

TEST_F(AutoRepairTest, ShortWordsFollowTheLongerWordBefore) {
    // Typed in one layout all along (the keyboard was not locked in between): both words come
    // back at the end of the short one, which the word before it settles.
    const TypedLine line = line_of(U"ghbdsn pf", 0);
    const auto correction = AutoRepair(*repairer_, *layouts_, exceptions_).at_word_end(line);
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->text, U"привіт за");
    EXPECT_EQ(correction->erase, 9U);
    EXPECT_EQ(correction->as_typed, U"ghbdsn pf");
    EXPECT_EQ(correction->layout, 1U);
}

TEST_F(AutoRepairTest, AWordTypedRightOnTheOtherLayoutTakesBackTheWordsBefore) {
    // The user switched layout for "still": the words before it were English too.
    const auto correction = at_word_end(line_of({{U"ВТІб ше ші ", 1}, {U"still", 0}}));
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->text, U"DNS, it is still");
    EXPECT_EQ(correction->erase, 16U);
    EXPECT_EQ(correction->layout, 0U);

    EXPECT_FALSE(at_word_end(line_of({{U"Привіт ", 1}, {U"Linux", 0}})))
        << "words known as typed stay";
    EXPECT_FALSE(at_word_end(line_of({{U"ше ", 1}, {U"is", 0}}))) << "a short word settles none";
    EXPECT_FALSE(at_word_end(line_of({{U"запису. ", 1}, {U"F ", 0}, {U"буде", 1}})))
        << "nor is a letter typed on purpose taken back";
    EXPECT_FALSE(at_word_end(line_of({{U"або ", 1}, {U"dbus ", 0}, {U"(останній", 1}})))
        << "nor a name no dictionary knows";
    EXPECT_FALSE(at_word_end(line_of({{U"# ", 0}, {U"Нейтралізація", 1}}))) << "nor signs";
}

TEST_F(AutoRepairTest, ANameTypedWithASwitchInsideAGarbledStretchComesBackOnItsLayout) {
    const auto correction = at_word_end(line_of({{U"інЖ ", 1}, {U"xfc", 0}}));
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->text, U"sy: час");
    EXPECT_EQ(correction->layout, 1U);
    ASSERT_EQ(correction->keys.size(), 7U);
    EXPECT_EQ(correction->keys[0].group, 0) << "the name on us";
    EXPECT_EQ(correction->keys[6].group, 1) << "the word on ua";
}

TEST_F(AutoRepairTest, SignsAloneStayAfterARepairedWord) {
    // "/," typed right once the repair before them switched the layout.
    TypedLine line = line_of({{U"(yfghbrkfl ", 0}, {U"/,", 1}});
    line.show(0, U"(наприклад", keys(U"(наприклад", 1));
    EXPECT_FALSE(at_word_end(line));
}

TEST_F(AutoRepairTest, LeavesLearnedExceptionsAndRepairedWordsAlone) {
    exceptions_.add("ghbdsn");
    EXPECT_EQ(typed(U"ghbdsn cdsn ", 0), U"ghbdsn світ ");

    // A word already repaired on screen is not taken back again with the next one.
    TypedLine line = line_of(U"cdsn ltym", 0);
    line.show(0, U"світ", keys(U"світ", 1));
    const auto correction = AutoRepair(*repairer_, *layouts_, exceptions_).at_word_end(line);
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->text, U"день");
    EXPECT_EQ(correction->erase, 4U);
}

} // namespace
