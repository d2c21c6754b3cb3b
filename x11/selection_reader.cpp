#include "x11/selection_reader.h"

namespace nimbra::x11 {

namespace {

bool is(const xcb_generic_event_t& event, std::uint8_t type) {
    return (event.response_type & 0x7f) == type;
}

Transfer failed(Transfer::Status status) {
    Transfer transfer;
    transfer.status = status;
    return transfer;
}

} // namespace

SelectionReader::SelectionReader(Display& display, Clock::duration answer_time, std::size_t limit)
    : display_(display), answer_time_(answer_time), limit_(limit),
      property_(display.atom("NIMBRA_SELECTION")) {}

Transfer SelectionReader::read(xcb_atom_t selection, xcb_atom_t target) {
    xcb_connection_t* c = display_.connection();
    const xcb_window_t window = display_.window();
    xcb_delete_property(c, window, property_);
    xcb_convert_selection(c, window, selection, target, property_, XCB_CURRENT_TIME);
    display_.flush();

    Transfer transfer;
    const Event event =
        display_.wait_for(Clock::now() + answer_time_, [&](const xcb_generic_event_t& event) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return is(event, XCB_SELECTION_NOTIFY) && notify.requestor == window &&
                   notify.selection == selection && notify.target == target;
        });
    if (!event) {
        transfer.status = Transfer::Status::silent;
        return transfer;
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property ==
        XCB_ATOM_NONE) {
        return transfer;
    }
    if (!take_property(transfer)) {
        return transfer;
    }
    if (transfer.type == display_.atom("INCR")) {
        read_increments(transfer);
    }
    return transfer;
}

bool SelectionReader::take_property(Transfer& transfer) {
    xcb_connection_t* c = display_.connection();
    // In pieces well below the largest request, so that no reply is refused.
    const std::uint32_t piece_words = 1u << 20;
    std::uint32_t offset_words = 0;
    std::string data;
    for (;;) {
        ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, display_.window(), property_, XCB_GET_PROPERTY_TYPE_ANY,
                             offset_words, piece_words),
            nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            transfer.status = Transfer::Status::refused;
            return false;
        }
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        if (data.size() + length > limit_) {
            xcb_delete_property(c, display_.window(), property_);
            transfer.status = Transfer::Status::too_large;
            return false;
        }
        data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        transfer.type = reply->type;
        transfer.format = reply->format == 0 ? 8 : reply->format;
        if (reply->bytes_after == 0) {
            break;
        }
        offset_words += static_cast<std::uint32_t>(length / 4);
    }
    // Deleting the property is what asks an incremental owner for its next piece.
    xcb_delete_property(c, display_.window(), property_);
    display_.flush();
    transfer.data = std::move(data);
    transfer.status = Transfer::Status::done;
    return true;
}

void SelectionReader::read_increments(Transfer& transfer) {
    const xcb_window_t window = display_.window();
    std::string whole;
    for (;;) {
        const Event event =
            display_.wait_for(Clock::now() + answer_time_, [&](const xcb_generic_event_t& event) {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return is(event, XCB_PROPERTY_NOTIFY) && notify.window == window &&
                       notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!event) {
            transfer = failed(Transfer::Status::silent);
            return;
        }
        Transfer piece;
        if (!take_property(piece)) {
            transfer = failed(piece.status);
            return;
        }
        // A piece that announces another transfer is no piece of this one.
        if (piece.type == display_.atom("INCR")) {
            transfer = failed(Transfer::Status::malformed);
            return;
        }
        if (piece.data.empty()) {
            transfer.type = piece.type;
            transfer.format = piece.format;
            transfer.data = std::move(whole);
            return;
        }
        if (whole.size() + piece.data.size() > limit_) {
            transfer = failed(Transfer::Status::too_large);
            return;
        }
        whole += piece.data;
    }
}

} // namespace nimbra::x11
