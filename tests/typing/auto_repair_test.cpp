// The "sure" rule over Debian's dictionaries, with the real us,ua keymap: physical keys typed as
// a user types them, each correction applied as nimbra-auto applies it (the word erased, the
// repair typed, the ending key retyped, the keyboard locked to the repaired word's layout).

#include "auto_repair.h"
#include "key_strokes.h"
#include "word_end.h"
#include "xkb_keys.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::typing;
using nimbra::repair::Repairer;

class AutoRepairTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        layouts_ = nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}});
        if (!fs::exists("/usr/share/hunspell/uk_UA.dic") ||
            !fs::exists("/usr/share/hunspell/en_US.dic")) {
            return;
        }
        repairer_ =
            Repairer::open({{"/usr/share/hunspell"}, NIMBRA_TEST_CACHE_DIR "/nimbra"}, *layouts_);
    }
    static void TearDownTestSuite() { repairer_.reset(); }
    void SetUp() override {
        if (!repairer_) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
    }

    static std::vector<Key> keys(std::u32string_view text, std::size_t layout) {
        auto found = keys_for(*layouts_, layout, text);
        EXPECT_TRUE(found) << "no keys for the text on that layout";
        return found.value_or(std::vector<Key>{});
    }
    static TypedLine line_of(std::u32string_view text, std::size_t layout) {
        TypedLine line(*layouts_);
        for (const Key& key : keys(text, layout)) {
            line.type(key);
        }
        return line;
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

    static inline std::optional<nimbra::repair::KeyboardLayouts> layouts_;
    static inline std::optional<Repairer> repairer_;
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
        {"a word of the Latin script taken back cannot be typed with the rest", U"c^ ctreylb ", 0,
         U"c^ секунди "},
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.keys, c.layout), c.shown) << c.name;
    }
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
