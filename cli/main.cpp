// nimbra-text: the layout repair and the smiley explanation as a filter from files or standard
// input to standard output, a piece at a time.

#include "cli/cli_options.h"
#include "cli/io.h"
#include "cli/read_lease.h"
#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_stream.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "conversion/varnolite_stream.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "repair/repairer.h"
#include "repair/whole_text.h"
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace nimbra;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// Writing standard output failed; errno of the failure.
struct WriteFailed {
    int error;
};

void put(std::string_view text) {
    if (!text.empty() && !report::write_all(STDOUT_FILENO, text)) {
        throw WriteFailed{errno};
    }
}

// An input's first bad byte.
struct BadInput {
    std::string name;
    std::uint64_t offset;
};

// ---- the two commands as converters of a text in pieces --------------------------------------

class Converter {
public:
    virtual ~Converter() = default;
    // A new input starts; `counts` are its letters when they are known before its text.
    virtual void begin_input(const std::optional<varnolite_convertor::LetterCounts>& counts) = 0;
    // The next whole characters; the result of what they settle is written before it returns.
    virtual void write(std::string_view text) = 0;
    // The current input has ended.
    virtual void end_input() = 0;
    // All input has ended.
    virtual void finish() = 0;
};

// The layout maps character by character, so each piece's result is ready at once. With --auto
// each input waits until its direction is known: a file's letters are counted when it is checked,
// a stream's text is held back until it ends or cli::auto_window bytes of it have come.
class LayoutConverter final : public Converter {
public:
    explicit LayoutConverter(const cli::Options& options)
        : fixed_(options.reverse ? varnolite_convertor::ukrainian_to_english
                                 : varnolite_convertor::english_to_ukrainian),
          automatic_(options.auto_direction) {}

    void begin_input(const std::optional<varnolite_convertor::LetterCounts>& counts) override {
        held_.clear();
        if (!automatic_) {
            set_mode(fixed_);
        } else if (counts) {
            set_mode(varnolite_convertor::direction_for(*counts));
        } else {
            mode_.reset();
        }
    }

    void write(std::string_view text) override {
        if (!mode_) {
            if (held_.capacity() < cli::auto_window) {
                held_.reserve(cli::auto_window + cli::Utf8Reader::default_capacity);
            }
            held_.append(text);
            if (held_.size() >= cli::auto_window) {
                decide();
            }
            return;
        }
        // In pieces, so that the mapper's buffer stays small even for the held-back text.
        constexpr std::size_t piece = cli::Utf8Reader::default_capacity;
        while (!text.empty()) {
            const std::size_t cut = utf8::boundary_before(text, piece);
            put(mapper_->map(text.substr(0, cut)));
            text.remove_prefix(cut);
        }
    }

    void end_input() override {
        if (!mode_) {
            decide();
        }
    }

    void finish() override {}

private:
    // A mapper's tables are built once for each direction the inputs take.
    void set_mode(std::string_view mode) {
        mode_ = mode;
        mapper_ = &mappers_.try_emplace(mode, mode).first->second;
    }

    // With the mode set, write() maps the held text instead of holding more, so the buffer and
    // its reservation stay for the next input.
    void decide() {
        set_mode(
            varnolite_convertor::direction_for(varnolite_convertor::count_letters_utf8(held_)));
        write(held_);
        held_.clear();
    }

    std::string_view fixed_;
    bool automatic_;
    std::optional<std::string_view> mode_;
    std::map<std::string_view, varnolite_stream::LayoutMapper> mappers_;
    varnolite_stream::LayoutMapper* mapper_ = nullptr;
    std::string held_;
};

// The word-by-word repair settles a line at a time, since a word's neighbours on its line help
// decide it: complete lines are repaired and written at once, the rest waits for more text. A
// line longer than long_line is cut at white space (or, with none, between characters).
class SmartConverter final : public Converter {
public:
    using Repair = std::function<std::string(std::string_view)>;
    explicit SmartConverter(Repair repair) : repair_(std::move(repair)) {}

    void begin_input(const std::optional<varnolite_convertor::LetterCounts>&) override {}

