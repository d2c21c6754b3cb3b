// The user's keyboard layouts: their names, where they come from, and the keys xkeyboard-config
// gives them, as the repair reads them.

#include "conversion/utf8.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "keyboard/xkb_keys.h"
#include "repair/keyboard_layouts.h"
#include "repair/language.h"
#include "repair/layout_pair.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace nimbra;
using keyboard::LayoutError;
using repair::LayoutPair;

std::string joined(const std::vector<keyboard::LayoutName>& names) {
    std::string text;
    for (const keyboard::LayoutName& name : names) {
        text += (text.empty() ? "" : ",") + name.text();
    }
    return text;
}

TEST(LayoutNames, ParsesXkbNamesWithVariants) {
    const auto names = keyboard::parse_layout_list("us,ua(legacy),ru");
    ASSERT_EQ(names.size(), 3U);
    EXPECT_EQ(names[1].layout, "ua");
    EXPECT_EQ(names[1].variant, "legacy");
    EXPECT_EQ(joined(names), "us,ua(legacy),ru");
    EXPECT_EQ(joined(keyboard::layouts_of("us,ua,ru", ",legacy")), "us,ua(legacy),ru");
    EXPECT_EQ(joined(keyboard::layouts_of("us,ua", "")), "us,ua");
    EXPECT_TRUE(keyboard::layouts_of("us,u a", "").empty());
}

TEST(LayoutNames, RejectsInOneLine) {
    for (const char* list : {"", "us", "us,", ",ua", "us,UA", "us,ua(", "us,ua()", "us,ua(x",
                             "us,ua)", "us ua", "us,us", "us,ua\nru", "us,ua(leg\x1b[2J)"}) {
        SCOPED_TRACE(list);
        try {
            keyboard::parse_layout_list(list);
            ADD_FAILURE() << "accepted";
        } catch (const LayoutError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find_first_of("\n\r\x1b"), std::string::npos) << message;
        }
    }
}

TEST(XkbKeys, UnknownLayoutsAndVariantsAreNamed) {
    for (const char* list : {"us,xx", "us,ua(nosuchvariant)"}) {
        try {
            keyboard::keys_of(keyboard::parse_layout_list(list));
            ADD_FAILURE() << list << " accepted";
        } catch (const LayoutError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(list).substr(3)), std::string::npos)
                << e.what();
        }
    }
}

// What the keys give, read level by level from xkeyboard-config; the key beside the left Shift
// of ISO keyboards is left out, so "/" typed on ua (only there) stays "/".
TEST(XkbKeys, PairsKeyByKeyAndLevelByLevel) {
    struct Case {
        const char* layouts;
        const char32_t* typed; // on the first layout
        const char32_t* meant; // the same keys on the second
    };
    const Case cases[] = {
        {"us,ua", U"qwerty[]{};':\"`~\\|,./<>?@#$^&", U"йцукенхїХЇжєЖЄ'ʼґҐбю.БЮ,\"№;:?"},
        {"us,ru", U"qs]`~\\|/?@#$^&", U"йыъёЁ\\/.,\"№;:?"},
        {"us,ua(legacy)", U"qs]'", U"йіїє"},
        {"us,by", U"qsbo]'", U"йыіў'э"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layouts);
        const repair::KeyboardLayouts layouts =
            keyboard::keys_of(keyboard::parse_layout_list(c.layouts));
        const LayoutPair pair(layouts, 0, 1, repair::language_of_layout(layouts, 0),
                              repair::language_of_layout(layouts, 1));
        EXPECT_EQ(utf8::encode(pair.retype(LayoutPair::Side::first, c.typed)),
                  utf8::encode(c.meant));
        EXPECT_EQ(utf8::encode(pair.retype(LayoutPair::Side::second, c.meant)),
                  utf8::encode(c.typed));
    }
    const repair::KeyboardLayouts us_ua = keyboard::keys_of(keyboard::parse_layout_list("us,ua"));
    const LayoutPair pair(us_ua, 0, 1, repair::language_of_layout(us_ua, 0),
                          repair::language_of_layout(us_ua, 1));
    EXPECT_EQ(pair.retype(LayoutPair::Side::second, U'/'), U'/') << "the ISO key";
}

