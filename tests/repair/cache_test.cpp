// The compiled cache, over small dictionaries the tests write: built once and mapped after,
// built again when a dictionary changes or the file is damaged, and whole when two processes
// build it at once.

#include "keyboard/layout_names.h"
#include "keyboard/xkb_keys.h"
#include "repair/compiled_cache.h"
#include "repair/layout_pair.h"
#include "repair/repairer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;
using nimbra::repair::CompiledCache;
using nimbra::repair::DictionaryMissing;
using nimbra::repair::KeyboardLayouts;
using nimbra::repair::Language;
using nimbra::repair::Repairer;

const KeyboardLayouts& us_ua() {
    static const KeyboardLayouts layouts = nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}});
    return layouts;
}

Repairer open(const Repairer::Places& places) {
    return Repairer::open(places, us_ua());
}

class Cache : public testing::Test {
protected:
    void SetUp() override {
        std::string dir = (fs::temp_directory_path() / "nimbra-cache-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        fs::create_directory(dir_ / "dict");
        write("en_US.aff", "SET UTF-8\n");
        write("en_US.dic", "2\nhello\nworld\n");
        write("uk_UA.aff", "SET UTF-8\n");
        write("uk_UA.dic", "1\nтест\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / "dict" / name, std::ios::binary) << text;
    }
    Repairer::Places places() const { return {{(dir_ / "dict").string()}, (dir_ / "cache").string()}; }
    fs::path cache_file() const { return dir_ / "cache" / "repair-us-ua.cache"; }
    static ino_t inode(const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // Whether the cache file is whole and made from the dictionaries as they are now.
    bool cache_valid() const {
        const std::vector<Language> languages = {language_of_layout(us_ua(), 0),
                                                 language_of_layout(us_ua(), 1)};
        const auto files = CompiledCache::locate(languages, {(dir_ / "dict").string()});
        return CompiledCache::load(languages, cache_file().string(),
                                   CompiledCache::key_of("us,ua", files))
            .has_value();
    }

    fs::path dir_;
};

TEST_F(Cache, BuiltOnceThenUsedAsItIs) {
    EXPECT_EQ(open(places()).repair("ntcn hello"), "тест hello");
    ASSERT_TRUE(cache_valid());
    const ino_t built = inode(cache_file());
    EXPECT_EQ(open(places()).repair("ntcn hello"), "тест hello");
    EXPECT_EQ(inode(cache_file()), built);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "cache"), fs::directory_iterator()), 1);
}

// One cache for each set of layouts: two layouts and three, each its own file, and a file of
// another set refused and rebuilt.
TEST_F(Cache, OnePerSetOfLayouts) {
    write("ru_RU.aff", "SET UTF-8\n");
    write("ru_RU.dic", "1\nпривет\n");
    const auto layouts = [](const char* list) {
        return nimbra::keyboard::keys_of(nimbra::keyboard::parse_layout_list(list));
    };
    const fs::path cache = dir_ / "cache";
    EXPECT_EQ(Repairer::open(places(), layouts("us,ua")).repair("ntcn"), "тест");
    EXPECT_EQ(Repairer::open(places(), layouts("us,ru")).repair("ghbdtn"), "привет");
    // Three layouts: each line is read by us with ua and by us with ru, and the reading with
    // more words of a dictionary tells.
    const Repairer three = Repairer::open(places(), layouts("us,ua,ru"));
    EXPECT_EQ(three.repair("ntcn\nghbdtn\nRtcn"), "тест\nпривет\nRtcn");
    EXPECT_EQ(three.pairs().size(), 2U);
    const ino_t us_ua = inode(cache / "repair-us-ua.cache");
    const ino_t us_ua_ru = inode(cache / "repair-us-ua-ru.cache");
    EXPECT_NE(us_ua, 0U);
    EXPECT_NE(us_ua_ru, 0U);
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 3);

    // The us,ua file in the place of the us,ru one is another set's: refused and rebuilt.
    fs::copy_file(cache / "repair-us-ua.cache", cache / "repair-us-ru.cache",
                  fs::copy_options::overwrite_existing);
    const ino_t copied = inode(cache / "repair-us-ru.cache");
    EXPECT_EQ(Repairer::open(places(), layouts("us,ru")).repair("ghbdtn"), "привет");
    EXPECT_NE(inode(cache / "repair-us-ru.cache"), copied);
    EXPECT_EQ(Repairer::open(places(), layouts("us,ua,ru")).repair("ntcn"), "тест");
    EXPECT_EQ(inode(cache / "repair-us-ua-ru.cache"), us_ua_ru);
    EXPECT_EQ(inode(cache / "repair-us-ua.cache"), us_ua);
}