    void write(std::string_view text) override {
        while (!text.empty()) {
            const std::size_t room = long_line - std::min(pending_.size(), long_line);
            const std::string_view piece = text.substr(0, utf8::boundary_before(text, room));
            text.remove_prefix(piece.size());
            const std::size_t lines = piece.rfind('\n');
            if (lines == std::string_view::npos) {
                pending_.append(piece);
            } else {
                pending_.append(piece.substr(0, lines + 1));
                flush(pending_.size());
                pending_.assign(piece.substr(lines + 1));
            }
            if (full()) {
                const std::size_t space = pending_.find_last_of(" \t");
                flush(space == std::string::npos ? pending_.size() : space + 1);
            }
        }
    }

    void end_input() override { flush(pending_.size()); }
    void finish() override {}

private:
    static constexpr std::size_t long_line = std::size_t{1} << 20;
    static constexpr std::size_t longest_character = 4; // bytes of UTF-8

    // Whether the held line has no room left for one more character: then it is cut, since a
    // piece of the next text would come out empty and nothing would move.
    bool full() const { return pending_.size() + longest_character > long_line; }

    void flush(std::size_t n) {
        put(repair_(std::string_view(pending_).substr(0, n)));
        pending_.erase(0, n);
    }

    Repair repair_;
    std::string pending_;
};

// The word-by-word repair between the layouts of --layouts, else the user's; where a layout has
// no dictionary, each line retyped whole between the layouts, which is said in one line.
SmartConverter::Repair smart_repair(const std::string& layouts_option) {
    repair::KeyboardLayouts layouts = keyboard::layouts_for(layouts_option);
    try {
        return [repairer = repair::Repairer::open(layouts)](std::string_view text) {
            return repairer.repair(text);
        };
    } catch (const repair::DictionaryMissing& e) {
        // Between two Latin layouts (de,us) retyping whole changes nothing: say so.
        report::say(std::string(e.what()) + (repair::retypes_whole(layouts)
                                                 ? "; each line is converted whole"
                                                 : "; nothing is converted"));
    }
    return [layouts = std::move(layouts)](std::string_view text) {
        std::string out;
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
            out += repair::retype_whole(layouts, text.substr(0, end));
            text.remove_prefix(end);
        }
        return out;
    };
}

// The explanation runs over all inputs as one text, as if they had been joined.
class ExplainConverter final : public Converter {
public:
    explicit ExplainConverter(const cli::Options& options)
        : custom_(sorvandine_rules::build_custom(options.rules)),
          stream_(table(options), [](std::string_view piece) { put(piece); }) {}

    void begin_input(const std::optional<varnolite_convertor::LetterCounts>&) override {}
    void write(std::string_view text) override { stream_.write(text); }
    void end_input() override {}
    void finish() override { stream_.finish(); }

private:
    // The --rule table when rules are given, else the language's built-in one.
    const sorvandine_rules::RuleTable& table(const cli::Options& options) const {
        if (!options.rules.empty()) {
            return custom_;
        }
        return *sorvandine_text_convertor::table_for(options.lang, "default");
    }

    sorvandine_rules::RuleTable custom_;
    sorvandine_stream::RuleStream stream_;
};

// ---- reading --------------------------------------------------------------------------------

// Does `step` for one input; memory running out on the way is told as that input being too large.
template <class Step> auto for_input(const cli::Input& input, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw cli::InputError(cli::display_name(input.name) + ": too large to hold in memory");
    }
}

// Reads a regular file through once, before anything of it is written: throws BadInput at its
// first bad byte, and counts its letters when `count` is set.
varnolite_convertor::LetterCounts check_file(const cli::Input& input, bool count) {
    varnolite_convertor::LetterCounts counts;
    cli::Utf8Reader reader(input);
    while (reader.fill()) {
        if (count) {
            counts += varnolite_convertor::count_letters_utf8(reader.text());
        }
        reader.take(reader.text().size());
    }
    if (reader.bad_byte()) {
        throw BadInput{input.name, *reader.bad_byte()};
    }
    return counts;
}

// Length of the complete lines at the start of `text`.
std::size_t complete_lines(std::string_view text) noexcept {
    const std::size_t last = text.rfind('\n');
    return last == std::string_view::npos ? 0 : last + 1;
}

