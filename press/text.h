#pragma once
// The parts of nimbra-fix that need no display: the conversion itself, reading what the
// clipboard tools print, and telling the kinds of clipboard targets and windows apart.

#include "press/press_options.h"
#include "repair/keyboard_layouts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::press {

// The text that goes in place of `text` (well-formed UTF-8): the layout repaired word by word,
// or, with options.whole or when that changes nothing, the whole text converted in the direction
// its letters call for; or the smileys explained in options.lang. Without the dictionaries the
// whole text is converted, and a line on standard error says so.
std::string convert(const Options& options, std::string_view text);

// Whether convert() turns the case of `text` as well, a line of it typed with Caps Lock on by
// mistake ("hELLO" is "Hello").
bool turns_case(const Options& options, std::string_view text);

// Called before the repair compiles the dictionaries into its cache (on the first use), which
// takes a second or so.
void set_dictionary_build_notice(std::function<void()> notice);
// The keyboard layouts of `options` (--layouts, else the system's), read once until
// read_layouts_again(); throws keyboard::LayoutError as keyboard::layouts_for() does.
const repair::KeyboardLayouts& keyboard_layouts(const Options& options);
// The next keyboard_layouts() reads them again: a process that presses more than once (nimbra-auto)
// follows the keyboard's changes.
void read_layouts_again();

// Opens the repair between the layouts of `options` (compiling the dictionaries on the first
// use) ahead of convert() and repair_before_cursor().
void prepare_repair(const Options& options);

// What goes in place of the end of a line typed before the cursor: `line` from byte `begin` on
// becomes `text`.
struct Replacement {
    std::size_t begin = 0;
    std::string text;
};

// The repair of the text before the cursor on its line (well-formed UTF-8, no newline), for
// --line and --word and for a press with nothing selected: words are those between white space,
// and a word the repair judges correct is never converted. With Scope::word only the last word
// (and the spaces after it) is replaced. When the repair finds nothing to change on the whole
// line, the last word with letters (the one just typed) and what follows it are converted whole.
// nullopt when nothing changes. The smileys are explained on the whole line, or in the last word.
std::optional<Replacement> repair_before_cursor(const Options& options, std::string_view line);

// The line the cursor is on, of the text from the start of the field to the cursor.
std::string_view last_line(std::string_view before_cursor);

// How many presses of the Left key cross `text` (well-formed UTF-8): one for each character as
// the user sees it, however many code points it is made of (an accent, an emoji's joined parts
// and its skin tone, a flag's pair, a carriage return with its newline).
std::size_t cursor_steps(std::string_view text);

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

} // namespace nimbra::press
