// nimbra-text run as a real process: arguments, standard input through a pipe, files, and what
// comes out on standard output and standard error with which exit status.

#include "conversion/sorvandine_stream.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NimbraText : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nimbra-text-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // A program that quits before reading all its input must not kill the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file(const std::string& name, const std::string& bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs nimbra-text with `args`, feeding `input` through a pipe to its standard input.
    Result run(const std::vector<std::string>& args, const std::string& input = "") const {
        const fs::path out = dir_ / "stdout";
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return {};
        }
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = spawn(args, pipe_fds[0], out_fd);
        ::close(out_fd);
        ::close(pipe_fds[0]);
        if (pid < 0) {
            ::close(pipe_fds[1]);
            return {};
        }
        // Standard output goes to a file, so feeding all the input first is safe.
        const char* p = input.data();
        std::size_t left = input.size();
        while (left > 0) {
            const ssize_t put = ::write(pipe_fds[1], p, left);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                break; // the program quit early; its status tells
            }
            p += put;
            left -= static_cast<std::size_t>(put);
        }
        ::close(pipe_fds[1]);
        Result result = finish(pid);
        result.out = slurp(out);
        return result;
    }

    // Starts nimbra-text with the given descriptors as its standard input (closed when `in` is
    // -1) and output (stderr to a file read by finish()); `default_sigpipe` gives it the default
    // SIGPIPE action.
    pid_t spawn(const std::vector<std::string>& args, int in, int out,
                bool default_sigpipe = false) const {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (in < 0) {
            posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
        } else {
            posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (default_sigpipe) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            posix_spawnattr_setsigdefault(&attributes, &set);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        }
        std::vector<std::string> argv_text = launcher_;
        argv_text.push_back(NIMBRA_TEXT);
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argv_text) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(spawned, 0);
        return spawned == 0 ? pid : -1;
    }

    // Waits for the process; its status (128 + signal when a signal ended it) and stderr.
    Result finish(pid_t pid) const {
        int wait_status = 0;
        while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
        Result result;
        result.status =
            WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        result.err = slurp(dir_ / "stderr");
        return result;
    }

    static void expect_one_line_error(const Result& r, int status, const std::string& part) {
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }

    fs::path dir_;
    std::vector<std::string> launcher_; // a program that starts nimbra-text, with its arguments
};

TEST_F(NimbraText, LayoutBothWaysThroughAPipe) {
    Result r = run({"layout"}, "Ghbdsn? cdsn!\nghbdsn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Привіт, світ!\nпривіт\n");
    EXPECT_EQ(r.err, "");
    for (const char* flag : {"-r", "--reverse"}) {
        r = run({"layout", flag}, "Руддщ цщкдв №1");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Hello world #1");
    }
}

TEST_F(NimbraText, ExplainConcatenatesFilesAndStandardInput) {
    const fs::path a = file("a.txt", "hi)");
    const fs::path b = file("b.txt", ")))))))))))))\n");
    Result r = run({"explain", "--lang", "eng", a, "-", b}, " ok)) ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hi[smile] ok[I love you] [wow, bravo boss! bravo!][smile]\n");
    r = run({"explain"}, "дякую)))");
    EXPECT_EQ(r.out, "дякую[хочу тебе]");
    r = run({"explain", "--lang=rus", "--", "-"}, ")");
    EXPECT_EQ(r.out, "[улыбка]");
}

TEST_F(NimbraText, RuleTakesTheNextTwoArgumentsAsTheyAre) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"--rule", "-x", "", "--rule", "", "|"}, "a-xb", "|a|b|"},
        {{"--rule", "--lang", "-r", "--rule", "--", "="}, "a--b --lang", "a=b -r"},
        {{"--rule", "a", "b", "--rule", "b", "c"}, "abc", "ccc"},
        // a FROM given again keeps its place and takes the later TO
        {{"--rule", "hi", "yo", "--rule", "x", "y", "--rule", "hi", "hey"}, "hi x", "hey y"},
        {{"--rule", "😀", ")", "--rule", "", ""}, "😀😀", "))"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"explain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.input;
    }
}

