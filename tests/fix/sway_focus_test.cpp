#include "press/sway_focus.h"

#include <gtest/gtest.h>

namespace {

using nimbra::press::focused_in_tree;

// sway marks the output and the workspace on the way down to the focused window as focused
// too, and an X11 window has a class instead of an app_id: the window, not its containers, and
// its program's name, whichever it has.
TEST(SwayFocus, FindsTheFocusedWindowAndItsProgram) {
    struct Case {
        const char* name;
        const char* tree;
        const char* id;
        const char* app;
    };
    const Case cases[] = {
        {"tiled, beside another",
         R"({"id":1,"focused":false,"nodes":[{"id":3,"type":"workspace","focused":false,"nodes":[
            {"id":4,"focused":false,"app_id":"org.gnome.TextEditor","nodes":[]},
            {"id":5,"focused":true,"app_id":"foot","nodes":[]}]}]})",
         "5", "foot"},
        {"floating",
         R"({"id":1,"nodes":[{"id":3,"nodes":[],"floating_nodes":[
            {"id":9,"focused":true,"app_id":"firefox"}]}]})",
         "9", "firefox"},
        {"an X11 window",
         R"({"id":1,"nodes":[{"id":7,"focused":true,"app_id":null,
            "window_properties":{"class":"XTerm","instance":"xterm"}}]})",
         "7", "XTerm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto focused = focused_in_tree(c.tree);
        ASSERT_TRUE(focused.has_value());
        EXPECT_EQ(focused->id, c.id);
        EXPECT_EQ(focused->app, c.app);
    }
}

TEST(SwayFocus, NoneOnAnEmptyWorkspaceOrAnswerNotJson) {
    // An empty workspace is focused itself; it is no window, and nothing may be typed into it.
    EXPECT_FALSE(focused_in_tree(R"({"id":1,"nodes":[{"id":3,"type":"workspace","focused":true,
                                     "nodes":[]}]})"));
    EXPECT_FALSE(focused_in_tree("Error: unable to connect"));
    EXPECT_FALSE(focused_in_tree(""));
}

} // namespace
