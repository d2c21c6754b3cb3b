// Caps Lock read at each key: from the key's state where the front end tells it, else from the
// letters' case (IBus's Wayland bridge on KDE), kept for the keys that tell nothing.

#include "auto/ibus/caps_lock_reader.h"

#include <gtest/gtest.h>

namespace {

using nimbra::auto_ibus::CapsLockReader;

struct Key {
    char32_t character; // 0: Caps Lock's own key
    bool shift;
    bool lock_in_state;
    bool caps_lock; // what the reader says
};

void read_all(const char* name, std::initializer_list<Key> keys) {
    SCOPED_TRACE(name);
    CapsLockReader reader;
    int index = 0;
    for (const Key& key : keys) {
        SCOPED_TRACE(index++);
        if (key.character == 0) {
            reader.caps_lock_pressed();
            continue;
        }
        EXPECT_EQ(reader.read(key.character, key.shift, key.lock_in_state), key.caps_lock);
    }
}

TEST(CapsLockReader, BelievesTheStateOnceItTellsAndReadsTheLettersWhereItNeverDoes) {
    read_all("the state tells (X11, sway, GNOME)", {
                                                       {U'a', false, false, false},
                                                       {0, false, false, false},
                                                       {U'A', false, true, true},
                                                       {U';', false, true, true},
                                                       {0, false, false, false},
                                                       {U';', false, false, false},
                                                       {U'a', false, false, false},
                                                   });
    read_all("no state (KDE's bridge): the letters' case",
             {
                 {U'h', false, false, false},
                 {U'H', true, false, false}, // Shift's capital
                 {U'H', false, false, true}, // a capital without Shift
                 {U'h', true, false, true},  // a small one with Shift
                 {U';', false, false, true}, // no case: kept
                 {U'1', true, false, true},
                 {U'Ж', false, false, true}, // a Cyrillic capital
                 {U'ж', false, false, false},
             });
    read_all("no state: Caps Lock's key turns it over for the keys without case",
             {
                 {U'A', false, false, true},
                 {0, false, false, false},
                 {U';', false, false, false},
                 {0, false, false, false},
                 {U'.', false, false, true},
                 {U'q', false, false, false}, // the letter is believed over the key's count
             });
}

} // namespace
