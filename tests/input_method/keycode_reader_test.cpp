// The physical key of each key event, in IBus's numbering (evdev's, X's less 8) and in X's own,
// which IBus's Wayland bridge on KDE hands, with the keyval read from the desktop's keymap.

#include "input_method/keycode_reader.h"
#include "keyboard/xkb_keys.h"
#include "typing/key_strokes.h"

#include <gtest/gtest.h>

namespace {

using nimbra::input_method::KeycodeReader;

constexpr std::size_t us = 0;
constexpr std::size_t ua = 1;

class KeycodeReaderTest : public testing::TestWithParam<std::uint32_t> {
protected:
    static void SetUpTestSuite() {
        layouts_ =
            nimbra::keyboard::with_iso_key(nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}}));
    }
    // What the front end numbers the key with X keycode `x`.
    std::uint32_t handed(std::uint32_t x) const { return x - GetParam(); }

    static inline std::optional<nimbra::repair::KeyboardLayouts> layouts_;
};

INSTANTIATE_TEST_SUITE_P(Numbering, KeycodeReaderTest, testing::Values(8U, 0U),
                         [](const auto& info) { return info.param == 8 ? "IBus" : "X"; });

TEST_P(KeycodeReaderTest, FindsEveryKeyOfALineOnEitherDesktopLayout) {
    struct Case {
        std::size_t desktop; // the layout of the desktop's keymap, which the keyvals come from
        std::u32string_view line;
    };
    const Case cases[] = {
        {us, U"Hello, world! 1234 (x<y) \"quote\" \\ ~ \r\t"},
        {ua, U"Привіт, світ! Ґанок/Їжак 5 \r"},
    };
    for (const Case& c : cases) {
        KeycodeReader reader(*layouts_);
        const auto keys = nimbra::typing::keys_for(*layouts_, c.desktop, c.line);
        ASSERT_TRUE(keys);
        for (const nimbra::typing::Key& key : *keys) {
            const char32_t keyval = layouts_->at(c.desktop, key.keycode, key.level);
            EXPECT_EQ(reader.x_keycode(handed(key.keycode), keyval), key.keycode)
                << "the key of U+" << std::hex << static_cast<std::uint32_t>(keyval);
        }
        EXPECT_EQ(reader.offset(), GetParam());
    }
}

TEST_P(KeycodeReaderTest, KeysWithoutACharacterGoByTheNumberingLastTold) {
    constexpr std::uint32_t h_key = 43;
    constexpr std::uint32_t left_key = 113;
    constexpr std::uint32_t backspace_key = 22;
    KeycodeReader reader(*layouts_);
    EXPECT_EQ(reader.x_keycode(handed(h_key), U'h'), h_key);
    EXPECT_EQ(reader.x_keycode(handed(left_key), 0), left_key);
    EXPECT_EQ(reader.x_keycode(handed(backspace_key), 0), backspace_key);
    // A desktop keymap none of the user's layouts (de: "z" where us has "y"): the key as numbered.
    constexpr std::uint32_t y_key = 29;
    EXPECT_EQ(reader.x_keycode(handed(y_key), U'z'), y_key);
}

} // namespace
