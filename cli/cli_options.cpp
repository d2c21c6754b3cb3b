#include "cli/cli_options.h"

#include "conversion/sorvandine_stream.h"
#include "conversion/utf8.h"
#include "report/report.h"

#include <span>
#include <string_view>

namespace nimbra::cli {

namespace {

std::u32string rule_text(const std::string& arg) {
    if (const std::size_t bad = utf8::find_invalid(arg); bad != utf8::npos) {
        throw UsageError("--rule argument is not valid UTF-8 (byte offset " + std::to_string(bad) +
                         ")");
    }
    return utf8::decode(arg);
}

// Reads the arguments after the command word, one at a time.
class Parser {
public:
    Parser(std::span<const std::string> args, Options& options) : args_(args), options_(options) {}

    void run() {
        bool files_only = false;
        while (next_ < args_.size()) {
            const std::string& arg = args_[next_++];
            if (files_only || arg == "-" || arg.empty() || arg[0] != '-') {
                options_.files.push_back(arg);
            } else if (arg == "--") {
                files_only = true;
            } else if (arg == "-h" || arg == "--help") {
                options_.command = Command::help;
                return;
            } else if (arg == "--version") {
                options_.command = Command::version;
                return;
            } else if (!(options_.command == Command::layout ? layout_option(arg)
                                                             : explain_option(arg))) {
                throw UsageError("unknown option " + report::quoted(arg) + " for '" +
                                 command_word() + "'");
            }
        }
        if (options_.reverse && options_.auto_direction) {
            throw UsageError("--reverse and --auto exclude each other");
        }
        if (options_.smart && (options_.reverse || options_.auto_direction)) {
            throw UsageError("--smart excludes --reverse and --auto");
        }
        if (!options_.layouts.empty() && !options_.smart) {
            throw UsageError("--layouts goes with --smart");
        }
    }

private:
    std::string command_word() const {
        return options_.command == Command::layout ? "layout" : "explain";
    }

    const std::string& value_of(const std::string& option) {
        if (next_ >= args_.size()) {
            throw UsageError("option " + report::quoted(option) + " needs an argument");
        }
        return args_[next_++];
    }

    bool layout_option(const std::string& arg) {
        if (arg == "-r" || arg == "--reverse") {
            options_.reverse = true;
            return true;
        }
        if (arg == "-a" || arg == "--auto") {
            options_.auto_direction = true;
            return true;
        }
        if (arg == "-s" || arg == "--smart") {
            options_.smart = true;
            return true;
        }
        static constexpr std::string_view layouts_eq = "--layouts=";
        if (arg == "--layouts" || arg.starts_with(layouts_eq)) {
            options_.layouts = arg == "--layouts" ? value_of(arg) : arg.substr(layouts_eq.size());
            if (options_.layouts.empty()) {
                throw UsageError("--layouts needs layout names, such as us,ru");
            }
            return true;
        }
        return false;
    }

    bool explain_option(const std::string& arg) {
        static constexpr std::string_view lang_eq = "--lang=";
        if (arg == "-l" || arg == "--lang") {
            set_lang(value_of(arg));
        } else if (arg.starts_with(lang_eq)) {
            set_lang(arg.substr(lang_eq.size()));
        } else if (arg == "--rule") {
            // Always the next two arguments, whatever they look like: "" and "-x" are texts too.
            if (args_.size() - next_ < 2) {
                throw UsageError("option '--rule' needs two arguments, FROM and TO");
            }
            if (options_.rules.size() == sorvandine_rules::custom_row_count) {
                throw UsageError("at most " + std::to_string(sorvandine_rules::custom_row_count) +
                                 " --rule options");
            }
            sorvandine_rules::CustomRow row;
            row.from = rule_text(args_[next_++]);
            row.to = rule_text(args_[next_++]);
            options_.rules.push_back(std::move(row));
        } else {
            return false;
        }
        return true;
    }

    void set_lang(const std::string& lang) {
        if (lang != "ua" && lang != "rus" && lang != "eng") {
            throw UsageError("unknown language " + report::quoted(lang) + " (use ua, rus or eng)");
        }
        options_.lang = lang;
    }

