#pragma once
// The windows where nimbra-auto reads nothing, by window class (WM_CLASS, either of its two
// names, in any case): built-in ones (password managers, pinentry, screen lockers, remote
// desktops, virtual machines, game launchers) and the user's file
// $XDG_CONFIG_HOME/nimbra/auto-exclude (else ~/.config/nimbra/auto-exclude): one class a line,
// `#` starting a comment, `name*` for every class that starts with `name`, and `!name` taking a
// built-in one off.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::autotype {

class ExclusionList {
public:
    // The built-in classes alone.
    ExclusionList();

    // The built-in classes with the user's file's lines (none when the file is missing), as far
    // as its first runtime::user_file_limit bytes go; one line on standard error says when the
    // file goes on past them.
    static ExclusionList load();
    // The user's file's path; throws runtime::NoHomeError when the user has no folder for
    // settings (neither XDG_CONFIG_HOME nor HOME a full path), as load() does.
    static std::string user_file();

    // Adds the file's lines to the list.
    void read(std::istream& lines);
    // Whether a window of `wm_class` is left alone: the class's name, or its two names (instance
    // and class) as WM_CLASS holds them, each ended by a NUL.
    bool excludes(std::string_view wm_class) const;

private:
    void add(std::string_view entry);
    void take_off(std::string_view entry);
    bool matches(std::string_view name) const;

    std::vector<std::string> entries_; // lower case; a prefix when ending in '*'
};

} // namespace nimbra::autotype