TEST_F(NimbraText, InvalidUtf8IsRejectedBeforeAnythingOfTheFileIsWritten) {
    const fs::path good = file("good.txt", "ghbdsn\n");
    const fs::path bad = file("bad.txt", "ok\n\xD0\xBF\xFF rest");
    Result r = run({"layout", bad, good});
    expect_one_line_error(r, 1, "bad.txt");
    EXPECT_NE(r.err.find("offset 5"), std::string::npos) << r.err;
    // The files before it have been converted by then, none of the bad one.
    r = run({"layout", good, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "привіт\n");
    EXPECT_NE(r.err.find("bad.txt"), std::string::npos) << r.err;
    r = run({"explain"}, std::string(100, ')') + "\xE2\x82");
    expect_one_line_error(r, 1, "standard input");
    EXPECT_NE(r.err.find("offset 100"), std::string::npos) << r.err;
}

TEST_F(NimbraText, UnreadableFileIsNamed) {
    const fs::path good = file("good.txt", "ghbdsn\n");
    expect_one_line_error(run({"layout", (dir_ / "missing.txt").string(), good}), 1,
                          "missing.txt");
    expect_one_line_error(run({"explain", dir_.string()}), 1, dir_.string());
}

TEST_F(NimbraText, AFileThatChangesWhileReadIsCheckedAgain) {
    // A byte near the end flips between a letter and one that is no UTF-8 while nimbra-text
    // checks the file and converts it: whenever it says it succeeded, its output is well-formed;
    // otherwise it says where the bad byte is.
    const std::string text(1 << 20, 'g');
    const fs::path path = file("changing.txt", text);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done = false;
    std::thread flipper([&] {
        for (unsigned i = 0; !done; ++i) {
            const char byte = i % 2 == 0 ? '\xFF' : 'g';
            (void)::pwrite(fd, &byte, 1, static_cast<off_t>(text.size() - 100));
        }
    });
    int failures = 0;
    for (int run_number = 0; run_number < 20; ++run_number) {
        const Result r = run({"layout", path});
        if (r.status == 0) {
            EXPECT_EQ(nimbra::utf8::find_invalid(r.out), nimbra::utf8::npos);
            EXPECT_EQ(r.err, "");
        } else {
            ++failures;
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("invalid UTF-8 at byte offset " + std::to_string(text.size() - 100)),
                      std::string::npos)
                << r.err;
        }
    }
    done = true;
    flipper.join();
    ::close(fd);
    EXPECT_GT(failures, 0); // the bad byte was seen at least once
}

TEST_F(NimbraText, AFileOpenedForWritingAfterItsCheckIsCheckedAgain) {
    // Nobody writes to the file when nimbra-text starts, so nothing tells it to check the file
    // twice; it is written to once its conversion has begun (the output pipe, not read yet, holds
    // it back at the start), and the bad byte must still be found.
    std::string text;
    while (text.size() < (4U << 20)) {
        text += "ghbdsn cdsn\n";
    }
    const std::size_t bad_at = text.size() - 100;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"layout"}, std::vector<std::string>{"layout", "-a"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const fs::path path = file("written.txt", text);
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        std::vector<std::string> all = args;
        all.push_back(path.string());
        const pid_t pid = spawn(all, nothing, out[1]);
        ::close(nothing);
        ::close(out[1]);
        pollfd ready{out[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no output";
        // The writer may wait for nimbra-text to let go of the file, but not for the kernel to
        // take it back (45 seconds by default).
        const auto opening = std::chrono::steady_clock::now();
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - opening, std::chrono::seconds(20));
        ASSERT_EQ(::pwrite(writer, "\xFF", 1, static_cast<off_t>(bad_at)), 1);
        ::close(writer);
        std::string got;
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        const Result r = finish(pid);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nimbra-text: " + path.string() + ": invalid UTF-8 at byte offset " +
                             std::to_string(bad_at) + "\n");
        EXPECT_EQ(nimbra::utf8::find_invalid(got), nimbra::utf8::npos);
        EXPECT_LT(got.size(), 2 * bad_at);
    }
}