TEST(XkbKeys, TheKeyBesideLeftShiftForTypingOnly) {
    constexpr std::size_t iso_key = 94;
    const repair::KeyboardLayouts repair_keys =
        keyboard::keys_of(keyboard::parse_layout_list("us,ua"));
    const repair::KeyboardLayouts typed = keyboard::with_iso_key(repair_keys);
    EXPECT_EQ(repair_keys.at(1, iso_key, 0), 0U);
    EXPECT_EQ(typed.at(0, iso_key, 0), U'<');
    EXPECT_EQ(typed.at(0, iso_key, 1), U'>');
    EXPECT_EQ(typed.at(1, iso_key, 0), U'/');
    EXPECT_EQ(typed.at(1, iso_key, 1), U'|');
    // Every other key as it was.
    repair::KeyboardLayouts without = typed;
    for (std::vector<char32_t>& keys : without.keys) {
        keys[2 * iso_key] = keys[2 * iso_key + 1] = 0;
    }
    EXPECT_EQ(without.keys, repair_keys.keys);
    // Layouts xkeyboard-config has not heard of stay as they are.
    const repair::KeyboardLayouts made_up{{"us", "nowhere"}, repair_keys.keys};
    EXPECT_EQ(keyboard::with_iso_key(made_up).keys, repair_keys.keys);
}

// Each language's letters are those its layout gives in two cases.
TEST(XkbKeys, LanguagesTakeTheirLettersFromTheLayout) {
    const repair::KeyboardLayouts layouts =
        keyboard::keys_of(keyboard::parse_layout_list("us,ua,ru,by"));
    const std::u32string expected[] = {
        U"abcdefghijklmnopqrstuvwxyz'", U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя'",
        U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя'", U"абвгдеёжзійклмнопрстуўфхцчшыьэюя'"};
    const char* dictionaries[] = {"en_US", "uk_UA", "ru_RU", "be_BY"};
    for (std::size_t i = 0; i < 4; ++i) {
        const repair::Language language = repair::language_of_layout(layouts, i);
        std::u32string letters = language.letters;
        std::sort(letters.begin(), letters.end() - 1);
        std::u32string sorted = expected[i];
        std::sort(sorted.begin(), sorted.end() - 1);
        EXPECT_EQ(utf8::encode(letters), utf8::encode(sorted)) << layouts.names[i];
        EXPECT_EQ(language.dictionary, dictionaries[i]);
    }
}

// Without an X server: the system's keyboard configuration when it names two layouts or more
// that xkeyboard-config has, else us,ua.
TEST(SystemLayouts, FromTheConfigurationElseUsUa) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display == nullptr ? "" : display;
    ::unsetenv("DISPLAY");
    const fs::path config =
        fs::temp_directory_path() / ("nimbra-keyboard-" + std::to_string(::getpid()));
    const std::pair<const char*, const char*> cases[] = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"us,ru\"\nXKBVARIANT=\"\"\n", "us,ru"},
        {"XKBLAYOUT=us,ua,ru\nXKBVARIANT=',legacy,'\n", "us,ua(legacy),ru"},
        {"XKBLAYOUT=\"us\"\n", "us,ua"},
        {"XKBLAYOUT=\"us,xx\"\n", "us,ua"},
        {"", "us,ua"},
    };
    for (const auto& [text, layouts] : cases) {
        std::ofstream(config) << text;
        EXPECT_EQ(keyboard::system_layouts(config.string()).joined(), layouts) << text;
    }
    fs::remove(config);
    EXPECT_EQ(keyboard::system_layouts(config.string()).joined(), "us,ua");
    if (display != nullptr) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    }
}

} // namespace
