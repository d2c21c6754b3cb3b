// The user's own files read as far as a bounded size, whatever is at their path.

#include "runtime/user_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nimbra::runtime::read_user_file;

class UserFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("nimbra-user-file-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        path_ = (folder_ / "file").string();
    }
    void TearDown() override { fs::remove_all(folder_); }
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    fs::path folder_;
    std::string path_;
};

TEST_F(UserFile, TakesTheWholeLinesWithinTheLimitAndSaysWhenItStopped) {
    struct Case {
        std::string text;
        std::string read;
        bool cut;
    };
    const Case cases[] = {
        {"one\ntwo\n", "one\ntwo\n", false},
        {"one\ntwo", "one\ntwo", false},         // the last line needs no end
        {"0123456789", "0123456789", false},     // exactly the limit
        {"one\ntwo\nthree", "one\ntwo\n", true}, // "three" is cut in two
        {"01234567890", "", true},               // a line with no end in the limit is none
    };
    for (const Case& c : cases) {
        write(c.text);
        const auto file = read_user_file(path_, 10);
        EXPECT_EQ(file.text, c.read) << c.text;
        EXPECT_EQ(file.cut, c.cut) << c.text;
    }
}

// 1 GiB with no line end, as an attacker's sparse file: read no further than the limit.
TEST_F(UserFile, AGibibyteWithNoLineEndCostsTheLimitAlone) {
    write("");
    ASSERT_EQ(truncate(path_.c_str(), off_t{1} << 30), 0);
    const auto file = read_user_file(path_);
    EXPECT_TRUE(file.cut);
    EXPECT_EQ(file.text, "");
    EXPECT_EQ(fs::file_size(path_), std::uintmax_t{1} << 30) << "the file is left as it was";
}

TEST_F(UserFile, NothingWhereThereIsNoRegularFile) {
    EXPECT_EQ(read_user_file(path_).text, "") << "none";
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(read_user_file(path_).text, "") << "a FIFO, which no one writes: not waited for";
    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_EQ(read_user_file(path_).text, "") << "a folder";
}

} // namespace
