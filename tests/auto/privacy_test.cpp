// Where nimbra-auto reads nothing: the excluded window classes and the user's file of them, and
// the policy that joins them with the password field's focus.

#include "auto/privacy/exclusion_list.h"
#include "auto/privacy/privacy_policy.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace nimbra::autotype;
using namespace std::string_literals;

struct ClassCase {
    std::string wm_class;
    bool excluded;
};

TEST(ExclusionListTest, BuiltInClassesInAnyCaseEitherName) {
    const ExclusionList list;
    const ClassCase cases[] = {
        {"KeePassXC", true},
        {"keepassxc\0KeePassXC\0"s, true},
        {"pinentry-gtk-2", true}, // every pinentry
        {"Pinentry-qt", true},
        {"org.remmina.Remmina", true},
        {"xfreerdp\0xfreerdp\0"s, true},
        {"Vncviewer", true},
        {"steam_app_440", true},
        {"nimbra\0NIMBRA\0"s, true}, // NIMBRA's own window
        {"nimbra-settings", true},
        {"navigator\0firefox\0"s, false},
        {"xterm\0XTerm\0"s, false},
        {"gedit", false},
        {"keepassxc-notes", false}, // whole names only, unless a prefix
        {"", false},
        {"\0\0"s, false},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(list.excludes(c.wm_class), c.excluded) << c.wm_class;
    }
}

TEST(ExclusionListTest, UsersLinesAddPrefixesAndTakeOff) {
    ExclusionList list;
    std::istringstream file("# my windows\n"
                            "  Telegram  \n"
                            "\n"
                            "work-vpn*   # every one of them\n"
                            "!steam\n"
                            "! KeePassXC\r\n"
                            "#xterm\n");
    list.read(file);
    const ClassCase cases[] = {
        {"telegramdesktop\0TelegramDesktop\0"s, false},
        {"TELEGRAM", true},
        {"work-vpn-client", true},
        {"work-vp", false},
        {"Steam", false},
        {"keepassxc", false},
        {"steam_app_440", true}, // only the line taken off
        {"xterm", false},
        {"# my windows", false},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(list.excludes(c.wm_class), c.excluded) << c.wm_class;
    }
}

// The user's file is found by the XDG rule; with no folder for settings to look in it is an error
// of one line, not a file at the root of the file system.
TEST(ExclusionListTest, UsersFileFollowsTheXdgRuleOrIsRefused) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> config = saved("XDG_CONFIG_HOME");
    const std::optional<std::string> home = saved("HOME");

    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    EXPECT_EQ(ExclusionList::user_file(), "/x/conf/nimbra/auto-exclude");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(ExclusionList::user_file(), "/home/u/.config/nimbra/auto-exclude");
    ::setenv("HOME", "home/u", 1);
    EXPECT_THROW(ExclusionList::user_file(), std::runtime_error);
    ::unsetenv("HOME");
    EXPECT_THROW(ExclusionList::load(), std::runtime_error);

    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", config}, {"HOME", home}}) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

class FakeFocus : public nimbra::accessibility::SecretFocus {
public:
    bool password_focused() const override { return password; }
    std::uint64_t changes() const override { return change_count; }
    void focus(bool is_password) {
        password = is_password;
        ++change_count;
    }

private:
    bool password = false;
    std::uint64_t change_count = 0;
};

// A user's file grown huge (1 GiB, sparse) is read as far as its first MiB: the classes there
// count, one line says the rest was not read, and the file is left as it was.
TEST(ExclusionListTest, AHugeUsersFileIsReadAsFarAsItsFirstMebibyte) {
    const std::filesystem::path config =
        std::filesystem::path(testing::TempDir()) / ("nimbra-exclude-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "nimbra");
    const std::filesystem::path file = config / "nimbra/auto-exclude";
    std::ofstream(file) << "NimbraPrivate\n";
    ASSERT_EQ(::truncate(file.c_str(), off_t{1} << 30), 0);
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    testing::internal::CaptureStderr();
    const ExclusionList list = ExclusionList::load();
    const std::string said = testing::internal::GetCapturedStderr();
    saved != nullptr ? ::setenv("XDG_CONFIG_HOME", before.c_str(), 1)
                     : ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(list.excludes("NimbraPrivate"));
    EXPECT_TRUE(list.excludes("KeePassXC"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("first 1 MiB"), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::file_size(file), std::uintmax_t{1} << 30);
    std::filesystem::remove_all(config);
}

TEST(PrivacyPolicyTest, PasswordFocusHoldsInItsWindowAndExclusionEverywhere) {
    FakeFocus focus;
    PrivacyPolicy policy(ExclusionList(), focus);
    EXPECT_TRUE(policy.allows("gedit", 1));
    EXPECT_FALSE(policy.allows("KeePassXC", 2));

    focus.focus(true); // a password field in window 1
    EXPECT_FALSE(policy.allows("gedit", 1));
    EXPECT_FALSE(policy.allows("gedit", 1));
    EXPECT_TRUE(policy.allows("xterm", 3)) << "a window that tells nothing of its focus";
    EXPECT_FALSE(policy.allows("gedit", 1)) << "back where the password field has the focus";

    focus.focus(false); // the focus moves on in window 1
    EXPECT_TRUE(policy.allows("gedit", 1));
    focus.focus(true); // a password field in window 4
    EXPECT_FALSE(policy.allows("firefox", 4));
    EXPECT_TRUE(policy.allows("gedit", 1));
}

} // namespace
