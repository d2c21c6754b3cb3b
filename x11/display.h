#pragma once
// One connection to an X server, with a window of our own (never shown) that reads selections
// and owns them, the atoms by name, and events waited for with a deadline.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <xcb/xcb.h>

namespace nimbra::x11 {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

class Display {
public:
    // name: nullptr for $DISPLAY. Throws X11Error naming the display that cannot be opened.
    explicit Display(const char* name);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_connection_t* connection() const noexcept { return connection_; }
    xcb_window_t root() const noexcept { return root_; }
    xcb_window_t window() const noexcept { return window_; }
    // The bits of a window id that name the client owning it (the rest are the client's own).
    std::uint32_t client_mask() const noexcept { return client_mask_; }
    // The largest request the server takes, in bytes.
    std::size_t max_request_bytes() const noexcept { return max_request_bytes_; }

    xcb_atom_t atom(std::string_view name);
    // Interns many at once, in one round trip.
    void intern(const std::vector<std::string>& names);
    std::string atom_name(xcb_atom_t atom);

    void flush();
    // No wait goes past `limit` (a run's whole time), whatever deadline it is given.
    void set_limit(Clock::time_point limit) noexcept { limit_ = limit; }
    Clock::time_point limit() const noexcept { return limit_; }
    // The next event, nullptr when none comes before the deadline (or the limit). Throws
    // X11Error when the connection breaks.
    Event next_event(Clock::time_point deadline);
    // Waits for the event `wanted` accepts, until the deadline; the others go to the bystander.
    Event wait_for(Clock::time_point deadline,
                   const std::function<bool(const xcb_generic_event_t&)>& wanted);
    // Where events go that whoever waits does not want (the selection owner's requests).
    void set_bystander(std::function<void(const xcb_generic_event_t&)> bystander) {
        bystander_ = std::move(bystander);
    }
    // A timestamp of the server's clock, for taking a selection.
    xcb_timestamp_t server_time();

    // In a parent whose forked child goes on with this connection: the destructor leaves the
    // connection open for the child.
    void hand_over() noexcept { handed_over_ = true; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    std::uint32_t client_mask_ = 0;
    std::size_t max_request_bytes_ = 0;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    std::function<void(const xcb_generic_event_t&)> bystander_;
    Clock::time_point limit_ = Clock::time_point::max();
    bool handed_over_ = false;
};

} // namespace nimbra::x11
