// Where nimbra-auto reads nothing: the excluded window classes and the user's file of them, and
// the policy that joins them with the password field's focus.

#include "auto/privacy/exclusion_list.h"
#include "auto/privacy/privacy_policy.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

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

class FakeFocus : public SecretFocus {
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
