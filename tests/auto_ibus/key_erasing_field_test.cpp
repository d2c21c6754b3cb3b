// The field erased with BackSpace keys where the front end drops the engine's deletions, against
// a client that behaves as a KWin client behind IBus's Wayland bridge 1.5.27 does: the deletion
// never reaches it, a commit is applied the moment it comes, forwarded keys wait in its queue,
// and it tells its text again as it handles them.

#include "auto/ibus/key_erasing_field.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

using nimbra::auto_ibus::HeldKey;
using nimbra::auto_ibus::KeyErasingField;

class BridgedClient : public nimbra::input_method::Field {
public:
    explicit BridgedClient(std::u32string text) : text_(std::move(text)), told_(text_) {}

    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override {
        if (!tells_text) {
            return std::nullopt;
        }
        return told_.substr(told_.size() - std::min(at_most, told_.size()));
    }
    void commit(std::u32string_view text) override {
        text_ += text;
        told_ = text_;
    }
    void delete_before(std::size_t) override { ++dropped_deletions; }
    void retype_with_keys(std::size_t erase, std::u32string_view text) override {
        queued_backspaces_ += erase;
        ASSERT_TRUE(text.empty()) << "characters forwarded as keys are lost on KWin";
    }

    // The client handles up to `count` of the keys waiting and tells its text after each.
    void handle_keys(std::size_t count = SIZE_MAX) {
        for (; count > 0 && queued_backspaces_ > 0; --count, --queued_backspaces_) {
            if (!text_.empty()) {
                text_.pop_back();
            }
            told_ = text_;
        }
    }

    std::u32string text_;
    bool tells_text = true;
    int dropped_deletions = 0;

private:
    std::u32string told_;
    std::size_t queued_backspaces_ = 0;
};

// What the typist does at a garbled word's end: its keys erased, the repair committed.
void repair_word(nimbra::input_method::Field& field) {
    field.delete_before(6);
    field.commit(U"привіт ");
}

TEST(KeyErasingField, TheRepairWaitsForItsKeysAndLandsInPlace) {
    BridgedClient bare(U"ok ghbdsn");
    repair_word(bare);
    EXPECT_EQ(bare.text_, U"ok ghbdsnпривіт ") << "the fault it is there for";

    BridgedClient client(U"ok ghbdsn");
    KeyErasingField field(client);
    repair_word(field);
    EXPECT_TRUE(field.holding());
    EXPECT_EQ(client.text_, U"ok ghbdsn");
    // The typing goes on from the text as it is to be.
    EXPECT_EQ(field.text_before_cursor(20), U"ok привіт ");
    EXPECT_EQ(field.text_before_cursor(3), U"іт ");

    client.handle_keys(4);
    EXPECT_FALSE(field.told()) << "two keys still waiting";
    EXPECT_EQ(client.text_, U"ok gh");
    client.handle_keys();
    EXPECT_EQ(field.told(), std::vector<HeldKey>{});
    EXPECT_FALSE(field.holding());
    EXPECT_EQ(client.text_, U"ok привіт ");
    EXPECT_EQ(client.dropped_deletions, 0);
}

TEST(KeyErasingField, WhatComesWhileTheKeysWaitKeepsItsPlace) {
    BridgedClient client(U"ghbdsn");
    KeyErasingField field(client);
    repair_word(field);
    field.commit(U"с");
    const HeldKey enter{0xff0d, 36, 0};
    field.hold_key(enter);
    client.handle_keys();
    EXPECT_EQ(field.told(), std::vector<HeldKey>{enter});
    EXPECT_EQ(client.text_, U"привіт с");

    // The repair key right after a repair: what is still held is taken back unsent, the rest
    // erased with keys too.
    BridgedClient undoing(U"ok ghbdsn");
    KeyErasingField undo(undoing);
    repair_word(undo);
    undo.delete_before(7);
    undo.commit(U"ghbdsn ");
    undoing.handle_keys();
    ASSERT_TRUE(undo.told());
    EXPECT_EQ(undoing.text_, U"ok ghbdsn ");

    BridgedClient further(U"ok ghbdsn");
    KeyErasingField beyond(further);
    repair_word(beyond);
    beyond.delete_before(10); // the held text, and "ok " before it
    beyond.commit(U"Ok, ");
    further.handle_keys();
    ASSERT_TRUE(beyond.told());
    EXPECT_EQ(further.text_, U"Ok, ");
}

TEST(KeyErasingField, AClientThatShowsNothingGetsTheTextOnRelease) {
    BridgedClient client(U"ghbdsn");
    KeyErasingField field(client);
    repair_word(field);
    // It erased, but told nothing since: the wait runs out.
    client.tells_text = false;
    client.handle_keys();
    EXPECT_FALSE(field.told());
    field.release();
    EXPECT_FALSE(field.holding());
    EXPECT_EQ(client.text_, U"привіт ");

    // A client that never told its text: nothing to check keys against, its own deletion only.
    BridgedClient silent(U"ghbdsn");
    silent.tells_text = false;
    KeyErasingField direct(silent);
    repair_word(direct);
    EXPECT_FALSE(direct.holding());
    EXPECT_EQ(silent.dropped_deletions, 1);
}

} // namespace
