// The indicator's menu as a panel receives it (IBus's property objects, no bus), and the guard
// at the engine's entries from C.

#include "auto/ibus/from_c.h"
#include "auto/ibus/layout_menu.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nimbra::auto_ibus::from_c;
using nimbra::auto_ibus::LayoutMenu;

std::string symbol_of(IBusProperty* property) {
    return ibus_text_get_text(ibus_property_get_symbol(property));
}

// The states of the menu's choices, "x" for a checked one: "-x".
std::string states_of(IBusPropList* choices) {
    std::string states;
    for (guint i = 0; IBusProperty* each = ibus_prop_list_get(choices, i); ++i) {
        states += ibus_property_get_state(each) == PROP_STATE_CHECKED ? 'x' : '-';
    }
    return states;
}

class LayoutMenuTest : public testing::Test {
protected:
    nimbra::repair::KeyboardLayouts layouts_{{"us", "ua(legacy)"}, {{}, {}}};
    LayoutMenu menu_{layouts_};
};

TEST_F(LayoutMenuTest, RegistersWithTheLayoutInUseChecked) {
    IBusPropList* registered = menu_.registered_showing(1);
    IBusProperty* mode = ibus_prop_list_get(registered, 0);
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(ibus_property_get_key(mode), "InputMode");
    EXPECT_EQ(symbol_of(mode), "ua");
    EXPECT_EQ(states_of(ibus_property_get_sub_props(mode)), "-x");
    // Registered anew (the next focused field), it is shown anew.
    EXPECT_EQ(
        states_of(ibus_property_get_sub_props(ibus_prop_list_get(menu_.registered_showing(0), 0))),
        "x-");
}

TEST_F(LayoutMenuTest, ASwitchUpdatesEachChoiceByItself) {
    menu_.registered_showing(0);
    EXPECT_TRUE(menu_.show(0).empty()) << "shown already";
    const std::vector<IBusProperty*> updates = menu_.show(1);
    ASSERT_EQ(updates.size(), 3U);
    EXPECT_STREQ(ibus_property_get_key(updates[0]), "InputMode");
    EXPECT_EQ(symbol_of(updates[0]), "ua");
    // A panel looks each choice up by its own key: the menu's update carries no states of them.
    EXPECT_STREQ(ibus_property_get_key(updates[1]), "nimbra.layout.0");
    EXPECT_EQ(ibus_property_get_state(updates[1]), PROP_STATE_UNCHECKED);
    EXPECT_STREQ(ibus_property_get_key(updates[2]), "nimbra.layout.1");
    EXPECT_EQ(ibus_property_get_state(updates[2]), PROP_STATE_CHECKED);
    EXPECT_EQ(menu_.show(0).size(), 3U) << "and back";
}

TEST_F(LayoutMenuTest, TellsTheLayoutAChoiceOfTheMenuPicked) {
    struct Case {
        const char* property;
        guint state;
        std::optional<std::size_t> layout;
    };
    const Case cases[] = {
        {"nimbra.layout.1", PROP_STATE_CHECKED, 1},
        {"nimbra.layout.0", PROP_STATE_CHECKED, 0},
        {"nimbra.layout.1", PROP_STATE_UNCHECKED, std::nullopt},
        {"nimbra.layout.2", PROP_STATE_CHECKED, std::nullopt},
        {"nimbra.layout.1x", PROP_STATE_CHECKED, std::nullopt},
        {"nimbra.layout.", PROP_STATE_CHECKED, std::nullopt},
        {"InputMode", PROP_STATE_CHECKED, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_.chosen(c.property, c.state), c.layout) << c.property << " " << c.state;
    }
}

TEST(FromC, AnExceptionEndsAtTheBoundaryWithTheFallback) {
    EXPECT_EQ(from_c("a key", FALSE, [] { return TRUE; }), TRUE);
    EXPECT_EQ(from_c("a key", FALSE, []() -> gboolean { throw std::runtime_error("broken"); }),
              FALSE);
    EXPECT_EQ(from_c("a key", 7, []() -> int { throw 1; }), 7);
    bool ran = false;
    from_c("a reset", [&] {
        ran = true;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(ran);
}

} // namespace
