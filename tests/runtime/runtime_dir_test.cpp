// The private run-time folder: the user's own, entered by no one else, or refused.

#include "runtime/runtime_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using namespace nimbra::runtime;

// The private folder falls back from a runtime folder others may enter, or one that is missing,
// to one of its own in the shared folder, and refuses one there that is not its own.
TEST(PrivateRuntimeDir, IsThisUsersAloneOrRefused) {
    char pattern[] = "/tmp/nimbra-fix-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string shared = pattern;
    const std::string own = shared + "/nimbra-fix-" + std::to_string(getuid());
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_value = saved != nullptr ? saved : "";

    ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1); // mode 0700 from mkdtemp: private
    EXPECT_EQ(private_runtime_dir(shared), shared);
    chmod(shared.c_str(), 0755);
    EXPECT_EQ(private_runtime_dir(shared), own);
    struct stat info {};
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    EXPECT_EQ(private_runtime_dir(shared), own);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(private_runtime_dir(shared), own);
    // Without a shared folder named, the temporary folder of the session (or of a test) is it,
    // so that two sessions without a runtime folder never meet in /tmp.
    const char* saved_tmp = std::getenv("TMPDIR");
    const std::string saved_tmp_value = saved_tmp != nullptr ? saved_tmp : "";
    ::setenv("TMPDIR", shared.c_str(), 1);
    EXPECT_EQ(private_runtime_dir(), own);
    if (saved_tmp != nullptr) {
        ::setenv("TMPDIR", saved_tmp_value.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }

    chmod(own.c_str(), 0777); // planted open to all
    EXPECT_THROW(private_runtime_dir(shared), std::system_error);
    rmdir(own.c_str());
    ASSERT_EQ(symlink("/", own.c_str()), 0); // a link to a folder elsewhere
    EXPECT_THROW(private_runtime_dir(shared), std::system_error);
    unlink(own.c_str());
    if (getuid() == 0) { // another user's folder
        ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
        EXPECT_THROW(private_runtime_dir(shared), std::system_error);
        rmdir(own.c_str());
    }
    rmdir(shared.c_str());
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
    }
}

// A folder made inside it is made private, and one found there that others may enter, or that
// is a link, is refused rather than used.
TEST(MakePrivateDir, MakesItOrRefusesWhatIsNotPrivate) {
    char pattern[] = "/tmp/nimbra-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string inside = std::string(pattern) + "/nimbra";

    EXPECT_EQ(make_private_dir(inside, ""), inside);
    struct stat info {};
    ASSERT_EQ(lstat(inside.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(make_private_dir(inside, ""), inside); // found again as it was left

    chmod(inside.c_str(), 0750);
    EXPECT_THROW(make_private_dir(inside, ""), std::system_error);
    rmdir(inside.c_str());
    ASSERT_EQ(symlink(pattern, inside.c_str()), 0);
    EXPECT_THROW(make_private_dir(inside, ""), std::system_error);
    unlink(inside.c_str());
    EXPECT_THROW(make_private_dir(std::string(pattern) + "/missing/nimbra", ""), std::system_error);
    rmdir(pattern);
}

} // namespace