// Reads one input and passes its text on. A regular file is checked again as it is read for
// real, since it may have changed since it was checked, unless `lease` tells that it has not. A
// stream goes a line at a time, each complete line's result written before more is read (a line
// longer than the read buffer goes in parts), so the filter works under `tail -f` and at a
// terminal. At a bad byte, the lines before the bad byte's line are still converted; then
// BadInput.
void pass_through(const cli::Input& input, const cli::ReadLease* lease, Converter& converter) {
    cli::Utf8Reader reader(input);
    if (lease != nullptr) {
        reader.checked_under(*lease);
    }
    while (reader.fill()) {
        const std::string_view text = reader.text();
        const bool whole = (input.regular && !reader.bad_byte()) || reader.full();
        const std::size_t n = whole ? text.size() : complete_lines(text);
        if (n != 0) {
            converter.write(text.substr(0, n));
            reader.take(n);
        }
    }
    if (reader.bad_byte()) {
        converter.write(reader.text().substr(0, complete_lines(reader.text())));
        converter.end_input();
        converter.finish();
        throw BadInput{input.name, *reader.bad_byte()};
    }
    converter.write(reader.text());
    converter.end_input();
    if (input.regular) {
        // Standard input redirected from a file is left where reading ended, as read() would.
        ::lseek(input.fd.get(), static_cast<off_t>(input.start + reader.taken()), SEEK_SET);
    }
}

int run(const std::vector<std::string>& args) {
    cli::Options options;
    try {
        options = cli::parse(args);
    } catch (const cli::UsageError& e) {
        return report::complain(exit_usage, e.what());
    }
    switch (options.command) {
    case cli::Command::help:
        put(cli::help_text());
        return exit_ok;
    case cli::Command::version:
        put("nimbra-text " NIMBRA_VERSION "\n");
        return exit_ok;
    case cli::Command::layout:
    case cli::Command::explain:
        break;
    }

    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    std::unique_ptr<Converter> converter;
    if (options.command == cli::Command::explain) {
        converter = std::make_unique<ExplainConverter>(options);
    } else if (options.smart) {
        converter = std::make_unique<SmartConverter>(smart_repair(options.layouts));
    } else {
        converter = std::make_unique<LayoutConverter>(options);
    }
    // Each input is opened when its turn comes, and a regular file checked in full before any
    // of it is written.
    bool stdin_seen = false;
    for (const std::string& name : options.files) {
        cli::Input input = cli::open_input(name);
        if (name == "-" && std::exchange(stdin_seen, true)) {
            cli::skip_to_end(input); // the first "-" reads it all, as read() would
        }
        // Taken before the check, so that the check holds for as long as the lease does.
        const std::optional<cli::ReadLease> lease = cli::ReadLease::take(input);
        std::optional<varnolite_convertor::LetterCounts> letters;
        if (input.regular) {
            letters = for_input(input, [&] { return check_file(input, options.auto_direction); });
        }
        for_input(input, [&] {
            converter->begin_input(letters);
            pass_through(input, lease ? &*lease : nullptr, *converter);
        });
    }
    converter->finish();
    return exit_ok;
}

int run_reporting(const std::vector<std::string>& args) {
    try {
        return run(args);
    } catch (const cli::InputError& e) {
        return report::complain(exit_failure, e.what());
    } catch (const BadInput& bad) {
        return report::complain(exit_failure,
                                cli::display_name(bad.name) + ": invalid UTF-8 at byte offset " +
                                    std::to_string(bad.offset));
    } catch (const WriteFailed& failed) {
        // A reader that has gone away is no error worth a message, as with other filters.
        if (failed.error == EPIPE) {
            return exit_failure;
        }
        return report::complain(exit_failure,
                                std::string("write error: ") + std::strerror(failed.error));
    } catch (const sorvandine_stream::GrowthTooLarge& e) {
        return report::complain(exit_failure,
                                std::string(e.what()) + "; stopped there");
    } catch (const std::bad_alloc&) {
        return report::complain(exit_failure, "out of memory");
    } catch (const keyboard::LayoutError& e) {
        return report::complain(exit_usage, e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    report::set_program_name("nimbra-text");
    try {
        return run_reporting(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return report::complain(exit_failure, e.what());
    }
}
