#pragma once
// The settings window's edits of the files nimbra-auto already reads: auto.conf (name=value a
// line) and auto-exclude (a window class a line). Each edit reads the file again just before
// writing and changes only its own line, so what the user wrote there by hand (comments, other
// settings, lines no program reads) is kept; the file is then replaced whole, atomically.

#include <string>
#include <string_view>
#include <vector>

namespace nimbra::indicator {

// The user's auto-exclude file, beside auto.conf.
std::string exclude_file_path();
// Whether the user's autostart entry ($XDG_CONFIG_HOME/autostart/nimbra-auto.desktop, written
// by nimbra-auto --enable-autostart) starts nimbra-auto with the session.
bool daemon_starts_with_session();

// `text` with the setting `name` set to `value`: its last line replaced in place (a comment at
// its end kept), an earlier one dropped, appended when there was none.
std::string with_setting(std::string_view text, std::string_view name, std::string_view value);

// The classes an auto-exclude text adds: its lines but comments, blanks and "!class" ones.
std::vector<std::string> excluded_classes(std::string_view text);
// `text` with `wm_class` added (appended) or taken out (its lines dropped).
std::string with_excluded(std::string_view text, std::string_view wm_class, bool excluded);

// The edits above made to the file at `path` as it is now, written atomically; false when it
// could not be written, or is too large to be a settings file (it is then left alone).
bool write_setting(const std::string& path, std::string_view name, std::string_view value);
bool write_excluded(const std::string& path, std::string_view wm_class, bool excluded);

} // namespace nimbra::indicator
