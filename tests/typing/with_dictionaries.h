#pragma once
// What the tests of repair as you type share, the X11 daemon's decisions and an input method's
// typing alike: the real us,ua keymap and Debian's dictionaries, opened once for a suite from the
// tests' own cache, a test skipped without them, and a learned-exceptions file of the test's own,
// gone after it. `Base` is testing::Test, or a TestWithParam for a parameterised suite.

#include "keyboard/xkb_keys.h"
#include "repair/keyboard_layouts.h"
#include "repair/repairer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace nimbra::typing::test_support {

template <class Base = ::testing::Test> class WithDictionaries : public Base {
protected:
    static void SetUpTestSuite() {
        layouts_ = keyboard::keys_of({{"us", ""}, {"ua", ""}});
        if (std::filesystem::exists("/usr/share/hunspell/uk_UA.dic") &&
            std::filesystem::exists("/usr/share/hunspell/en_US.dic")) {
            repairer_ = repair::Repairer::open(
                {{"/usr/share/hunspell"}, NIMBRA_TEST_CACHE_DIR "/nimbra"}, *layouts_);
        }
    }
    static void TearDownTestSuite() { repairer_.reset(); }

    // A test that overrides it calls it first, and stops when the test is skipped.
    void SetUp() override {
        if (!repairer_) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
        // Each process its own: ctest runs the tests side by side.
        exceptions_file_ = std::filesystem::path(::testing::TempDir()) /
                           ("nimbra-exceptions-" + std::to_string(::getpid()));
        std::filesystem::remove(exceptions_file_);
    }
    void TearDown() override {
        if (!exceptions_file_.empty()) {
            std::filesystem::remove(exceptions_file_);
        }
    }

    static inline std::optional<repair::KeyboardLayouts> layouts_;
    static inline std::optional<repair::Repairer> repairer_;
    std::filesystem::path exceptions_file_;
};

} // namespace nimbra::typing::test_support
