// Checks what nimbra-text does before the engines: its option parser on drawn argument vectors
// (it returns a consistent command line or throws UsageError, which the program turns into exit
// status 2, and never anything else), and its reader, which hands out an input's well-formed
// UTF-8 in whole characters and stops at the first bad byte, over a pipe and over a regular file
// read through a small buffer.

#include "cli/cli_options.h"
#include "cli/io.h"
#include "conversion/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbra;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

// ---- the option parser ------------------------------------------------------------------------

std::vector<std::string> draw_arguments(FuzzedDataProvider& in) {
    static const char* const words[] = {"layout",   "explain", "-r",     "--reverse", "-a",
                                        "--auto",   "-l",      "--lang", "--lang=",   "--lang=eng",
                                        "ua",       "rus",     "eng",    "de",        "--rule",
                                        "--",       "-",       "-h",     "--help",    "--version",
                                        "file.txt", "",        "-x",     "--lang=rus", "-s",
                                        "--smart"};
    constexpr std::size_t word_count = sizeof words / sizeof words[0];
    std::vector<std::string> args;
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            args.push_back(in.ConsumeRandomLengthString(8)); // any bytes, not only UTF-8
        } else {
            args.emplace_back(words[in.ConsumeIntegralInRange<std::size_t>(0, word_count - 1)]);
        }
    }
    return args;
}

// A command line that asks for exactly what `options` holds.
std::vector<std::string> spelled_out(const cli::Options& options) {
    std::vector<std::string> args{options.command == cli::Command::layout ? "layout" : "explain"};
    if (options.reverse) {
        args.emplace_back("-r");
    }
    if (options.smart) {
        args.emplace_back("--smart");
    }
    if (options.auto_direction) {
        args.emplace_back("--auto");
    }
    if (options.command == cli::Command::explain) {
        args.insert(args.end(), {"--lang", options.lang});
    }
    for (const auto& row : options.rules) {
        args.insert(args.end(), {"--rule", utf8::encode(row.from), utf8::encode(row.to)});
    }
    args.emplace_back("--");
    args.insert(args.end(), options.files.begin(), options.files.end());
    return args;
}

bool same(const cli::Options& a, const cli::Options& b) {
    if (a.rules.size() != b.rules.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.rules.size(); ++i) {
        if (a.rules[i].from != b.rules[i].from || a.rules[i].to != b.rules[i].to) {
            return false;
        }
    }
    return a.command == b.command && a.reverse == b.reverse &&
           a.auto_direction == b.auto_direction && a.smart == b.smart && a.lang == b.lang &&
           a.files == b.files;
}

void check_options(FuzzedDataProvider& in) {
    const std::vector<std::string> args = draw_arguments(in);
    cli::Options options;
    try {
        options = cli::parse(args);
    } catch (const cli::UsageError& e) {
        require(*e.what() != '\0', "a usage error without a message");
        return;
    }
    if (options.command == cli::Command::help || options.command == cli::Command::version) {
        return;
    }
    require(!(options.reverse && options.auto_direction), "--reverse with --auto");
    require(!(options.smart && (options.reverse || options.auto_direction)),
            "--smart with --reverse or --auto");
    require(options.lang == "ua" || options.lang == "rus" || options.lang == "eng", "language");
    require(options.rules.size() <= sorvandine_rules::custom_row_count, "too many rules");
    if (options.command == cli::Command::layout) {
        require(options.rules.empty() && options.lang == "ua", "explain options on layout");
    } else {
        require(!options.reverse && !options.auto_direction && !options.smart,
                "layout options on explain");
    }
    try {
        require(same(cli::parse(spelled_out(options)), options), "parsed again differently");
    } catch (const cli::UsageError&) {
        require(false, "parsed again as a usage error");
    }
}

// ---- the reader -------------------------------------------------------------------------------

// Standard input comes as a pipe or a regular file; the bytes fit in a pipe's buffer.
cli::Input input_holding(const std::string& bytes, bool regular) {
    cli::Input input;
    input.name = "-";
    int fds[2] = {-1, -1};
    if (regular) {
        fds[0] = ::memfd_create("fuzz_cli", MFD_CLOEXEC);
        fds[1] = ::dup(fds[0]);
    } else {
        require(::pipe2(fds, O_CLOEXEC) == 0, "pipe");
    }
    require(fds[0] >= 0 && fds[1] >= 0, "descriptors");
    require(::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
            "write");
    ::close(fds[1]);
    input.fd = cli::Fd::owned(fds[0]);
    input.regular = regular;
    return input;
}

// Reads as nimbra-text does: complete lines while they come, everything once the buffer is full.
std::string read_all(cli::Utf8Reader& reader) {
    std::string got;
    while (reader.fill()) {
        const std::string_view text = reader.text();
        const std::size_t line_end = text.rfind('\n');
        const std::size_t n = reader.full()                        ? text.size()
                              : line_end == std::string_view::npos ? 0
                                                                   : line_end + 1;
        got.append(text.substr(0, n));
        reader.take(n);
    }
    got.append(reader.text());
    return got;
}

void check_reader(FuzzedDataProvider& in) {
    const bool regular = in.ConsumeBool();
    const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(4, 64);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::size_t bad = utf8::find_invalid(bytes);
    const std::string good = bytes.substr(0, bad == utf8::npos ? bytes.size() : bad);

    const cli::Input input = input_holding(bytes, regular);
    cli::Utf8Reader reader(input, capacity);
    require(read_all(reader) == good, "Utf8Reader text");
    require(reader.bad_byte() == (bad == utf8::npos ? std::nullopt : std::optional(bad)),
            "Utf8Reader::bad_byte");
    if (regular) {
        // A file is read again for its conversion, and checked again as it is.
        cli::Utf8Reader again(input, capacity);
        require(read_all(again) == good, "Utf8Reader over a file read again");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        check_options(in);
    } else {
        check_reader(in);
    }
    return 0;
}
