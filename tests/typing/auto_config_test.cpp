// nimbra-auto's settings file: the keys it names, and a file that says something wrong or nothing.

#include "typing/auto_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using nimbra::typing::AutoConfig;
using nimbra::typing::Hotkey;
using nimbra::typing::parse_hotkey;

TEST(Hotkey, ReadsModifiersInAnyCaseAndKeepsTheKeysymsName) {
    struct Case {
        const char* text;
        std::optional<Hotkey> key;
    };
    const Case cases[] = {
        {"Shift+Pause", Hotkey{Hotkey::shift, "Pause"}},
        {" ctrl + alt + f12 ", Hotkey{Hotkey::control | Hotkey::alt, "F12"}},
        {"Super+BackSpace", Hotkey{Hotkey::super, "BackSpace"}},
        {"Control+Shift+k", Hotkey{Hotkey::control | Hotkey::shift, "k"}},
        {"Pause", Hotkey{0, "Pause"}},
        {"none", Hotkey{}},
        {"NONE", Hotkey{}},
        {"", std::nullopt},
        {"Shift+", std::nullopt},
        {"Shift", std::nullopt},
        {"Hyper+Pause", std::nullopt},
        {"Ctrl++", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_hotkey(c.text), c.key) << c.text;
    }
    EXPECT_EQ(Hotkey({Hotkey::shift | Hotkey::control, "Pause"}).name(), "Ctrl+Shift+Pause");
    EXPECT_EQ(Hotkey{}.name(), "none");
    EXPECT_EQ(parse_hotkey(Hotkey({Hotkey::alt | Hotkey::super, "Print"}).name()),
              Hotkey({Hotkey::alt | Hotkey::super, "Print"}));
}

TEST(AutoConfigFile, NamesBothKeysAndKeepsTheDefaultsOfLinesItCannotRead) {
    const AutoConfig defaults = AutoConfig::parse("");
    EXPECT_EQ(defaults.repair_key, Hotkey({Hotkey::shift, "Pause"}));
    EXPECT_EQ(defaults.pause_key, Hotkey({0, "Pause"}));
    EXPECT_TRUE(defaults.problems.empty());

    const AutoConfig config = AutoConfig::parse("# my keys\n"
                                                "\n"
                                                "repair-key = Ctrl+Alt+R   # the right hand\r\n"
                                                "pause-key=none\n"
                                                "pause-key=Hyper+P\n"
                                                "colour=blue\n"
                                                "repair-key");
    EXPECT_EQ(config.repair_key, Hotkey({Hotkey::control | Hotkey::alt, "R"}));
    EXPECT_TRUE(config.pause_key.none()) << "a wrong line later keeps what came before";
    EXPECT_EQ(config.problems, (std::vector<std::string>{"line 5: not a key: Hyper+P",
                                                         "line 6: not a setting: colour=blue",
                                                         "line 7: not a setting: repair-key"}));
}

TEST(AutoConfigFile, FollowsXdgConfigHomeAndReadsNothingFromAMissingFile) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "nimbra-conf";
    std::filesystem::create_directories(folder / "nimbra");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old == nullptr ? "" : old;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(AutoConfig::default_path(), (folder / "nimbra/auto.conf").string());
    std::filesystem::remove(folder / "nimbra/auto.conf");
    EXPECT_EQ(AutoConfig::read().repair_key, Hotkey({Hotkey::shift, "Pause"}));
    std::ofstream(folder / "nimbra/auto.conf") << "repair-key=F9\n";
    EXPECT_EQ(AutoConfig::read().repair_key, Hotkey({0, "F9"}));
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_TRUE(AutoConfig::default_path().ends_with("/.config/nimbra/auto.conf"));
    if (old == nullptr) {
        unsetenv("XDG_CONFIG_HOME");
    } else {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
