#pragma once
// Output shared by the command-line programs: writing whole byte strings to a descriptor, and
// one-line messages on standard error in the form "program: message".

#include <string>
#include <string_view>

namespace nimbra::report {

// Writes all of `bytes` to the file descriptor; false (with errno set) on failure.
bool write_all(int fd, std::string_view bytes);

// The program's name that every message starts with; main() sets it once, before anything can
// be reported. `name` must outlive the program (a string literal).
void set_program_name(std::string_view name);

// Writes "program: message" and a newline to standard error, in one write.
void say(std::string_view message);

// say(), then gives back `status`, for `return complain(...)`.
int complain(int status, std::string_view message);

// `text` with its control characters written as escapes (\n, \t, \r, \x1b, \u009b), so that a
// message repeating what the user gave stays on one line and sends the terminal no controls.
std::string printable(std::string_view text);

// printable(text) in single quotes, as the messages quote an argument.
std::string quoted(std::string_view text);

} // namespace nimbra::report
