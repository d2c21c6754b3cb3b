#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace nimbra::report {

bool write_all(int fd, std::string_view bytes) {
    constexpr std::size_t max_write = std::size_t{1} << 30; // one write() at most
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), std::min(bytes.size(), max_write));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

namespace {

std::string_view program = "nimbra";

} // namespace

void set_program_name(std::string_view name) {
    program = name;
}

void say(std::string_view message) {
    std::string line;
    line.reserve(program.size() + message.size() + 3);
    line.append(program).append(": ").append(message).append("\n");
    // Nowhere to report a message that cannot be written.
    (void)write_all(STDERR_FILENO, line);
}

int complain(int status, std::string_view message) {
    say(message);
    return status;
}

namespace {

// `value` written with `format`, a printf format of a hex escape.
std::string hex_escape(const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    return escape;
}

// Whether `text` starts with a C1 control, U+0080-U+009F: the UTF-8 pairs C2 80 to C2 9F.
bool starts_c1_control(std::string_view text) noexcept {
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
           static_cast<unsigned char>(text[1]) >= 0x80 &&
           static_cast<unsigned char>(text[1]) < 0xA0;
}

} // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += hex_escape("\\x%02x", byte);
        } else if (starts_c1_control(text.substr(i))) {
            out += hex_escape("\\u%04x", static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    return "'" + printable(text) + "'";
}

} // namespace nimbra::report