TEST_F(NimbraText, OpensEachFileWhenItsTurnComes) {
    // More files than descriptors: each is closed before the next is opened, as cat does.
    constexpr int files = 200;
    std::vector<std::string> args = {"layout"};
    for (int i = 0; i < files; ++i) {
        args.push_back(file(std::to_string(i), "g").string());
    }
    launcher_ = {"prlimit", "--nofile=64", "--"};
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), files * std::string("п").size());
}

TEST_F(NimbraText, UsageErrorsExitWithTwo) {
    std::vector<std::string> six{"explain"};
    for (int i = 0; i < 6; ++i) {
        six.insert(six.end(), {"--rule", std::to_string(i), "x"});
    }
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"translate"},
        {"--frobnicate"},
        {"layout", "--bogus"},
        {"layout", "--lang", "eng"},
        {"explain", "--reverse"},
        {"explain", "--lang"},
        {"explain", "--lang", "de"},
        {"explain", "--lang="},
        {"explain", "--rule"},
        {"explain", "--rule", "a"},
        {"explain", "--rule", "\xFF", "a"},
        six,
        {"layout", "--layouts", "us,ru"},
        {"layout", "-s", "--layouts"},
        {"layout", "-s", "--layouts="},
        {"layout", "-s", "--layouts", "us"},
        {"layout", "-s", "--layouts", "us,ru(x"},
        {"layout", "-s", "--layouts", "us,ua\nx"},
        {"layout", "-s", "--layouts", "us,xx"},
        {"layout", "-s", "--layouts=us,ua(nosuchvariant)"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        expect_one_line_error(run(args, "input"), 2, "nimbra-text: ");
    }
    // Worded as nimbra-fix words it.
    EXPECT_EQ(run({"explain", "--lang", "de"}).err,
              "nimbra-text: unknown language 'de' (use ua, rus or eng)\n");
}

// What the user typed is repeated with its control characters escaped, so the message stays on
// one line and sends the terminal nothing but text.
TEST_F(NimbraText, MessagesRepeatArgumentsOnOneLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"trans\nlate"}, "unknown command 'trans\\nlate'"},
        {{"--frob\tnicate"}, "unknown option '--frob\\tnicate'"},
        {{"layout", "--bo\x1b[2Jgus"}, "unknown option '--bo\\x1b[2Jgus'"},
        {{"explain", "--lang", "d\r\ne"}, "unknown language 'd\\r\\ne'"},
        {{"explain", "--lang=\xC2\x9B\x7F"}, "unknown language '\\u009b\\x7f'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        expect_one_line_error(run(args, "input"), 2, message);
    }
    expect_one_line_error(run({"layout", (dir_ / "miss\ning.txt").string()}), 1,
                          "miss\\ning.txt: ");
}

TEST_F(NimbraText, HelpAndVersion) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"layout", "--help"},
                                                 {"explain", "--rule", "a", "b", "-h"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: nimbra-text", 0), 0U) << r.out;
        EXPECT_NE(r.out.find("  --  "), std::string::npos);
        EXPECT_NE(r.out.find("counted from 0"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"layout", "-r", "--version"},
                                                 {"explain", "--version"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("nimbra-text ", 0), 0U);
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    }
    // After "--" it is a file name.
    expect_one_line_error(run({"layout", "--", "--version"}), 1, "--version");
}

