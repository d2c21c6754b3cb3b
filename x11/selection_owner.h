#pragma once
// Owns selections and answers the windows that ask for them: the list of targets, the time of
// taking, and each target's data, in one piece or incrementally (INCR) when it is larger than a
// request. Counts the data it has handed over, so a paste can be seen.

#include "x11/display.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nimbra::x11 {

struct Item {
    xcb_atom_t target = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 8;
    std::shared_ptr<const std::string> data;
};

class SelectionOwner {
public:
    explicit SelectionOwner(Display& display);

    // Takes `selection` at `time` offering `items`; false when the server gave it to another.
    bool own(xcb_atom_t selection, std::vector<Item> items, xcb_timestamp_t time);
    // Gives the selection up, leaving it without an owner.
    void release(xcb_atom_t selection, xcb_timestamp_t time);
    bool owns_any() const { return !owned_.empty(); }
    bool owns(xcb_atom_t selection) const { return owned_.contains(selection); }

    // Deals with the event if it is about what this owns: a request, the loss of a selection, the
    // progress of an incremental transfer.
    void handle(const xcb_generic_event_t& event);

    // The windows that have been handed data so far (not the list of targets), in order.
    const std::vector<xcb_window_t>& handed_to() const noexcept { return handed_to_; }
    // Whether an incremental transfer is still under way.
    bool sending() const noexcept { return !sends_.empty(); }

private:
    struct Owned {
        std::vector<Item> items;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };
    struct Send {
        Item item;
        std::size_t offset = 0;
        bool finished = false;
    };
    using SendKey = std::pair<xcb_window_t, xcb_atom_t>;

    void answer(const xcb_selection_request_event_t& request);
    // Writes the item to the requestor's property, or starts an incremental transfer.
    void put(xcb_window_t requestor, xcb_atom_t property, const Item& item);
    void send_next(const SendKey& key);

    Display& display_;
    std::size_t piece_bytes_;
    std::map<xcb_atom_t, Owned> owned_;
    std::map<SendKey, Send> sends_;
    std::vector<xcb_window_t> handed_to_;
};

} // namespace nimbra::x11
