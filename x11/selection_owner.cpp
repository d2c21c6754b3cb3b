#include "x11/selection_owner.h"

#include <algorithm>

namespace nimbra::x11 {

namespace {

std::uint8_t kind(const xcb_generic_event_t& event) {
    return event.response_type & 0x7f;
}

std::uint32_t units(const std::string& data, int format) {
    return static_cast<std::uint32_t>(data.size() / static_cast<std::size_t>(format / 8));
}

} // namespace

SelectionOwner::SelectionOwner(Display& display)
    // Pieces of at most 256 KiB, so any window can take each in one request.
    : display_(display),
      piece_bytes_(std::min<std::size_t>(display.max_request_bytes() - 1024, 256 * 1024)) {
    display_.intern({"TARGETS", "TIMESTAMP", "INCR", "MULTIPLE"});
}

bool SelectionOwner::own(xcb_atom_t selection, std::vector<Item> items, xcb_timestamp_t time) {
    xcb_connection_t* c = display_.connection();
    xcb_set_selection_owner(c, display_.window(), selection, time);
    ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!reply || reply->owner != display_.window()) {
        owned_.erase(selection);
        return false;
    }
    owned_[selection] = {std::move(items), time};
    return true;
}

void SelectionOwner::release(xcb_atom_t selection, xcb_timestamp_t time) {
    if (owned_.erase(selection) > 0) {
        xcb_set_selection_owner(display_.connection(), XCB_WINDOW_NONE, selection, time);
        display_.flush();
    }
}

void SelectionOwner::handle(const xcb_generic_event_t& event) {
    switch (kind(event)) {
    case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR:
        owned_.erase(reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection);
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const SendKey key{notify.window, notify.atom};
        if (notify.state == XCB_PROPERTY_DELETE && sends_.contains(key)) {
            send_next(key);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        // A window that goes away in the middle of a transfer takes no more.
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        std::erase_if(sends_, [gone](const auto& send) { return send.first.first == gone; });
        break;
    }
    default:
        break;
    }
}

void SelectionOwner::answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = display_.connection();
    // Clients from before ICCCM name no property; they want it in one named as the target.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    const auto owned = owned_.find(request.selection);
    bool answered = false;
    if (owned != owned_.end() &&
        (request.time == XCB_CURRENT_TIME || owned->second.time == XCB_CURRENT_TIME ||
         request.time >= owned->second.time)) {
        const std::vector<Item>& items = owned->second.items;
        if (request.target == display_.atom("TARGETS")) {
            std::vector<xcb_atom_t> targets{display_.atom("TARGETS"), display_.atom("TIMESTAMP")};
            for (const Item& item : items) {
                targets.push_back(item.target);
            }
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()),
                                targets.data());
            answered = true;
        } else if (request.target == display_.atom("TIMESTAMP")) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &owned->second.time);
            answered = true;
        } else if (const auto item = std::find_if(
                       items.begin(), items.end(),
                       [&](const Item& item) { return item.target == request.target; });
                   item != items.end()) {
            put(request.requestor, property, *item);
            answered = true;
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    display_.flush();
}

void SelectionOwner::put(xcb_window_t requestor, xcb_atom_t property, const Item& item) {
    xcb_connection_t* c = display_.connection();
    if (item.data->size() <= piece_bytes_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, item.type,
                            static_cast<std::uint8_t>(item.format), units(*item.data, item.format),
                            item.data->data());
        handed_to_.push_back(requestor);
        return;
    }
    // The requestor deletes the property for each next piece; its deletions come to us.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
    const auto size =
        static_cast<std::uint32_t>(std::min<std::size_t>(item.data->size(), UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, display_.atom("INCR"), 32, 1,
                        &size);
    sends_[{requestor, property}] = Send{item};
}

void SelectionOwner::send_next(const SendKey& key) {
    xcb_connection_t* c = display_.connection();
    Send& send = sends_.at(key);
    if (send.finished) {
        // The requestor has taken the closing empty piece.
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, key.first, XCB_CW_EVENT_MASK, &none);
        handed_to_.push_back(key.first);
        sends_.erase(key);
        display_.flush();
        return;
    }
    const std::string& data = *send.item.data;
    const std::size_t unit = static_cast<std::size_t>(send.item.format / 8);
    std::size_t length = std::min(piece_bytes_ / unit * unit, data.size() - send.offset);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, key.first, key.second, send.item.type,
                        static_cast<std::uint8_t>(send.item.format),
                        static_cast<std::uint32_t>(length / unit), data.data() + send.offset);
    send.offset += length;
    send.finished = length == 0;
    display_.flush();
}

} // namespace nimbra::x11
