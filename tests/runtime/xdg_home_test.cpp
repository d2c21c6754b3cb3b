// The XDG folder rule and the session bus's address, each read from a given environment.

#include "runtime/session_bus.h"
#include "runtime/xdg_home.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace nimbra::runtime;

using Variables = std::map<std::string, std::string>;

Environment from(const Variables& variables) {
    return [&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

TEST(XdgHome, TakesTheVariableThenHomeAndOnlyFullPaths) {
    struct Case {
        Variables variables;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf"},
        {{{"HOME", "/home/u"}}, "/home/u/.config"},
        {{{"HOME", "/home/u/"}}, "/home/u/.config"},
        {{{"HOME", "/"}}, "/.config"},
        // A relative or empty XDG variable is ignored, as the base-directory rule says.
        {{{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u"}}, "/home/u/.config"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config"},
        // A relative HOME is refused, not taken relative to wherever the program started.
        {{{"HOME", "home/u"}}, std::nullopt},
        {{{"HOME", ""}}, std::nullopt},
        {{{"XDG_CONFIG_HOME", "conf"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.variables) {
            shown += name + "=" + value + " ";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(find_xdg_home(config_home, from(c.variables)), c.expected);
        if (c.expected) {
            EXPECT_EQ(xdg_home(config_home, from(c.variables)), *c.expected);
        } else {
            EXPECT_THROW(xdg_home(config_home, from(c.variables)), NoHomeError);
        }
    }
}

TEST(XdgHome, EachKindHasItsVariableAndFolder) {
    const Variables home{{"HOME", "/h"}};
    EXPECT_EQ(find_xdg_home(data_home, from(home)), "/h/.local/share");
    EXPECT_EQ(find_xdg_home(cache_home, from(home)), "/h/.cache");
    const Variables data{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}};
    EXPECT_EQ(find_xdg_home(data_home, from(data)), "/d");
    EXPECT_EQ(find_xdg_home(cache_home, from(data)), "/c");
    EXPECT_EQ(find_xdg_home(config_home, from(data)), "/h/.config");
}

TEST(XdgHome, NoHomeIsOneLineNamingWhatIsMissing) {
    try {
        xdg_home(config_home, from({}));
        FAIL() << "no error";
    } catch (const NoHomeError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("XDG_CONFIG_HOME"), std::string::npos) << message;
        EXPECT_NE(message.find("HOME"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// The session bus: the variable when it is set and not empty, else the socket in the run-time
// folder when one listens there, else none (GLib and libdbus would start a bus of their own).
TEST(SessionBus, VariableThenRuntimeSocketElseNone) {
    char pattern[] = "/tmp/nimbra-bus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string runtime = pattern;
    const std::string empty_runtime = runtime + "/empty";
    ASSERT_EQ(mkdir(empty_runtime.c_str(), 0700), 0);
    const std::string socket_path = runtime + "/bus";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        Variables variables;
        std::string expected;
    };
    const Case cases[] = {
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=/x"},
        {{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=" + socket_path},
        {{{"XDG_RUNTIME_DIR", runtime}}, "unix:path=" + socket_path},
        {{{"DBUS_SESSION_BUS_ADDRESS", ""}}, ""},
        {{{"XDG_RUNTIME_DIR", empty_runtime}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.variables) {
            shown += name + "=" + value + " ";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(session_bus_address(from(c.variables)), c.expected);
    }
    close(fd);
    unlink(socket_path.c_str());
    rmdir(empty_runtime.c_str());
    rmdir(runtime.c_str());
}

} // namespace
