// nimbra-auto's core without dictionaries: which keys end a word on the real us,ua keymap, the
// line as typed, the keys that type a text, and the learned exceptions file.

#include "keyboard/xkb_keys.h"
#include "typing/correction.h"
#include "typing/day_counts.h"
#include "typing/exceptions.h"
#include "typing/key_strokes.h"
#include "typing/typed_line.h"
#include "typing/word_end.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace nimbra::typing;

const nimbra::repair::KeyboardLayouts& us_ua() {
    static const auto layouts = nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}});
    return layouts;
}

// X keycodes of the pc105 keyboard.
constexpr std::uint32_t key_1 = 10, key_tab = 23, key_return = 36, key_a = 38, key_semicolon = 47,
                        key_comma = 59, key_period = 60, key_slash = 61, key_space = 65,
                        key_escape = 9;

TEST(WordEnd, OnlyKeysThatAreSignsOnEveryLayout) {
    struct Case {
        const char* name;
        std::uint32_t keycode;
        std::uint8_t level;
        bool ends_word;
        bool ends_line;
    };
    const Case cases[] = {
        {"space", key_space, 0, true, false},
        {"Return", key_return, 0, true, true},
        {"Tab", key_tab, 0, true, true},
        {"! on both", key_1, 1, true, false},
        {"? on us, comma on ua", key_slash, 1, true, false},
        {"/ on us, full stop on ua: a path's sign", key_slash, 0, false, false},
        {"full stop on us is ю", key_period, 0, false, false},
        {"comma on us is б", key_comma, 0, false, false},
        {"; on us is ж", key_semicolon, 0, false, false},
        {"a letter", key_a, 0, false, false},
        {"a digit", key_1, 0, false, false},
        {"Escape gives no sign", key_escape, 0, false, false},
        {"past the keymap", 100000, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ends_word(us_ua(), c.keycode, c.level), c.ends_word) << c.name;
        EXPECT_EQ(ends_line(us_ua(), c.keycode, c.level), c.ends_line) << c.name;
    }
}

TEST(TypedLine, KeepsWhatWasTypedBesideWhatIsShown) {
    TypedLine line(us_ua());
    const auto keys = keys_for(us_ua(), 0, U"ghbdsn cdsn");
    ASSERT_TRUE(keys);
    for (const Key& key : *keys) {
        EXPECT_TRUE(line.type(key));
    }
    EXPECT_FALSE(line.type({key_escape, 0, 0})) << "a key that gives no character";
    EXPECT_FALSE(line.type({key_a, 0, 2})) << "a group the keymap does not have";
    EXPECT_EQ(line.text(), U"ghbdsn cdsn");
    EXPECT_EQ(line.word_start(), 7U);

    const auto shown = keys_for(us_ua(), 1, U"привіт");
    ASSERT_TRUE(shown);
    line.show(0, U"привіт", *shown);
    EXPECT_EQ(line.text(), U"привіт cdsn");
    EXPECT_EQ(line.as_typed(), U"ghbdsn cdsn");
    EXPECT_FALSE(line.shown_as_typed(0));
    EXPECT_TRUE(line.shown_as_typed(7));
    EXPECT_EQ(line.key(0).group, 1);
    EXPECT_EQ(line.typed_key(0).group, 0);

    for (int i = 0; i < 5; ++i) {
        line.backspace();
    }
    EXPECT_EQ(line.text(), U"привіт");
    EXPECT_EQ(line.word_start(), 0U);
    line.clear();
    line.backspace();
    EXPECT_TRUE(line.empty());
}

// The word an undo teaches: the last one the repair changed, even when it took back words before
// a last word it left as typed.
TEST(Correction, TheWordAnUndoTeachesIsTheLastOneChanged) {
    struct Case {
        std::u32string as_typed, shown, learned;
    };
    const Case cases[] = {
        {U"ghbdsn", U"привіт", U"ghbdsn"},
        {U"zr cghfdb", U"як справи", U"cghfdb"},
        {U"ВТІб ше ші still", U"DNS, it is still", U"ші"},
        {U"same", U"same", U"same"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_at(c.as_typed, last_changed_word(c.as_typed, c.shown)), c.learned);
    }
}

