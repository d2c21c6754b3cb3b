// Reading a hunspell dictionary's word forms: prefixes, suffixes, their conditions and cross
// products on a small dictionary; and on Debian's, agreement with hunspell itself.

#include "conversion/utf8.h"
#include "repair/affix_expander.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <hunspell.hxx>
#include <set>
#include <sstream>
#include <string>

namespace {

using nimbra::repair::AffixExpander;

std::set<std::string> forms(const std::string& aff, const std::string& dic) {
    std::set<std::string> out;
    AffixExpander(aff).expand(dic, [&](std::u32string_view form) {
        out.insert(nimbra::utf8::encode(form));
    });
    return out;
}

TEST(AffixExpander, AppliesTheRulesTheFlagsAllow) {
    const std::string aff = "SET UTF-8\n"
                            "NEEDAFFIX X\n"
                            "PFX A Y 1\n"
                            "PFX A 0 re .\n"
                            "SFX B Y 2\n"
                            "SFX B y ies [^aeiou]y\n"
                            "SFX B 0 s [aeiou]y\n"
                            "SFX C N 1\n"
                            "SFX C 0 ed [^e]\n"
                            "SFX D Y 1\n"
                            "SFX D ти ла [^с]ти # a comment\n";
    const std::string dic = "6\nfly/AB\nplay/B\nwork/AC\npart/XC\nбігти/D\tpo:verb\nнести/D\n";
    const std::set<std::string> expected = {
        "fly",  "refly",  "flies", "reflies", // both ways crossed
        "play", "plays",                      // the other condition
        "work", "rework", "worked",           // C does not cross with A
        "parted",                             // a stem that needs an affix
        "бігти", "бігла",                     // a stripped ending
        "нести",                              // but not after "с"
    };
    EXPECT_EQ(forms(aff, dic), expected);
}

// Every form read from Debian's dictionaries is one hunspell accepts: the forms of every 16th
// stem, and of those a sample.
TEST(AffixExpander, AgreesWithHunspellOnDebiansDictionaries) {
    for (const std::string name : {"uk_UA", "en_US"}) {
        const std::string base = "/usr/share/hunspell/" + name;
        if (!std::filesystem::exists(base + ".dic")) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
        const auto read = [](const std::string& path) {
            std::ifstream in(path);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        };
        std::istringstream dic(read(base + ".dic"));
        std::string stems;
        std::size_t line_number = 0;
        for (std::string line; std::getline(dic, line); ++line_number) {
            if (line_number % 16 == 0) {
                stems += line + '\n'; // the first line, the word count, among them
            }
        }
        std::vector<std::string> sample;
        std::size_t count = 0;
        AffixExpander(read(base + ".aff")).expand(stems, [&](std::u32string_view form) {
            if (count++ % 61 == 0) {
                sample.push_back(nimbra::utf8::encode(form));
            }
        });
        Hunspell hunspell((base + ".aff").c_str(), (base + ".dic").c_str());
        std::vector<std::string> refused;
        std::copy_if(sample.begin(), sample.end(), std::back_inserter(refused),
                     [&](const std::string& form) { return !hunspell.spell(form); });
        EXPECT_GT(sample.size(), 100U) << name;
        EXPECT_TRUE(refused.empty()) << name << ": " << refused.size() << " of " << sample.size()
                                     << ", such as " << refused.front();
    }
}

} // namespace
