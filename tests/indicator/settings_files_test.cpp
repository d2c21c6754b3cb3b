// The settings window's edits of auto.conf and auto-exclude: a setting's own line changes, every
// other line the user wrote stays.

#include "indicator/settings_files.h"
#include "typing/auto_config.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace nimbra::indicator;
namespace fs = std::filesystem;

TEST(SettingsFiles, ASettingChangesOnlyItsOwnLine) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"", "pause-key", "F9", "pause-key=F9\n"},
        {"# my keys\nrepair-key=Shift+Pause\n", "pause-key", "F9",
         "# my keys\nrepair-key=Shift+Pause\npause-key=F9\n"},
        {"Pause-Key = Pause  # the old one\nlayouts=us,ua", "pause-key", "none",
         "pause-key=none # the old one\nlayouts=us,ua\n"},
        {"pause-key=F1\nlayouts=us,ua\npause-key=F2\n", "pause-key", "F3",
         "layouts=us,ua\npause-key=F3\n"},
        {"a line no program reads\n#pause-key=F1\n", "pause-key", "F3",
         "a line no program reads\n#pause-key=F1\npause-key=F3\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_setting(c.text, c.name, c.value), c.expected) << c.text;
    }
    const std::string edited = with_setting("repair-key=Ctrl+F12\n", "notifications", "off");
    const auto config = nimbra::typing::AutoConfig::parse(with_setting(edited, "layouts", "us,ru"));
    EXPECT_EQ(config.repair_key.name(), "Ctrl+F12");
    EXPECT_FALSE(config.notifications);
    EXPECT_EQ(config.layouts, "us,ru");
    EXPECT_TRUE(config.problems.empty()) << config.problems.front();
}

TEST(SettingsFiles, ExcludedClassesComeAndGoByTheirLines) {
    const std::string text = "# mine\nKeePassXC\n!xterm\n  Remmina \n";
    EXPECT_EQ(excluded_classes(text), (std::vector<std::string>{"KeePassXC", "Remmina"}));
    EXPECT_EQ(with_excluded(text, "Gimp", true), text + "Gimp\n");
    EXPECT_EQ(with_excluded(text, "KeePassXC", true), text) << "there already";
    EXPECT_EQ(with_excluded(text, "Remmina", false), "# mine\nKeePassXC\n!xterm\n");
    EXPECT_EQ(with_excluded(text, "xterm", false), text) << "a !line is the user's own";
}

// What the user wrote after the window read the file is there after the window wrote it; a file
// too large to be the user's settings is left as it is.
TEST(SettingsFiles, EachWriteReadsTheFileAgainAndReplacesItWhole) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("nimbra-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string conf = (dir / "nimbra/auto.conf").string();
    ASSERT_TRUE(write_setting(conf, "pause-key", "F9"));
    std::ofstream(conf, std::ios::app) << "# added by hand\nrepair-key=F8\n";
    ASSERT_TRUE(write_setting(conf, "pause-key", "F10"));
    std::ifstream in(conf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "pause-key=F10\n# added by hand\nrepair-key=F8\n");
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string big = (dir / "big").string();
    std::ofstream(big) << std::string(2 << 20, 'x');
    EXPECT_FALSE(write_excluded(big, "Gimp", true));
    EXPECT_EQ(fs::file_size(big), 2u << 20);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "nimbra"), fs::directory_iterator()), 1)
        << "no temporary file left";
    fs::remove_all(dir);
}

} // namespace
