// The engine's command line, as ibus-daemon gives it from the component file or a user by hand.

#include "auto/ibus/ibus_options.h"

#include <gtest/gtest.h>

namespace {

using nimbra::auto_ibus::Options;
using nimbra::auto_ibus::parse;
using nimbra::auto_ibus::UsageError;

TEST(AutoIbusOptions, ReadsEachOptionInEitherForm) {
    const Options options = parse({"--ibus", "--layouts", "us,ua(legacy)", "--erase-with-keys"});
    EXPECT_TRUE(options.ibus);
    EXPECT_TRUE(options.erase_with_keys);
    EXPECT_EQ(options.layouts, "us,ua(legacy)");
    EXPECT_EQ(parse({"--layouts=us,ru"}).layouts, "us,ru");
    EXPECT_FALSE(parse({}).ibus);
}

TEST(AutoIbusOptions, RefusesInOneLine) {
    for (const auto& args :
         {std::vector<std::string>{"--layouts"}, std::vector<std::string>{"--bogus"},
          std::vector<std::string>{"us,ua"}}) {
        try {
            parse(args);
            ADD_FAILURE() << "accepted " << args.front();
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

} // namespace

// The settings window's choice counts unless --layouts says otherwise; a hand-written list that
// does not parse is left out with one line, and the keyboard's own layouts are used.
TEST(AutoIbusOptions, TheLayoutsChosenInTheSettingsUnlessTheCommandLineSays) {
    struct Case {
        const char* option;
        const char* chosen;
        const char* used;
        bool problem;
    };
    const Case cases[] = {
        {"us,ru", "us,ua", "us,ru", false},
        {"", "us,ua(legacy)", "us,ua(legacy)", false},
        {"", "", "", false},
        {"", "us,,ua", "", true},
    };
    for (const Case& c : cases) {
        nimbra::auto_ibus::Options options;
        options.layouts = c.option;
        std::string problem;
        EXPECT_EQ(nimbra::auto_ibus::layouts_to_use(options, c.chosen, problem), c.used)
            << c.chosen;
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
}
