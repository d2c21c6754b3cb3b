// fcitx5's keyboard input methods read as XKB layouts and back, and a group's layouts: what the
// addon types on when auto.conf chooses none, and the keyboard it shows after a repair.

#include "auto/fcitx5/keyboard_names.h"

#include <gtest/gtest.h>

namespace {

using namespace nimbra::auto_fcitx5;

TEST(KeyboardNames, ReadsLayoutsAndVariantsBothWays) {
    struct Case {
        std::string_view input_method;
        std::string_view layout;
    };
    const Case cases[] = {
        {"keyboard-us", "us"},
        {"keyboard-ua", "ua"},
        {"keyboard-ua-legacy", "ua(legacy)"},
        // a variant's name may hold dashes of its own
        {"keyboard-us-alt-intl", "us(alt-intl)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_of_input_method(c.input_method), std::string(c.layout)) << c.input_method;
        EXPECT_EQ(input_method_of_layout(c.layout), c.input_method) << c.layout;
    }
}

TEST(KeyboardNames, OtherInputMethodsHaveNoLayout) {
    for (const std::string_view name :
         {"pinyin", "keyboard-", "keyboard--legacy", "keyboard-ua-", "mozc", "keyboardus"}) {
        EXPECT_EQ(layout_of_input_method(name), std::nullopt) << name;
    }
}

TEST(KeyboardNames, AGroupsLayoutsInOrderEachOnceWithoutItsOtherInputMethods) {
    EXPECT_EQ(layouts_of_group({"keyboard-us", "pinyin", "keyboard-ua-legacy", "keyboard-us"}),
              "us,ua(legacy)");
    EXPECT_EQ(layouts_of_group({"pinyin", "mozc"}), "");
    EXPECT_EQ(layouts_of_group({}), "");
}

} // namespace
