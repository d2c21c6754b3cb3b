#pragma once
// Reads a selection in one target from its owner, in one piece or in the incremental transfer
// (INCR) that owners use for data larger than a request, with a time limit on each answer.

#include "x11/display.h"

#include <string>

namespace nimbra::x11 {

struct Transfer {
    enum class Status {
        done,      // `data` holds it all
        refused,   // the owner cannot give it in this target (or there is no owner)
        silent,    // the owner did not answer in time
        too_large, // larger than the limit; what came is dropped
        malformed, // the owner broke the transfer (a piece that announces another transfer)
    };
    Status status = Status::refused;
    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 8;
    std::string data;
};

class SelectionReader {
public:
    // answer_time: how long the owner gets for each answer; limit: the most bytes taken.
    SelectionReader(Display& display, Clock::duration answer_time, std::size_t limit);

    Transfer read(xcb_atom_t selection, xcb_atom_t target);

private:
    // The property's whole value, deleted after reading; its type and format go to `transfer`.
    bool take_property(Transfer& transfer);
    void read_increments(Transfer& transfer);

    Display& display_;
    Clock::duration answer_time_;
    std::size_t limit_;
    xcb_atom_t property_;
};

} // namespace nimbra::x11