// A repair never types a word half in each script.
TEST(Correction, AWordMixingScriptsIsToldApart) {
    EXPECT_TRUE(mixes_scripts(U"як ghbвіт справи"));
    EXPECT_FALSE(mixes_scripts(U"привіт hello, світ"));
    EXPECT_FALSE(mixes_scripts(U"Python-розробник")) << "a hyphen joins two words";
}

TEST(KeyStrokes, TypesEachCharacterOnTheLayoutAsAUserWould) {
    const auto keys = keys_for(us_ua(), 1, U"Я, ю.");
    ASSERT_TRUE(keys);
    TypedLine line(us_ua());
    for (const Key& key : *keys) {
        EXPECT_EQ(key.group, 1);
        line.type(key);
    }
    EXPECT_EQ(line.text(), U"Я, ю.");
    EXPECT_EQ((*keys)[0].level, 1) << "a capital with Shift";
    EXPECT_EQ((*keys)[1], (Key{key_slash, 1, 1})) << "the comma of ua is Shift and /";
    EXPECT_EQ((*keys)[4], (Key{key_slash, 0, 1}));
    EXPECT_EQ((*keys_for(us_ua(), 0, U"1"))[0].keycode, key_1) << "the main block, not the keypad";
    EXPECT_FALSE(keys_for(us_ua(), 0, U"я")) << "no key of us gives it";
    EXPECT_FALSE(keys_for(us_ua(), 2, U"a")) << "no such layout";
}

class ExceptionsFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("nimbra-exceptions-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ExceptionsFile, AddedWordsAreAppendedAndReadBack) {
    const std::string path = (dir_ / "data/nimbra/exceptions").string();
    {
        Exceptions exceptions(path);
        EXPECT_FALSE(exceptions.contains("ghbdsn")) << "no file yet";
        EXPECT_TRUE(exceptions.add("ghbdsn"));
        EXPECT_TRUE(exceptions.add("руддщ"));
        EXPECT_TRUE(exceptions.add("ghbdsn")) << "once is enough";
        EXPECT_FALSE(exceptions.add("two\nlines"));
        EXPECT_TRUE(exceptions.contains("ghbdsn"));
    }
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text, "ghbdsn\nруддщ\n");
    EXPECT_EQ(fs::status(dir_ / "data/nimbra").permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const Exceptions again(path);
    EXPECT_TRUE(again.contains("руддщ"));
    EXPECT_FALSE(again.contains("ghbds")) << "whole words only";
}

TEST_F(ExceptionsFile, AForgottenWordLeavesTheFileAndARunningReaderSeesIt) {
    fs::create_directories(dir_);
    const std::string path = (dir_ / "exceptions").string();
    std::ofstream(path) << "ghbdsn\nруддщ\r\nntcn\n";
    Exceptions running(path);
    Exceptions forgetting(path);
    EXPECT_EQ(forgetting.words(), (std::vector<std::string>{"ghbdsn", "ntcn", "руддщ"}));
    EXPECT_TRUE(forgetting.forget("руддщ"));
    EXPECT_TRUE(forgetting.forget("ghbds")) << "whole words only: nothing to forget";
    std::ifstream file(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), {}), "ghbdsn\nntcn\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(running.contains("руддщ")) << "read once";
    running.reload_if_changed();
    EXPECT_FALSE(running.contains("руддщ"));
    EXPECT_TRUE(running.contains("ntcn"));
}

TEST_F(ExceptionsFile, AFileThatCannotBeWrittenStillRemembersAndSaysSoBefore) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "plain") << "a file where a folder should be\n";
    Exceptions exceptions((dir_ / "plain/exceptions").string());
    EXPECT_FALSE(exceptions.writable());
    EXPECT_FALSE(exceptions.add("ghbdsn"));
    EXPECT_TRUE(exceptions.contains("ghbdsn"));
    // A folder where the file should be: not writable even for root, which 0400 does not stop.
    fs::create_directories(dir_ / "folder/exceptions");
    EXPECT_FALSE(Exceptions((dir_ / "folder/exceptions").string()).writable());
    EXPECT_TRUE(Exceptions((dir_ / "new/exceptions").string()).writable()) << "made when needed";
}

