#include "x11/display.h"

#include "x11/x11_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace nimbra::x11 {

namespace {

std::string display_name(const char* name) {
    if (name != nullptr) {
        return name;
    }
    const char* variable = std::getenv("DISPLAY");
    return variable != nullptr ? variable : "";
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 600'000));
}

} // namespace

Display::Display(const char* name) {
    int screen_number = 0;
    connection_ = xcb_connect(name, &screen_number);
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw X11Error("cannot open display " + display_name(name));
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
    client_mask_ = ~setup->resource_id_mask;
    max_request_bytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;

    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
}

Display::~Display() {
    if (connection_ == nullptr) {
        return;
    }
    if (handed_over_) {
        // Disconnecting shuts the socket down for every process that holds it: this one lets go
        // of its copy first (in its place a file that nothing is sent to), then frees the rest.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0) {
            return;
        }
        ::dup2(null, xcb_get_file_descriptor(connection_));
        ::close(null);
    }
    xcb_disconnect(connection_);
}

void Display::intern(const std::vector<std::string>& names) {
    std::vector<std::pair<const std::string*, xcb_intern_atom_cookie_t>> asked;
    for (const std::string& name : names) {
        if (!atoms_.contains(name)) {
            asked.emplace_back(&name, xcb_intern_atom(connection_, 0,
                                                      static_cast<std::uint16_t>(name.size()),
                                                      name.data()));
        }
    }
    for (const auto& [name, cookie] : asked) {
        ReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr));
        atoms_[*name] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

xcb_atom_t Display::atom(std::string_view name) {
    const std::string key(name);
    if (const auto found = atoms_.find(key); found != atoms_.end()) {
        return found->second;
    }
    intern({key});
    return atoms_[key];
}

std::string Display::atom_name(xcb_atom_t atom) {
    for (const auto& [name, value] : atoms_) {
        if (value == atom) {
            return name;
        }
    }
    ReplyPtr<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) {
        return "atom " + std::to_string(atom);
    }
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    atoms_.emplace(name, atom);
    return name;
}

void Display::flush() {
    xcb_flush(connection_);
}

Event Display::next_event(Clock::time_point deadline) {
    deadline = std::min(deadline, limit_);
    for (;;) {
        if (Event event{xcb_poll_for_event(connection_)}) {
            return event;
        }
        if (xcb_connection_has_error(connection_) != 0) {
            throw X11Error("the connection to the X server broke");
        }
        xcb_flush(connection_);
        const int wait = remaining_ms(deadline);
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        const int ready = ::poll(&fd, 1, wait);
        if (ready == 0 || (ready < 0 && errno != EINTR && errno != EAGAIN)) {
            return nullptr;
        }
        if (ready < 0 && Clock::now() >= deadline) {
            return nullptr;
        }
    }
}

Event Display::wait_for(Clock::time_point deadline,
                        const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    while (Event event = next_event(deadline)) {
        if (wanted(*event)) {
            return event;
        }
        if (bystander_) {
            bystander_(*event);
        }
    }
    return nullptr;
}

xcb_timestamp_t Display::server_time() {
    // Appending nothing to a property of our own window changes nothing, yet the server still
    // reports the change with its time.
    const xcb_atom_t property = atom("NIMBRA_TIME");
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, property, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    const Event event =
        wait_for(Clock::now() + std::chrono::seconds(2), [&](const xcb_generic_event_t& event) {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            return (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                   notify.window == window_ && notify.atom == property;
        });
    return event ? reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time
                 : XCB_CURRENT_TIME;
}

} // namespace nimbra::x11
