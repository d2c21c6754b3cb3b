// nimbra-text: the layout repair and the smiley explanation as a filter from files or standard
// input to standard output.

#include "io.h"
#include "options.h"
#include "sorvandine_rules.h"
#include "sorvandine_text_convertor.h"
#include "utf8.h"
#include "varnolite_convertor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbra;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

int complain(int status, const std::string& message) {
    const std::string line = "nimbra-text: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return status;
}

int put(std::string_view text) {
    if (!cli::write_all(STDOUT_FILENO, text)) {
        return complain(exit_failure, std::string("write error: ") + std::strerror(errno));
    }
    return exit_ok;
}

// The layout is mapped character by character, so a long text goes through in pieces of a few
// megabytes (cut between characters), each written when it is ready: less memory, and what is
// written is still only text that has been checked in full.
int write_layout(const cli::Options& options, std::string_view text) {
    constexpr std::size_t piece = std::size_t{4} << 20;
    const std::string_view mode = options.reverse ? varnolite_convertor::ukrainian_to_english
                                                  : varnolite_convertor::english_to_ukrainian;
    while (!text.empty()) {
        std::size_t cut = std::min(piece, text.size());
        while (cut < text.size() && utf8::is_continuation(static_cast<unsigned char>(text[cut]))) {
            --cut;
        }
        if (const int status = put(varnolite_convertor::get_text_utf8(text.substr(0, cut), mode));
            status != exit_ok) {
            return status;
        }
        text.remove_prefix(cut);
    }
    return exit_ok;
}

std::string explain(const cli::Options& options, std::string_view text) {
    if (options.rules.empty()) {
        return sorvandine_text_convertor::convert_utf8(text, options.lang, "default");
    }
    sorvandine_rules::replace_custom(std::span<const sorvandine_rules::CustomRow>(options.rules));
    return sorvandine_text_convertor::convert_utf8(text, options.lang, "custom");
}

int run(const std::vector<std::string>& args) {
    cli::Options options;
    try {
        options = cli::parse(args);
    } catch (const cli::UsageError& e) {
        return complain(exit_usage, e.what());
    }
    switch (options.command) {
    case cli::Command::help:
        return put(cli::help_text());
    case cli::Command::version:
        return put("nimbra-text " NIMBRA_VERSION "\n");
    case cli::Command::layout:
    case cli::Command::explain:
        break;
    }

    // Everything is read and checked before anything is written.
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    cli::Buffer input;
    for (const std::string& name : options.files) {
        const std::size_t start = input.size();
        try {
            cli::read_input(name, input);
        } catch (const cli::InputError& e) {
            return complain(exit_failure, e.what());
        }
        const std::size_t bad = utf8::find_invalid(input.view().substr(start));
        if (bad != utf8::npos) {
            return complain(exit_failure, cli::display_name(name) +
                                              ": invalid UTF-8 at byte offset " +
                                              std::to_string(bad));
        }
    }

    if (options.command == cli::Command::layout) {
        return write_layout(options, input.view());
    }
    std::string output;
    try {
        output = explain(options, input.view());
    } catch (const sorvandine_text_convertor::ResultTooLong& e) {
        const bool text = e.cause() == sorvandine_text_convertor::ResultTooLong::Cause::text;
        return complain(
            exit_failure,
            (text ? "the text is longer than " : "the rules would make the text longer than ") +
                std::to_string(e.limit()) + " characters; nothing was written");
    } catch (const std::bad_alloc&) {
        return complain(exit_failure, "out of memory; nothing was written");
    }
    return put(output);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return complain(exit_failure, e.what());
    }
}