TEST_F(Cache, RebuiltWhenADictionaryChanges) {
    EXPECT_EQ(open(places()).repair("ntcn"), "тест");
    write("uk_UA.dic", "1\nінше\n");
    write("en_US.dic", "3\nhello\nworld\nntcn\n");
    EXPECT_EQ(open(places()).repair("ntcn"), "ntcn");
    // The same bytes written again are a change too: the time of change is part of the key.
    const ino_t before = inode(cache_file());
    const fs::path uk = dir_ / "dict" / "uk_UA.dic";
    const utimbuf later{::time(nullptr) + 60, ::time(nullptr) + 60};
    ASSERT_EQ(::utime(uk.c_str(), &later), 0);
    EXPECT_FALSE(cache_valid());
    open(places());
    EXPECT_NE(inode(cache_file()), before);
    EXPECT_TRUE(cache_valid());
}

TEST_F(Cache, DamagedOrForeignFileIsRefusedAndRebuilt) {
    open(places());
    const std::uintmax_t size = fs::file_size(cache_file());
    struct Damage {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    const auto flip = [](std::uintmax_t at) {
        return [at](const fs::path& path) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(static_cast<std::streamoff>(at));
            const char c = static_cast<char>(file.get() ^ 0x20);
            file.seekp(static_cast<std::streamoff>(at));
            file.put(c);
        };
    };
    const Damage damages[] = {
        {"a byte of the data changed", flip(size / 2)},
        {"a byte of the header changed", flip(20)},
        {"cut in half", [&](const fs::path& path) { fs::resize_file(path, size / 2); }},
        {"cut to a few bytes", [](const fs::path& path) { fs::resize_file(path, 12); }},
        {"empty", [](const fs::path& path) { fs::resize_file(path, 0); }},
        {"another program's file",
         [&](const fs::path& path) {
             std::ofstream(path, std::ios::binary) << std::string(size, 'x');
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply(cache_file());
        EXPECT_FALSE(cache_valid());
        EXPECT_EQ(open(places()).repair("ntcn"), "тест");
        EXPECT_TRUE(cache_valid());
        EXPECT_EQ(fs::file_size(cache_file()), size);
    }
}

TEST_F(Cache, ProcessesBuildingAtOnceAllEndWithAValidCache) {
    constexpr int processes = 4;
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(dir_ / "cache");
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                bool right = false;
                try {
                    right = open(places()).repair("ntcn") == "тест";
                } catch (...) {
                }
                ::_exit(right ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_TRUE(cache_valid());
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "cache"), fs::directory_iterator()),
                  1);
    }
}

TEST_F(Cache, WithoutAWritableDirectoryItStillRepairs) {
    Repairer::Places here = places();
    here.cache_dir = (dir_ / "dict" / "en_US.aff" / "below-a-file").string();
    EXPECT_EQ(open(here).repair("ntcn"), "тест");
    here.cache_dir.clear();
    EXPECT_EQ(open(here).repair("ntcn"), "тест");
}

TEST_F(Cache, MissingDictionariesNameTheirPackagesInOneLine) {
    struct Case {
        std::vector<const char*> removed;
        const char* message;
    };
    const Case cases[] = {
        {{"uk_UA.dic"},
         "no hunspell dictionary uk_UA for the word-by-word repair; install the Debian packages "
         "hunspell-uk"},
        {{"en_US.aff"},
         "no hunspell dictionary en_US for the word-by-word repair; install the Debian packages "
         "hunspell-en-us"},
        {{"uk_UA.aff", "en_US.dic"},
         "no hunspell dictionary en_US and uk_UA for the word-by-word repair; install the Debian "
         "packages hunspell-en-us hunspell-uk"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* name : c.removed) {
            fs::remove(dir_ / "dict" / name);
        }
        try {
            open(places());
            ADD_FAILURE() << "opened without " << c.removed.front();
        } catch (const DictionaryMissing& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        TearDown();
    }
}

} // namespace
