#pragma once
// The parts of nimbra-fix that need no display: the conversion itself, reading what the
// clipboard tools print, and telling the kinds of clipboard targets and windows apart.

#include "options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::fix {

// The text that goes in place of `text` (well-formed UTF-8): the layout repaired word by word,
// or, with options.whole or when that changes nothing, the whole text converted in the direction
// its letters call for; or the smileys explained in options.lang. Without the dictionaries the
// whole text is converted, and a line on standard error says so.
std::string convert(const Options& options, std::string_view text);

// The lines of a list a tool printed (one name a line), without empty ones.
std::vector<std::string> split_lines(std::string_view list);

// Of the data types a clipboard offers, the one to read its text in (UTF-8), if any.
std::optional<std::string> text_type(const std::vector<std::string>& types);

// The one type of the clipboard's contents that is kept while nimbra-fix borrows it: its text
// when it has any, otherwise the first data type (a MIME type such as image/png, or a list of
// copied files), otherwise the first that is not one of X11's own bookkeeping targets.
std::optional<std::string> kept_type(const std::vector<std::string>& types);

// Whether a clipboard target is one of X11's own bookkeeping targets (TARGETS, TIMESTAMP...),
// which answer about the clipboard rather than hold its data.
bool bookkeeping_target(std::string_view target);

// Whether a window class (or instance name) is that of a terminal, which pastes at its cursor.
bool terminal_class(std::string_view name);

// `name` made fit to be part of a file name: every "/" becomes "_".
std::string file_name_part(std::string_view name);

// wtype's arguments that press `keys` ("shift+Insert": -M shift -k Insert -m shift).
std::vector<std::string> wtype_arguments(std::string_view keys);

} // namespace nimbra::fix