// A huge file is read as far as its first MiB, its words there kept, the rest left in the file.
TEST_F(ExceptionsFile, AHugeFileIsReadAsFarAsItsFirstMebibyte) {
    fs::create_directories(dir_);
    const std::string path = (dir_ / "exceptions").string();
    std::ofstream(path) << "ghbdsn\nруддщ\n";
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0); // and then 1 GiB of nothing
    Exceptions exceptions(path);
    EXPECT_TRUE(exceptions.cut_short());
    EXPECT_EQ(exceptions.words(), (std::vector<std::string>{"ghbdsn", "руддщ"}));
    EXPECT_TRUE(exceptions.add("lfq"));
    EXPECT_EQ(fs::file_size(path), (std::uintmax_t{1} << 30) + 4) << "appended, nothing lost";
    EXPECT_FALSE(Exceptions((dir_ / "none").string()).cut_short());
}

// The settings window forgets a word while the daemon may have learned another since it read
// the file: what the file holds now is kept, the word's lines alone go.
TEST_F(ExceptionsFile, ForgettingRewritesTheFileAsItIsNow) {
    const std::string path = (dir_ / "exceptions").string();
    Exceptions window(path);
    ASSERT_TRUE(window.add("ghbdsn"));
    {
        std::ofstream(path, std::ios::app) << "руддщ\r\nghbdsn\n\nlfq\n"; // by hand, and the daemon
    }
    EXPECT_TRUE(window.forget("ghbdsn"));
    EXPECT_FALSE(window.contains("ghbdsn"));
    std::ifstream file(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), {}), "руддщ\r\n\nlfq\n");
    EXPECT_EQ(Exceptions(path).words(), (std::vector<std::string>{"lfq", "руддщ"}));
    EXPECT_TRUE(window.forget("never learned")) << "nothing to write";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary file left beside it";
}

TEST_F(ExceptionsFile, DayCountsAddUpPerDayAndKeepTheLastDays) {
    const DayCounts counts((dir_ / "nimbra/counts").string());
    using What = DayCounts::What;
    EXPECT_TRUE(counts.read().empty());
    ASSERT_TRUE(counts.add(What::repaired, "2027-01-04"));
    counts.add(What::repaired, "2027-01-04");
    counts.add(What::undone, "2027-01-04");
    counts.add(What::learned, "2027-01-04");
    counts.add(What::repaired, "2027-01-02"); // a clock set back: still in order
    EXPECT_EQ(counts.read(),
              (std::vector<DayCount>{{"2027-01-02", 1, 0, 0}, {"2027-01-04", 2, 1, 1}}));

    std::ofstream(counts.path(), std::ios::app) << "garbage\n2027-13 1 2 3\n";
    counts.add(What::repaired, "2027-01-05");
    EXPECT_EQ(counts.read().size(), 3u) << "lines that do not read are dropped";

    for (int day = 1; day <= 70; ++day) {
        char name[16];
        std::snprintf(name, sizeof name, "2027-03-%02d", day); // not real dates: only their order
        counts.add(What::repaired, name);
    }
    const std::vector<DayCount> kept = counts.read();
    ASSERT_EQ(kept.size(), DayCounts::days_kept);
    EXPECT_EQ(kept.back().day, "2027-03-70");
    EXPECT_EQ(DayCounts::today().size(), 10u);
}

TEST(ExceptionsPlace, FollowsXdgDataHomeElseHome) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string saved = data != nullptr ? data : "";
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Exceptions::default_path(), "/data/nimbra/exceptions");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(Exceptions::default_path(), "/home/u/.local/share/nimbra/exceptions");
    if (data != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    ::setenv("HOME", home.c_str(), 1);
}

} // namespace
