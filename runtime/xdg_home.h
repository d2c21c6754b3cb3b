#pragma once
// The user's own folders by the XDG base-directory rule: $XDG_CONFIG_HOME (or _DATA_, _CACHE_)
// when it is a full path, else the usual folder under $HOME. A relative value of either is
// ignored: a path taken relative to wherever the program happens to start would put the user's
// files somewhere different each time.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace nimbra::runtime {

struct XdgHome {
    const char* variable;   // XDG_CONFIG_HOME
    const char* under_home; // .config
};

inline constexpr XdgHome config_home{"XDG_CONFIG_HOME", ".config"};
inline constexpr XdgHome data_home{"XDG_DATA_HOME", ".local/share"};
inline constexpr XdgHome cache_home{"XDG_CACHE_HOME", ".cache"};

// An environment variable's value, or nullptr when it is not set (std::getenv's contract).
using Environment = std::function<const char*(const char*)>;

// Neither the XDG variable nor HOME names a folder. Its message is one line.
class NoHomeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder, or nothing when neither variable names one: for files a program can go without
// (a cache, a list of learned words).
std::optional<std::string> find_xdg_home(const XdgHome& which, const Environment& environment);
std::optional<std::string> find_xdg_home(const XdgHome& which);

// The folder; throws NoHomeError when there is none: for a file the user asked to be written or
// expects to be read.
std::string xdg_home(const XdgHome& which, const Environment& environment);
std::string xdg_home(const XdgHome& which);

} // namespace nimbra::runtime