TEST_F(NimbraText, AutoTellsTheDirectionOfEachInput) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Ghbdsn? cdsn!\n", "Привіт, світ!\n"},
        {"Руддщ цщкдв", "Hello world"},
        {"... !? 123 😀\n", "... !? 123 😀\n"}, // no letters: unchanged
        {"ab яб", "ab яб"},                   // a tie: unchanged
        {"GHBDSN? z nen! 😀", "ПРИВІТ, я тут! 😀"},
        {"", ""},
    };
    for (const Case& c : cases) {
        for (const char* flag : {"-a", "--auto"}) {
            const Result r = run({"layout", flag}, c.input);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.expected) << c.input;
        }
    }
    // Each input on its own: the first file, standard input and the second file all differ.
    const fs::path en = file("en.txt", "ghbdsn\n");
    const fs::path ua = file("ua.txt", "руддщ\n");
    const Result r = run({"layout", "-a", en, "-", ua}, "...\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "привіт\n...\nhello\n");
    expect_one_line_error(run({"layout", "-a", "-r"}, "x"), 2, "--auto");
}

TEST_F(NimbraText, EachLineIsWrittenWhileThePipeStaysOpen) {
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = spawn({"explain", "--lang", "eng"}, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    // Reads what comes within a few seconds, up to and including a newline.
    const auto read_line = [&] {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            pollfd ready{out[0], POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1) {
                break;
            }
            char buffer[256];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            line.append(buffer, static_cast<std::size_t>(got));
        }
        return line;
    };
    const auto send = [&](std::string_view bytes) {
        ASSERT_EQ(::write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    send("ok))\n");
    EXPECT_EQ(read_line(), "ok[I love you]\n");
    // A character cut between two writes, and a run of ")" cut too.
    send("дя\xD0");
    ::usleep(50000);
    send("\xBA))");
    ::usleep(50000);
    send(")\n");
    EXPECT_EQ(read_line(), "дяк[I want you]\n");
    ::close(in[1]);
    EXPECT_EQ(read_line(), "");
    ::close(out[0]);
    EXPECT_EQ(finish(pid).status, 0);
}

TEST_F(NimbraText, InvalidUtf8InAStreamComesAfterTheLinesBeforeIt) {
    Result r = run({"explain", "--lang", "eng"}, "ok)\nfine))\nbad)\xFF) line\nnever\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ok[smile]\nfine[I love you]\n");
    EXPECT_EQ(r.err, "nimbra-text: standard input: invalid UTF-8 at byte offset 15\n");
    // Past the read buffer, and with --auto holding the text back.
    std::string lines;
    while (lines.size() < (1U << 20)) {
        lines += "ghbdsn cdsn\n";
    }
    r = run({"layout", "-a"}, lines + "ok\xC0\x80\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, nimbra::varnolite_convertor::get_text_utf8(lines, "0"));
    EXPECT_NE(r.err.find("offset " + std::to_string(lines.size() + 2)), std::string::npos) << r.err;
}

TEST_F(NimbraText, StandardInputFromAFileIsCheckedLikeAFile) {
    // Runs with standard input redirected from `path` and standard output to a file.
    const auto run_from = [&](const std::vector<std::string>& args, const fs::path& path) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int out =
            ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Result r = finish(spawn(args, in, out));
        ::close(in);
        ::close(out);
        r.out = slurp(dir_ / "out");
        return r;
    };
    const fs::path bad = file("bad.txt", "ghbdsn\nok\n\xF0\x9F\x98 cut\n");
    Result r = run_from({"layout"}, bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, ""); // unlike a pipe: nothing before the bad line either
    EXPECT_EQ(r.err, "nimbra-text: standard input: invalid UTF-8 at byte offset 10\n");
    // Read once to check and once to convert; "-" again then reads on from where the first ended.
    const fs::path good = file("good.txt", "ghbdsn)\n");
    r = run_from({"explain", "--lang", "eng", "-", "-"}, good);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ghbdsn[smile]\n");
}

TEST_F(NimbraText, ClosedStandardInputIsReportedWhereverItsNameComes) {
    // A file opened while standard input is closed must not be read again as "-".
    const fs::path good = file("good.txt", "ghbdsn)\n");
    struct Case {
        std::vector<std::string> args;
        std::string out; // what the files before "-" gave
    };
    const std::vector<Case> cases = {
        {{"explain", good, "-"}, "ghbdsn[посмішка]\n"},
        {{"layout", "-a", good, "-", good}, "привіт)\n"},
        {{"explain", "-"}, ""},
        {{"layout"}, ""},
    };
    for (const auto& [args, before] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const int out =
            ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Result r = finish(spawn(args, -1, out));
        ::close(out);
        r.out = slurp(dir_ / "out");
        EXPECT_EQ(r.err, "nimbra-text: standard input: Bad file descriptor\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, before);
    }
}

TEST_F(NimbraText, RunningOutOfMemoryNamesTheInput) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs far more address space than the limit leaves";
#endif
    // Enough address space to convert a stream, too little to hold back --auto's window.
    launcher_ = {"prlimit", "--as=" + std::to_string(14 << 20), "--"};
    const std::string input(1 << 20, 'g');
    Result r = run({"layout"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 2 * input.size());
    r = run({"layout", "-a"}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nimbra-text: standard input: too large to hold in memory\n");
}

TEST_F(NimbraText, WriteErrorsEndTheProgram) {
    const fs::path big = file("big.txt", std::string(1 << 20, ')'));
    // A full disk: a message and status 1.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Result r = finish(spawn({"explain", big}, nothing, full));
    ::close(full);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("write error: No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // A reader that has gone away: no message, whether SIGPIPE ends the program or not.
    for (const bool default_sigpipe : {false, true}) {
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ::close(out[0]);
        r = finish(spawn({"layout", big}, nothing, out[1], default_sigpipe));
        ::close(out[1]);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err, "");
    }
    ::close(nothing);
}

TEST_F(NimbraText, RunawayRulesStopWithAMessage) {
    // Every character becomes 2^32 "c": the bound stops it after a start of the result.
    const Result r = run({"explain", "--rule", "", "ab", "--rule", "a", std::string(1 << 16, 'b'),
                          "--rule", "b", std::string(1 << 16, 'c')},
                         "zz");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("longer than " +
                         std::to_string(nimbra::sorvandine_stream::growth_allowance) + " bytes"),
              std::string::npos)
        << r.err;
    EXPECT_LE(r.out.size(), nimbra::sorvandine_stream::growth_allowance +
                                2 * nimbra::sorvandine_stream::growth_factor);
    EXPECT_EQ(r.out.find_first_not_of("abc|z"), std::string::npos);
}

TEST_F(NimbraText, SeveralMegabytesThroughThePipe) {
    std::string input;
    for (int i = 0; input.size() < (3U << 20); ++i) {
        input +=
            "ghbdsn cdsn " + std::string(static_cast<std::size_t>(i % 15 + 1), ')') + " дякую\n";
    }
    Result r = run({"explain", "--lang", "eng"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, nimbra::sorvandine_text_convertor::convert_utf8(input, "eng", "default"));
    // Past the 4 MB pieces the layout is written in, cut between two-byte characters.
    std::string cyrillic;
    while (cyrillic.size() < (9U << 20)) {
        cyrillic += "руддщ, цщкдв! ";
    }
    r = run({"layout", "-r"}, cyrillic);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, nimbra::varnolite_convertor::get_text_utf8(cyrillic, "1"));
}

// --smart needs the dictionaries; its cache goes to the tests' own directory.
TEST_F(NimbraText, SmartRepairsOnlyTheWordsTypedInTheWrongLayout) {
    if (!fs::exists("/usr/share/hunspell/uk_UA.dic") ||
        !fs::exists("/usr/share/hunspell/en_US.dic")) {
        GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
    }
    ::setenv("XDG_CACHE_HOME", NIMBRA_TEST_CACHE_DIR, 1);
    const std::string input = "Привіт, як справи? Lj,hbq ltym/\nHello, world\nruddщ\n";
    const fs::path chat = file("chat.txt", input);
    for (const char* flag : {"-s", "--smart"}) {
        const Result r = run({"layout", flag, "--layouts", "us,ua", chat, "-"}, "Руддщ цщкдв\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Привіт, як справи? Добрий день.\nHello, world\nruddщ\nHello world\n");
    }
    EXPECT_TRUE(fs::exists(fs::path(NIMBRA_TEST_CACHE_DIR) / "nimbra" / "repair-us-ua.cache"));
    if (fs::exists("/usr/share/hunspell/ru_RU.dic")) {
        const Result r = run({"layout", "-s", "--layouts=us,ru"}, "Привет, как дела? Z yt pyf./\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Привет, как дела? Я не знаю.\n");
        EXPECT_TRUE(fs::exists(fs::path(NIMBRA_TEST_CACHE_DIR) / "nimbra" / "repair-us-ru.cache"));
    }
    expect_one_line_error(run({"layout", "-s", "-r"}, "x"), 2, "--smart");
    expect_one_line_error(run({"layout", "-a", "--smart"}, "x"), 2, "--smart");
    ::unsetenv("XDG_CACHE_HOME");
}

// A line past the length --smart holds is cut wherever its characters end, whatever their width.
TEST_F(NimbraText, SmartCutsALineLongerThanItHoldsBetweenCharacters) {
    if (!fs::exists("/usr/share/hunspell/uk_UA.dic") ||
        !fs::exists("/usr/share/hunspell/en_US.dic")) {
        GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
    }
    ::setenv("XDG_CACHE_HOME", NIMBRA_TEST_CACHE_DIR, 1);
    auto characters = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    std::string line = "x"; // an odd byte first, so two-byte letters end just past the limit
    for (int i = 0; i < 600'000; ++i) {
        line += "я";
    }
    line += '\n';
    const Result r = run({"layout", "--smart"}, line);
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(characters(r.out), characters(line));
    EXPECT_EQ(r.out.back(), '\n');
}

// A layout without its dictionary: each line is converted whole between the layouts, and one
// line names the package that would add the word-by-word repair.
TEST_F(NimbraText, SmartWithoutADictionaryConvertsEachLineWholeAndSaysWhichPackage) {
    if (!fs::exists("/usr/share/hunspell/en_US.dic")) {
        GTEST_SKIP() << "needs the Debian package hunspell-en-us";
    }
    fs::create_directory(dir_ / "dicts");
    for (const char* part : {"en_US.aff", "en_US.dic"}) {
        fs::create_symlink(fs::path("/usr/share/hunspell") / part, dir_ / "dicts" / part);
    }
    ::setenv("DICPATH", (dir_ / "dicts").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", NIMBRA_TEST_CACHE_DIR, 1);
    const Result r = run({"layout", "--smart", "--layouts", "us,by"}, "ghsdbnfyyt\nРудз\n");
    const Result none = run({"layout", "--smart", "--layouts", "us,ua"}, "ghbdsn\n");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("DICPATH");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "прывітанне\nHelp\n");
    EXPECT_EQ(r.err, "nimbra-text: no hunspell dictionary be_BY for the word-by-word repair; "
                     "install the Debian packages hunspell-be; each line is converted whole\n");
    EXPECT_EQ(none.out, "привіт\n");
    EXPECT_NE(none.err.find("hunspell-uk"), std::string::npos) << none.err;
}

// Between two Latin layouts, one of them without a dictionary, retyping whole would change
// nothing: the one line says the text is left as it is, and names the repair once.
TEST_F(NimbraText, SmartBetweenLatinLayoutsWithoutADictionarySaysNothingIsConverted) {
    const Result r = run({"layout", "--smart", "--layouts", "de,us"}, "ghbdsn\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ghbdsn\n");
    EXPECT_EQ(r.err, "nimbra-text: no dictionary is known for the layout de; the word-by-word "
                     "repair knows us, gb, ua, ru and by; nothing is converted\n");
}

} // namespace
