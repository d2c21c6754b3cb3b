// The word-by-word repair with Debian's dictionaries: the hard cases, one table.

#include "repairer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using nimbra::repair::Repairer;

class Repair : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists("/usr/share/hunspell/uk_UA.dic") ||
            !fs::exists("/usr/share/hunspell/en_US.dic")) {
            return;
        }
        std::string dir = (fs::temp_directory_path() / "nimbra-repair-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        cache_dir_ = dir;
        repairer_ = Repairer::open({{"/usr/share/hunspell"}, dir});
    }
    static void TearDownTestSuite() {
        repairer_.reset();
        if (!cache_dir_.empty()) {
            fs::remove_all(cache_dir_);
        }
    }
    void SetUp() override {
        if (!repairer_) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
    }

    static inline std::optional<Repairer> repairer_;
    static inline fs::path cache_dir_;
};

struct Case {
    const char* name;
    const char* text;
    const char* repaired;
};

TEST_F(Repair, HardCases) {
    const Case cases[] = {
        // Punctuation keys are letters inside a word, and signs at its end go with it.
        {"punctuation keys as letters", ",kjre cghfdb? z nen/", "блоку справи, я тут."},
        {"shifted punctuation keys", "<fnmrsdobyf :bnnz", "Батьківщина Життя"},
        {"apostrophe key", "v`zcj", "м'ясо"},
        {"capitals", "Ghbdsn? DCSV GHBDSN", "Привіт, ВСІМ ПРИВІТ"},
        // Short words between garbled neighbours follow them; beside kept ones they stay.
        {"short words between garbled", "z ltrskmrf ckjdf s p ybvb", "я декілька слова і з ними"},
        {"short words in a kept line", "Hello, I am a cat", "Hello, I am a cat"},
        {"half garbled", "Привіт, як справи? Lj,hbq ltym/", "Привіт, як справи? Добрий день."},
        {"garbled English", "Руддщ цщкдвб рщц фку нщг,", "Hello world, how are you?"},
        {"garbled English in Ukrainian", "Він сказав руддщ", "Він сказав hello"},
        // Names, acronyms, options, addresses and numbers in the other language's text.
        {"names kept", "Alt vsyz'nmcz p rkfdsit. Win", "Alt міняється з клавішею Win"},
        {"acronyms", "Увімкніть USE TCB у gdb", "Увімкніть USE TCB у gdb"},
        {"options", "ключ '--delete' і -mno-virt, -f", "ключ '--delete' і -mno-virt, -f"},
        {"retyped option", "-Ghbdsn", "-Привіт"},
        {"addresses", "user@example.com https://example.com/ghbdsn /usr/share ~/ntcn",
         "user@example.com https://example.com/ghbdsn /usr/share ~/ntcn"},
        {"identifiers and formats", "my_var x86 PostgreSQL %Zd $HOME", "my_var x86 PostgreSQL %Zd $HOME"},
        {"numbers follow the words", "Ntcn 123 ntcn 2/5?", "Тест 123 тест 2.5,"},
        {"quotes around a retyped word", "\"ghbdsn\"", "\"привіт\""},
        // Correct lines in either language stay byte for byte.
        {"correct Ukrainian", "Це правильний рядок, нічого не міняти.",
         "Це правильний рядок, нічого не міняти."},
        {"correct English", "Hello world, this is fine; isn't it?",
         "Hello world, this is fine; isn't it?"},
        {"white space and lines kept", "  ghbdsn\t\tcdsn  \n\nHello  \n",
         "  привіт\t\tсвіт  \n\nHello  \n"},
        {"no letters", "12:30 ?! ... 😀 ; '", "12:30 ?! ... 😀 ; '"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
    }
}

} // namespace