    std::span<const std::string> args_;
    Options& options_;
    std::size_t next_ = 0;
};

} // namespace

Options parse(const std::vector<std::string>& args) {
    Options options;
    if (args.empty()) {
        throw UsageError("missing command: layout or explain (see --help)");
    }
    const std::string& word = args[0];
    if (word == "-h" || word == "--help") {
        options.command = Command::help;
        return options;
    }
    if (word == "--version") {
        options.command = Command::version;
        return options;
    }
    if (word == "layout") {
        options.command = Command::layout;
    } else if (word == "explain") {
        options.command = Command::explain;
    } else if (!word.empty() && word[0] == '-') {
        throw UsageError("unknown option " + report::quoted(word) + " (see --help)");
    } else {
        throw UsageError("unknown command " + report::quoted(word) + ": use layout or explain");
    }
    Parser(std::span(args).subspan(1), options).run();
    return options;
}

std::string help_text() {
    const std::string window = std::to_string(auto_window >> 20);
    const std::string factor = std::to_string(sorvandine_stream::growth_factor);
    const std::string allowance = std::to_string(sorvandine_stream::growth_allowance);
    return R"help(Usage: nimbra-text layout [-r | -a | -s [--layouts LIST]] [--] [FILE...]
       nimbra-text explain [--lang ua|rus|eng] [--rule FROM TO]... [--] [FILE...]
       nimbra-text --help | --version

Repairs chat text typed with the wrong keyboard layout, or explains its smileys.
Reads the FILEs one after another (standard input when there are none, and for "-")
and writes the result to standard output as it goes. Text is UTF-8 both ways.

layout               map text typed on the US-English layout to what the same keys give
                     on the Ukrainian layout: "ghbdsn" becomes "привіт"
  -r, --reverse      the other way round: "руддщ" becomes "hello"
  -a, --auto         choose the direction for each input from its letters: more Latin
                     letters (A-Z, a-z) than Cyrillic ones (U+0400-U+04FF) means English
                     to Ukrainian, more Cyrillic than Latin the reverse, and a tie (also
                     no letters at all) leaves that input unchanged. Digits, punctuation,
                     emoji and other scripts do not count. A file's letters are counted
                     when it is checked; a pipe or a terminal is held back until it ends
                     or )help" +
           window + R"help( MiB of it have come, and told from those.
  -s, --smart        repair word by word: only the words typed in the wrong layout are
                     converted, each in the direction its letters call for, and all else
                     is left byte for byte ("Привіт, як справи? Lj,hbq ltym/" becomes
                     "Привіт, як справи? Добрий день."), between the keyboard layouts
                     of the X server's keymap, else of /etc/default/keyboard, else us,ua.
                     A typo stays as typed ("ghkcnsh" becomes "прлстір"), a word typed
                     half on each layout comes back whole ("ghbвіт" becomes "привіт"),
                     and text typed with Caps Lock on by mistake comes back with its case
                     turned ("hELLO WORLD" becomes "Hello world").
                     Needs Debian's hunspell dictionary of each layout (hunspell-en-us,
                     hunspell-uk, hunspell-ru, hunspell-be); the first run compiles them
                     into $XDG_CACHE_HOME/nimbra (~/.cache/nimbra), and later runs start
                     from there. Without one, each line is converted whole, and a line
                     names the package to install.
  --layouts LIST     with --smart: the layouts, by their XKB names: us,ru or us,ua,ru or
                     us,ua(legacy)

explain              replace every run of ")" by a bracketed phrase saying what it means
  -l, --lang LANG    language of the phrases: ua (the default), rus or eng
  --rule FROM TO     apply your own rule instead of the phrases: replace FROM by TO.
                     Up to five, applied in the order given, each on the text the one
                     before left. A FROM given again keeps its first place and takes the
                     later TO. An empty FROM puts TO before every character and after the
                     last. FROM and TO are taken as they are, even when empty or when
                     they begin with "-".

  --                 everything after it is a FILE, even "-r" or "--help"
  -h, --help         show this help (also after a command word)
  --version          show the version (also after a command word)

Input is read and written in pieces, in memory that does not grow with it. The FILEs
are opened one at a time, each when its turn comes, and every regular file is checked
in full before anything of it is written. A pipe or a terminal is converted line by
line: each line's result is written as soon as the line is complete.

Custom rules that keep multiplying the text are stopped: after any rule, the text may
hold at most )help" +
           factor + R"help( bytes for each byte read so far, plus )help" + allowance +
           R"help( bytes.

Exit status: 0 on success; 1 when an input cannot be read or is not valid UTF-8 (the
message gives the byte offset of the first bad byte, counted from 0 at the start of
that input), when the output cannot be written (no message when the reader has gone
away), or when the rules pass the bound; 2 for a wrong command line. On a file that
is not valid UTF-8 nothing of it is written (unless it changes while it is read); on
standard input, the results of the lines before the bad byte's line are written first.
An unknown layout in --layouts is a wrong command line.
)help";
}

} // namespace nimbra::cli
