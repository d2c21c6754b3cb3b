// nimbra-fix's parts that need no display: its command line and key names, the conversion it
// applies, how it reads the clipboard tools' lists, the keys it hands to wtype, the windows it
// takes for terminals, the memory that undoes a repair, the hand-off of the undo to nimbra-auto,
// the lock that keeps runs apart, and other programs run with their input and output carried
// byte for byte.

#include "control/control_server.h"
#include "control/socket_path.h"
#include "conversion/varnolite_convertor.h"
#include "fix/fix_options.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "press/auto_undo.h"
#include "press/keys.h"
#include "press/process.h"
#include "press/run_lock.h"
#include "press/text.h"
#include "press/undo_memory.h"
#include "repair/result_layout.h"
#include "report/report.h"
#include "tests/auto/serving_thread.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace nimbra::fix;
using namespace nimbra::press;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// --- command line

struct ParseCase {
    const char* name;
    Args args;
    Command command;
    std::string lang;
    std::string keys;
    Scope scope = Scope::automatic;
};

// Readable case names in test listings and failure messages.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseAccepts : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAccepts, GivesTheseOptions) {
    const ParseCase& c = GetParam();
    const Options options = parse(c.args);
    EXPECT_EQ(options.command, c.command);
    if (c.command == Command::layout || c.command == Command::explain) {
        EXPECT_EQ(options.lang, c.lang);
        EXPECT_EQ(options.keys, c.keys);
        EXPECT_EQ(options.scope, c.scope);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAccepts,
    testing::Values(
        ParseCase{"Nothing", {}, Command::layout, "ua", "shift+Insert"},
        ParseCase{"Layout", {"layout"}, Command::layout, "ua", "shift+Insert"},
        ParseCase{"Explain", {"explain"}, Command::explain, "ua", "shift+Insert"},
        ParseCase{
            "ExplainLang", {"explain", "--lang", "eng"}, Command::explain, "eng", "shift+Insert"},
        ParseCase{"ExplainShortLangAndKeys",
                  {"explain", "-l", "rus", "--keys", "ctrl+v"},
                  Command::explain,
                  "rus",
                  "ctrl+v"},
        ParseCase{"Keys", {"--keys", "ctrl+shift+v"}, Command::layout, "ua", "ctrl+shift+v"},
        ParseCase{"Line", {"--line"}, Command::layout, "ua", "shift+Insert", Scope::line},
        ParseCase{
            "Clipboard", {"--clipboard"}, Command::layout, "ua", "shift+Insert", Scope::clipboard},
        ParseCase{"WordTwiceAndKeys",
                  {"explain", "--word", "--keys", "ctrl+v", "--word"},
                  Command::explain,
                  "ua",
                  "ctrl+v",
                  Scope::word},
        ParseCase{"Help", {"--help"}, Command::help, "", ""},
        ParseCase{"HelpAfterCommand", {"explain", "-h"}, Command::help, "", ""},
        ParseCase{"Version", {"--version"}, Command::version, "", ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

class ParseRejects : public testing::TestWithParam<Args> {};

TEST_P(ParseRejects, WithOneLine) {
    try {
        parse(GetParam());
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

TEST(ParseRejectsLanguage, WordedAsNimbraTextWordsIt) {
    try {
        parse({"explain", "--lang", "de"});
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_STREQ(e.what(), "unknown language 'de' (use ua, rus or eng)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRejects,
    testing::Values(Args{"fix"}, Args{"-x"}, Args{"--lang", "eng"}, Args{"explain", "--lang", "de"},
                    Args{"explain", "--lang"}, Args{"layout", "explain"}, Args{"--keys"},
                    Args{"--keys", ""}, Args{"--keys", "ctrl+"}, Args{"--keys", "+v"},
                    Args{"--keys", "ctrl++v"}, Args{"--keys", "ctrl v"}, Args{"--keys", "ctrl;v"},
                    Args{"--keys", "ctrl+nosuchkey"}, Args{"--line", "--word"},
                    Args{"--word", "--clipboard"}, Args{"fix\nit"}, Args{"-x\ny"},
                    Args{"explain", "--lang", "d\ne"}, Args{"--layouts"}, Args{"--layouts", "us"},
                    Args{"--layouts", "us,Ua"}, Args{"--layouts", "us,,ua"},
                    Args{"--layouts", "us,ua(x"}, Args{"--layouts", "us,us"},
                    Args{"explain", "--layouts", "us,ru"}));

TEST(Parse, LayoutsByTheirXkbNames) {
    EXPECT_EQ(parse({"--layouts", "us,ua(legacy),ru"}).layouts, "us,ua(legacy),ru");
    EXPECT_EQ(parse({}).layouts, "");
}

// --- key names

TEST(Keysyms, NamesInAnyCaseModifiersFirst) {
    using Syms = std::vector<std::uint32_t>;
    EXPECT_EQ(keysyms("shift+Insert"), (Syms{0xffe1, 0xff63}));
    EXPECT_EQ(keysyms("CTRL+Shift+V"), (Syms{0xffe3, 0xffe1, 'v'}));
    EXPECT_EQ(keysyms("control+super+F12"), (Syms{0xffe3, 0xffeb, 0xffc9}));
    EXPECT_EQ(keysyms("BackSpace"), (Syms{keysym::backspace}));
    EXPECT_EQ(keysyms("7"), (Syms{'7'}));
    EXPECT_EQ(keysyms("F25"), std::nullopt);
    EXPECT_EQ(keysyms("ctrl+"), std::nullopt);
    EXPECT_EQ(keysyms("Ins"), std::nullopt);
}

TEST(Parse, WholeIsForTheLayoutOnly) {
    EXPECT_FALSE(parse({}).whole);
    EXPECT_TRUE(parse({"--whole"}).whole);
    EXPECT_TRUE(parse({"layout", "--keys", "ctrl+v", "--whole"}).whole);
    EXPECT_THROW(parse({"explain", "--whole"}), UsageError);
    EXPECT_FALSE(parse({}).keep_layout);
    EXPECT_TRUE(parse({"--keep-layout", "--word"}).keep_layout);
    EXPECT_THROW(parse({"explain", "--keep-layout"}), UsageError);
}

// --- the conversion

// The word-by-word repair keeps its cache in the tests' own directory, not the user's.
class Convert : public testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("XDG_CACHE_HOME", NIMBRA_TEST_CACHE_DIR, 1); }
    static void TearDownTestSuite() { ::unsetenv("XDG_CACHE_HOME"); }
    static bool have_dictionaries() {
        return std::filesystem::exists("/usr/share/hunspell/uk_UA.dic") &&
               std::filesystem::exists("/usr/share/hunspell/en_US.dic");
    }
};

TEST_F(Convert, RepairsWordByWordUnlessToldToConvertTheWholeText) {
    if (!have_dictionaries()) {
        GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
    }
    const std::string half = "Привіт, як справи? Lj,hbq ltym/";
    const auto whole = [](std::string_view text) {
        return nimbra::varnolite_convertor::get_text_utf8(
            text, nimbra::varnolite_convertor::detect_direction_utf8(text));
    };
    Options layout;
    EXPECT_EQ(convert(layout, half), "Привіт, як справи? Добрий день.");
    // No word to repair, but letters: the shortcut was pressed, so the whole text changes.
    EXPECT_EQ(convert(layout, "Hello world"), "Руддщ цщкдв");
    layout.whole = true;
    EXPECT_EQ(convert(layout, half), whole(half));
}

TEST_F(Convert, WithoutDictionariesConvertsTheWholeTextAndSaysSo) {
    ::setenv("DICPATH", "/nonexistent", 1);
    nimbra::report::set_program_name("nimbra-fix"); // as nimbra-fix's main() does
    testing::internal::CaptureStderr();
    const std::string result = convert(Options{}, "Привіт, як справи? Lj,hbq ltym/");
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("DICPATH");
    EXPECT_EQ(result, "Ghbdsn? zr cghfdb& Lj?hbq ltym/"); // the whole text, one way
    EXPECT_EQ(said, "nimbra-fix: no hunspell dictionary en_US and uk_UA for the word-by-word "
                    "repair; install the Debian packages hunspell-en-us hunspell-uk; the whole "
                    "text was converted\n");
}

// The layouts given: the word-by-word repair between them, and the whole text between them when
// a dictionary is missing (which names the package that would add it); an unknown one is a
// wrong command line.
TEST_F(Convert, BetweenTheLayoutsGiven) {
    Options russian;
    russian.layouts = "us,ru";
    if (std::filesystem::exists("/usr/share/hunspell/ru_RU.dic") &&
        std::filesystem::exists("/usr/share/hunspell/en_US.dic")) {
        EXPECT_EQ(convert(russian, "Привет, как дела? Z yt pyf./"), "Привет, как дела? Я не знаю.");
    }
    ::setenv("DICPATH", "/nonexistent", 1);
    testing::internal::CaptureStderr();
    const std::string whole = convert(russian, "Ghbdtn? rfr ltkf&");
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("DICPATH");
    EXPECT_EQ(whole, "Привет, как дела?");
    EXPECT_NE(said.find("hunspell-ru"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    russian.layouts = "us,xx";
    EXPECT_THROW(convert(russian, "ghbdtn"), nimbra::keyboard::LayoutError);
}

TEST_F(Convert, RepairsTheLayoutInTheDirectionTheLettersCallFor) {
    const Options layout;
    EXPECT_EQ(convert(layout, "Ghbdsn? cdsn!"), "Привіт, світ!");
    EXPECT_EQ(convert(layout, "Руддщ цщкдв"), "Hello world");
    EXPECT_EQ(convert(layout, "-Ghbdsn \"lheu\" \\ 😀\nzr cghfdb?\n\n"),
              "-Привіт \"друг\" \\ 😀\nяк справи,\n\n");
    EXPECT_EQ(convert(layout, "12:30 ?!"), "12:30 ?!"); // no letters: unchanged
}

// The text before the cursor with what replaces its end: "begin|replacement", or "" for none.
std::string at_cursor(const Options& options, std::string_view line) {
    const std::optional<Replacement> r = repair_before_cursor(options, line);
    return r ? std::to_string(r->begin) + "|" + r->text : std::string();
}

TEST_F(Convert, BeforeTheCursorConvertsNoWordTheRepairJudgesCorrect) {
    if (!have_dictionaries()) {
        GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
    }
    const Options line{.scope = Scope::line};
    const Options word{.scope = Scope::word};
    const Options automatic;
    struct Case {
        const Options& options;
        std::string_view text;
        std::string replaced;
    };
    const std::string correct = "Існують кілька груп метасимволів.";
    const Case cases[] = {
        // Only from the first word that needs repair on.
        {line, "Привіт, як справи? Lj,hbq ltym/", "33|Добрий день."},
        {automatic, "Ghbdsn? cdsn!", "0|Привіт, світ!"},
        {automatic, "Перший розділ, wt Vjdf /", "27|це Мова ."},
        // Nothing needs repair: the last word with letters (and what follows it) only.
        {line, correct, "37|vtnfcbvdjksd/"},
        {line, "12:30 ?!", ""},
        // --word: the word between spaces, keys that are letters on the other layout included.
        {word, "Ghbdsn? zr cghfdb&", "11|справи?"},
        {word, "Ghbdsn? ;bnnz", "8|життя"},
        {word, "Hello ghbdsn ", "6|привіт "},
        // A correct last word among words that need repair stays.
        {word, "ghbdsn cdsn Lenovo", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at_cursor(c.options, c.text), c.replaced) << c.text;
    }
    EXPECT_EQ(at_cursor(Options{.command = Command::explain, .scope = Scope::word}, "ok дякую)))"),
              "3|дякую[хочу тебе]");
    EXPECT_EQ(at_cursor(Options{.whole = true, .scope = Scope::line}, "Hello world"),
              "0|Руддщ цщкдв");
}

TEST(CursorSteps, OnePerCharacterAsSeen) {
    EXPECT_EQ(cursor_steps(""), 0u);
    EXPECT_EQ(cursor_steps("привіт світ"), 11u);
    EXPECT_EQ(cursor_steps("a😀b"), 3u);
    EXPECT_EQ(cursor_steps("e\u0301"), 1u);              // e and a combining accent
    EXPECT_EQ(cursor_steps("\U0001F44D\U0001F3FD"), 1u); // a thumb with a skin tone
    EXPECT_EQ(cursor_steps("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1u); // a family
    EXPECT_EQ(cursor_steps("\U0001F1FA\U0001F1E6\U0001F1FA\U0001F1F8"), 2u);   // two flags
    EXPECT_EQ(cursor_steps("a\r\nb"), 3u);
}

TEST(LastLine, IsWhatFollowsTheLastNewline) {
    EXPECT_EQ(last_line("abc"), "abc");
    EXPECT_EQ(last_line("abc\nde f"), "de f");
    EXPECT_EQ(last_line("abc\n"), "");
}

// --- the layout locked after a repair

struct MovedCase {
    const char* layouts;
    const char* before;
    const char* after;
    const char* locked; // the layout's name, "" for none
};

std::ostream& operator<<(std::ostream& out, const MovedCase& c) {
    return out << c.layouts << ": «" << c.before << "» to «" << c.after << "»";
}

class LayoutMovedTo : public testing::TestWithParam<MovedCase> {};

TEST_P(LayoutMovedTo, IsTheOneWhoseKeysGiveTheResultsLetters) {
    const MovedCase& c = GetParam();
    const nimbra::repair::KeyboardLayouts layouts = nimbra::keyboard::layouts_for(c.layouts);
    const std::optional<std::size_t> moved =
        nimbra::repair::layout_moved_to(layouts, c.before, c.after);
    EXPECT_EQ(moved ? layouts.names[*moved] : "", c.locked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutMovedTo,
    testing::Values(MovedCase{"us,ua", "Ghbdsn? cdsn!", "Привіт, світ!", "ua"},
                    MovedCase{"us,ua", "Руддщ", "Hello", "us"},
                    MovedCase{"us,ua", "", "привіт", "ua"}, // pasted from the clipboard
                    // one word of a mixed line repaired
                    MovedCase{"us,ua", "hello ghbdsn", "hello привіт", "ua"},
                    // signs and digits are on every layout's keys: nothing moved
                    MovedCase{"us,ua", "привіт?", "привіт,", ""},
                    MovedCase{"us,ua", "12:30", "12:30", ""},
                    // a Russian result: и is on ru's keys, not on by's
                    MovedCase{"us,by,ru", "ghbdtn", "привет", "ru"},
                    MovedCase{"us,ru", "ghbdtn", "привет", "ru"},
                    // a Belarusian one: і is on by's keys, not on ru's
                    MovedCase{"us,ru,by", "ghsdbnfyyt", "прывітанне", "by"},
                    MovedCase{"us,ua,ru", "ghbdsn", "привіт", "ua"},
                    // letters on both Cyrillic layouts' keys: the first of them
                    MovedCase{"us,ua,ru", "ghbdtn", "привет", "ua"}));

TEST_F(Convert, ExplainsInTheChosenLanguage) {
    Options explain{.command = Command::explain};
    EXPECT_EQ(convert(explain, "дякую)))"), "дякую[хочу тебе]");
    explain.lang = "eng";
    EXPECT_EQ(convert(explain, "ok))"), "ok[I love you]");
}

// --- what the clipboard tools print

TEST(SplitLines, DropsEmptyLinesAndCarriageReturns) {
    EXPECT_EQ(split_lines("TARGETS\nUTF8_STRING\n"), (Args{"TARGETS", "UTF8_STRING"}));
    EXPECT_EQ(split_lines("text/plain\r\n\nimage/png"), (Args{"text/plain", "image/png"}));
    EXPECT_TRUE(split_lines("").empty());
}

struct TypeCase {
    const char* name;
    Args offered;
    std::optional<std::string> text;
    std::optional<std::string> kept;
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class ClipboardTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(ClipboardTypes, TextAndKept) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(text_type(c.offered), c.text);
    EXPECT_EQ(kept_type(c.offered), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardTypes,
    testing::Values(
        TypeCase{"X11Text",
                 {"TIMESTAMP", "TARGETS", "MULTIPLE", "text/html", "UTF8_STRING", "STRING"},
                 "UTF8_STRING",
                 "UTF8_STRING"},
        TypeCase{"WaylandText",
                 {"text/html", "text/plain;charset=utf-8", "TEXT", "STRING"},
                 "text/plain;charset=utf-8",
                 "text/plain;charset=utf-8"},
        TypeCase{"Image", {"TARGETS", "TIMESTAMP", "image/png", "image/bmp"}, {}, "image/png"},
        TypeCase{"CopiedFiles",
                 {"TARGETS", "x-special/gnome-copied-files", "text/uri-list"},
                 {},
                 "x-special/gnome-copied-files"},
        TypeCase{"OldText", {"TARGETS", "TIMESTAMP", "STRING"}, {}, "STRING"},
        TypeCase{"OnlyBookkeeping", {"TARGETS", "TIMESTAMP", "MULTIPLE"}, {}, {}},
        TypeCase{"Nothing", {}, {}, {}}),
    [](const testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST(WtypeArguments, PressModifiersAroundTheKey) {
    EXPECT_EQ(wtype_arguments("shift+Insert"),
              (Args{"-M", "shift", "-k", "Insert", "-m", "shift"}));
    EXPECT_EQ(wtype_arguments("ctrl+shift+v"),
              (Args{"-M", "ctrl", "-M", "shift", "-k", "v", "-m", "shift", "-m", "ctrl"}));
    EXPECT_EQ(wtype_arguments("Super+Control+v"),
              (Args{"-M", "logo", "-M", "ctrl", "-k", "v", "-m", "ctrl", "-m", "logo"}));
    EXPECT_EQ(wtype_arguments("Insert"), (Args{"-k", "Insert"}));
}

// --- terminals

TEST(TerminalClass, KnowsTheCommonTerminalsInAnyCase) {
    for (const char* name : {"XTerm", "xterm", "Gnome-terminal", "gnome-terminal-server", "konsole",
                             "Xfce4-terminal", "kitty", "Alacritty", "foot", "URxvt"}) {
        EXPECT_TRUE(terminal_class(name)) << name;
    }
    for (const char* name : {"", "nimbra", "Gedit", "chromium", "xterminal", "firefox"}) {
        EXPECT_FALSE(terminal_class(name)) << name;
    }
}

// --- the memory that undoes a repair

class UndoMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nimbra-fix-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/undo";
    }
    void TearDown() override {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    void write_file(const std::string& content) {
        std::ofstream(path_, std::ios::binary) << content;
        chmod(path_.c_str(), 0600);
    }
    std::string dir_;
    std::string path_;
};

TEST_F(UndoMemoryTest, GivesTheOriginalOnlyForExactlyWhatWasPasted) {
    const UndoMemory memory(path_);
    EXPECT_EQ(memory.original_of("привіт", 300s), std::nullopt);
    const std::string original = "ghbdsn\n\n😀 \"x\"";
    const std::string pasted = "привіт\n\n😀 \"ч\"";
    memory.remember(original, pasted);
    EXPECT_EQ(memory.original_of(pasted, 300s), original);
    EXPECT_EQ(memory.original_of(pasted + " ", 300s), std::nullopt);
    EXPECT_EQ(memory.original_of(original, 300s), std::nullopt);

    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Replaced on every paste: only the last pair is kept, with the window it went into.
    memory.remember("a", "b", "4194313", "81234");
    EXPECT_EQ(memory.original_of(pasted, 300s), std::nullopt);
    EXPECT_EQ(memory.original_of("b", 300s), "a");
    const std::optional<UndoMemory::Paste> last = memory.last(300s);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->original, "a");
    EXPECT_EQ(last->pasted, "b");
    EXPECT_EQ(last->window, "4194313");
    EXPECT_EQ(last->when, "81234");
    memory.forget();
    EXPECT_FALSE(memory.last(300s));
}

TEST_F(UndoMemoryTest, ForgetsOldDamagedAndSharedFiles) {
    const UndoMemory memory(path_);
    write_file("nimbra-fix undo 3\n1000\n0\n1\n1\n0\nab"); // long ago
    EXPECT_EQ(memory.original_of("b", 300s), std::nullopt);
    EXPECT_EQ(memory.original_of("b", std::chrono::seconds(1LL << 40)), "a");
    for (const char* damaged :
         {"nimbra-fix undo 3\n", "nimbra-fix undo 3\nx\n0\n1\n1\n0\nab",
          "nimbra-fix undo 2\n1\n0\n1\n1\nab", "nimbra-fix undo 3\n1\n0\n5\n1\n0\nab",
          "nimbra-fix undo 3\n1\n3\n1\n1\n0\nab", "nimbra-fix undo 3\n1\n0\n1\n1\nab"}) {
        write_file(damaged);
        EXPECT_EQ(memory.original_of("b", std::chrono::seconds(1LL << 40)), std::nullopt)
            << damaged;
    }
    memory.remember("a", "b");
    chmod(path_.c_str(), 0644);
    EXPECT_EQ(memory.original_of("b", 300s), std::nullopt);
    EXPECT_EQ(UndoMemory("").original_of("b", 300s), std::nullopt);
}

TEST_F(UndoMemoryTest, NeitherKeepsNorReadsMoreThanItsLimit) {
    const UndoMemory memory(path_);
    memory.remember("a", "b");
    memory.remember(std::string(UndoMemory::max_bytes, 'x'), "b");
    EXPECT_FALSE(memory.last(300s)); // not kept, and the paste before it not either
    // A file grown past the limit is not read at all.
    write_file("nimbra-fix undo 3\n" + std::to_string(std::time(nullptr)) + "\n0\n1\n" +
               std::to_string(UndoMemory::max_bytes) + "\n0\na" +
               std::string(UndoMemory::max_bytes, 'b'));
    EXPECT_FALSE(memory.last(300s));
}

// --- one run at a time

TEST(RunLockTest, AnotherProcessCannotTakeItUntilItIsLetGo) {
    char folder[] = "/tmp/nimbra-fix-lock-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_value = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string display = ":nimbra-test-" + std::to_string(getpid());
    auto other_process_takes = [&] {
        const pid_t child = fork();
        if (child == 0) {
            _exit(RunLock::take(display) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    {
        const std::optional<RunLock> lock = RunLock::take(display);
        ASSERT_TRUE(lock.has_value());
        EXPECT_FALSE(other_process_takes());
    }
    EXPECT_TRUE(other_process_takes());
    EXPECT_EQ(RunLock::path(display).rfind(folder, 0), 0u);
    std::filesystem::remove_all(folder);
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// --- nimbra-auto's last repair

// A daemon with one repair to undo.
class UndoableDaemon : public nimbra::autotype::Controlled {
public:
    void pause() override {}
    void resume() override {}
    bool paused() const override { return false; }
    bool undo_last() override {
        ++asked;
        return std::exchange(undoable, false);
    }
    nimbra::autotype::Status status() const override {
        nimbra::autotype::Status status;
        status.display = display;
        return status;
    }
    bool undoable = true;
    int asked = 0;
    std::string display = ":5";
};

TEST(AutoRepairUndone, AsksTheRunningDaemonAndNoneCostsNothing) {
    char pattern[] = "/tmp/nimbra-fix-auto-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_value = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", pattern, 1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(auto_repair_undone(":5")) << "no daemon";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
    {
        UndoableDaemon daemon;
        nimbra::autotype::ControlServer server(nimbra::autotype::control_socket_path_made(),
                                               daemon);
        nimbra::autotype::test_support::ServingThread serving(server);
        // A daemon of another display (another session, another test run) is never asked.
        EXPECT_FALSE(auto_repair_undone(":6"));
        EXPECT_EQ(daemon.asked, 0);
        EXPECT_TRUE(auto_repair_undone(":5"));
        EXPECT_FALSE(auto_repair_undone(":5")) << "nothing left to undo";
        daemon.display.clear(); // one that does not say
        daemon.undoable = true;
        EXPECT_TRUE(auto_repair_undone(":6"));
        serving.stop();
        EXPECT_EQ(daemon.asked, 3);
    }
    std::filesystem::remove_all(pattern);
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// --- other programs

TEST(Run, CarriesAnyTextThroughByteForByte) {
    std::string text = "-n \"quoted\" 'single' \\back\\slash $HOME `x` *\nПривіт 😀\n\n";
    text += std::string(1, '\0') + "after a NUL\n\n\n";
    const Result small = run({"cat"}, text, 10s);
    EXPECT_EQ(small.status, 0);
    EXPECT_EQ(small.output, text);

    // Far more than a pipe holds, both ways at once.
    std::string big;
    while (big.size() < (std::size_t{3} << 20)) {
        big += text;
    }
    const Result large = run({"cat"}, big, 30s);
    EXPECT_EQ(large.status, 0);
    EXPECT_EQ(large.output, big);
}

TEST(Run, PassesArgumentsAsTheyAre) {
    const Result result = run({"printf", "%s|%s|%s", "-x", "a b", "$(echo no)"}, {}, 10s);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "-x|a b|$(echo no)");
}

TEST(Run, ReportsStatusErrorsAndTimeouts) {
    EXPECT_EQ(run({"false"}, {}, 10s).status, 1);
    const Result listed = run({"ls", "/nonexistent-nimbra-fix-path"}, {}, 10s);
    EXPECT_NE(listed.status, 0);
    EXPECT_FALSE(listed.errors.empty());
    EXPECT_EQ(run({"sleep", "30"}, {}, 100ms).status, -1);
}

TEST(Run, MissingProgramSaysSo) {
    try {
        run({"nimbra-fix-no-such-tool"}, {}, 10s);
        FAIL() << "started";
    } catch (const SpawnError& e) {
        EXPECT_TRUE(e.missing());
        EXPECT_EQ(e.program(), "nimbra-fix-no-such-tool");
    }
}

// A tool that forks into the background (as xclip -i does) leaves its pipes open in the copy
// that stays; its end is the parent's exit.
TEST(Run, EndsWithTheParentOfABackgroundCopy) {
    const Result result = run({"sh", "-c", "echo started; sleep 20 & exit 4"}, {}, 10s);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "started\n");
}

} // namespace
