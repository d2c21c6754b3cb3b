#include "press/x11_desktop.h"

#include "press/keys.h"
#include "press/text.h"
#include "x11/display.h"
#include "x11/key_sender.h"
#include "x11/keyboard_group.h"
#include "x11/selection_owner.h"
#include "x11/selection_reader.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <xcb/xfixes.h>

namespace nimbra::press {

namespace {

using namespace std::chrono_literals;
using namespace x11;

// A selection owner that answers at all answers within this.
constexpr auto answer_time = 1000ms;
// The most a run waits for other programs in all, whatever they offer: the clipboard is read
// within the first part of it, so the paste keeps the rest.
constexpr auto run_time = 2000ms;
constexpr auto clipboard_time = 1000ms;
// How long the focused window gets to read the result after the keys went out (and, while it
// reads in pieces, after each piece).
constexpr auto paste_time = 1500ms;
// How long programs that watch the clipboard get to read it before the paste keys go out.
constexpr auto watcher_time = 10ms;
// For how long after the paste, and how often, the clipboard given back is taken back from a
// program that takes it with the paste.
constexpr auto reclaim_time = 2s;
constexpr int max_reclaims = 3;
// How long the window gets to paste from a clipboard manager that took the clipboard.
constexpr auto taken_over_time = 300ms;
// How long the result stays after the window has read it, for a second read of the same paste.
constexpr auto linger_time = 30ms;
// How long the focused window gets to select text after the keys that select.
constexpr auto select_time = 500ms;
// A window that stops changing its selection for this long is done selecting.
constexpr auto settle_time = 100ms;
// How long the focused window gets to copy its selection after Ctrl+C; with nothing selected it
// copies nothing, and the wait is spent in full.
constexpr auto copy_time = 300ms;
// How long a window that holds the clipboard gets to copy anew before it is read.
constexpr auto held_copy_time = 50ms;
// The most bytes read from a selection.
// How long the clipboard's child waits, once it no longer owns the clipboard, for a window that
// is taking a transfer in pieces to ask for the next one.
constexpr std::chrono::seconds stalled_transfer = 30s;
constexpr std::size_t read_limit = std::size_t{256} << 20;

constexpr const char* utf8_target = "UTF8_STRING";

std::string mebibytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// A server time written by Pasted::when.
std::optional<xcb_timestamp_t> parse_time(const std::string& text) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long long value = std::stoull(text);
    if (value > 0xffffffffULL) {
        return std::nullopt;
    }
    return static_cast<xcb_timestamp_t>(value);
}

std::string seconds(std::chrono::milliseconds time) {
    return std::to_string(time.count() / 1000) + " s";
}

class X11 final : public Desktop {
public:
    X11()
        : display_(nullptr), reader_(display_, answer_time, read_limit),
          copy_reader_(display_, copy_time, read_limit), owner_(display_), keys_(display_) {
        display_.set_limit(Clock::now() + run_time);
        display_.set_bystander([this](const xcb_generic_event_t& event) { owner_.handle(event); });
        display_.intern({"PRIMARY", "CLIPBOARD", utf8_target, "text/plain;charset=utf-8", "TEXT",
                         "STRING", "TARGETS", "WM_CLASS", "TIMESTAMP", "_NET_WM_USER_TIME",
                         "_NET_WM_USER_TIME_WINDOW"});
        xcb_connection_t* c = display_.connection();
        xcb_prefetch_extension_data(c, &xcb_xfixes_id);
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes != nullptr && xfixes->present) {
            ReplyPtr<xcb_xfixes_query_version_reply_t> version(
                xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
            if (version) {
                xfixes_event_ =
                    static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            }
        }
    }

    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;
    // A press that ends without a paste after its selection was copied gives the clipboard back.
    ~X11() override {
        if (borrowed_) {
            try {
                restore(kept_);
            } catch (const std::exception&) {
            }
        }
    }

    std::string selection() override {
        Transfer transfer = reader_.read(display_.atom("PRIMARY"), display_.atom(utf8_target));
        selection_copied_ = offered_empty(transfer);
        std::string text = shown_text(std::move(transfer));
        selection_copied_ = selection_copied_ && !text.empty();
        return text;
    }

    bool selection_in_focus() override {
        const xcb_window_t owner = selection_owner(display_.atom("PRIMARY"));
        const std::uint32_t client = focused_client();
        if (owner == XCB_WINDOW_NONE || client == 0) {
            return false;
        }
        // A toolkit often owns its selections through a hidden window of its own (Qt does),
        // which lies in no top-level window: the same client counts as the same program.
        if ((owner & display_.client_mask()) == client) {
            return true;
        }
        xcb_window_t focused_top = XCB_WINDOW_NONE;
        up_from_focus([&](xcb_window_t window) {
            focused_top = window;
            return false;
        });
        return focused_top != XCB_WINDOW_NONE && top_level_of(owner) == focused_top;
    }

    bool selected_since(const std::string& when) override {
        const std::optional<xcb_timestamp_t> paste = parse_time(when);
        const std::optional<xcb_timestamp_t> selected = selection_time(display_.atom("PRIMARY"));
        // Server times wrap around after 49 days: the later one is less than half of that on.
        return paste && selected && static_cast<std::int32_t>(*selected - *paste) > 0;
    }

    Kept clipboard() override {
        const Clock::time_point limit = display_.limit();
        display_.set_limit(std::min(limit, Clock::now() + clipboard_time));
        Kept kept;
        try {
            kept = read_clipboard();
        } catch (...) {
            display_.set_limit(limit);
            throw;
        }
        display_.set_limit(limit);
        kept_ = kept;
        return kept;
    }

    bool selection_shown(const std::string& text) override {
        // What the window copied is what it has selected now.
        if (selection_copied_ || !selection_older_than_input()) {
            return true;
        }
        const std::vector<xcb_keycode_t> left = keys_.keycodes({keysym::shift, keysym::left});
        const std::vector<xcb_keycode_t> right = keys_.keycodes({keysym::shift, keysym::right});
        auto is_text = [&](const std::string& read) {
            return read == text;
        };
        // With nothing selected any more, Shift+Left selects a character and Shift+Right ends
        // that selection, after which the window sets none.
        const bool moved =
            watch_selection([&] { keys_.send(left); }, 1, [](const std::string&) { return true; })
                .has_value();
        const std::optional<std::string> now =
            watch_selection([&] { keys_.send(right); }, 1, is_text);
        if (moved && now == text) {
            return true;
        }
        // At the start of the field Shift+Left moves nothing, and Shift+Right took a character
        // off the selection (or selected one): Shift+Left gives it back, or ends the one.
        return now && watch_selection([&] { keys_.send(left); }, 1, is_text) == text;
    }

    // Whether the focused window offers the primary selection and took a key or a click since
    // it set it.
    bool selection_older_than_input() {
        const xcb_atom_t primary = display_.atom("PRIMARY");
        const std::uint32_t client = focused_client();
        if (client == 0 || (selection_owner(primary) & display_.client_mask()) != client) {
            return false;
        }
        const std::optional<xcb_timestamp_t> selected = selection_time(primary);
        const std::optional<xcb_timestamp_t> input = user_time();
        // Server times wrap around after 49 days: the later one is less than half of that on.
        return selected && input && static_cast<std::int32_t>(*input - *selected) > 0;
    }

    std::string select(const std::string& keys) override {
        const std::vector<xcb_keycode_t> codes = keys_.keycodes(*keysyms(keys));
        return watch_selection([&] { keys_.send(codes); }, 1,
                               [](const std::string&) { return true; })
            .value_or(std::string());
    }

    std::optional<std::string> reselect(std::size_t steps, const std::string& expected) override {
        const std::vector<xcb_keycode_t> back = keys_.keycodes({keysym::shift, keysym::left});
        return watch_selection([&] { keys_.send(back, steps); }, steps,
                               [&](const std::string& text) { return text == expected; });
    }

    void collapse() override {
        keys_.release_held_modifiers();
        // Nothing shows that the window took the key, and the run may end at once after it.
        keys_.send_and_settle(keys_.keycodes({keysym::right}));
    }

    // The server gives a closed window's id to a window of the next program that starts, so the
    // id alone would hand one window's undo to another: the process that made the window goes
    // with it. Where the focus follows the pointer (PointerRoot), keys go to the window under it.
    std::string focus() override {
        xcb_connection_t* c = display_.connection();
        ReplyPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
        if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == display_.root()) {
            ReplyPtr<xcb_query_pointer_reply_t> pointer(
                xcb_query_pointer_reply(c, xcb_query_pointer(c, display_.root()), nullptr));
            window = pointer ? pointer->child : xcb_window_t{XCB_WINDOW_NONE};
        }
        if (window == XCB_WINDOW_NONE) {
            return {};
        }
        std::string id = std::to_string(window);
        if (const std::optional<std::uint32_t> pid = process_of(window)) {
            id += ":" + std::to_string(*pid);
        }
        return id;
    }

    bool in_terminal() override {
        xcb_connection_t* c = display_.connection();
        bool terminal = false;
        up_from_focus([&](xcb_window_t window) {
            ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, window, display_.atom("WM_CLASS"), XCB_ATOM_STRING, 0, 64),
                nullptr));
            if (!property || xcb_get_property_value_length(property.get()) <= 0) {
                return false;
            }
            const std::string names(
                static_cast<const char*>(xcb_get_property_value(property.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
            const std::size_t split = std::min(names.find('\0'), names.size());
            const std::string instance = names.substr(0, split);
            std::string class_name = names.substr(std::min(split + 1, names.size()));
            class_name.erase(std::find(class_name.begin(), class_name.end(), '\0'),
                             class_name.end());
            terminal = terminal_class(instance) || terminal_class(class_name);
            return true;
        });
        return terminal;
    }

    Pasted paste(const std::string& text, const std::string& keys) override {
        // Everything that can fail is done before the clipboard is taken.
        const std::vector<xcb_keycode_t> codes = keys_.keycodes(*keysyms(keys));
        const std::uint32_t client = focused_client();
        const xcb_timestamp_t time = display_.server_time();
        // Clipboard managers leave a clipboard marked as a password alone: this one lives only
        // for the paste.
        std::vector<Item> items = text_items(text);
        const xcb_atom_t hint = display_.atom("x-kde-passwordManagerHint");
        items.push_back({hint, hint, 8, std::make_shared<const std::string>("secret")});
        const xcb_atom_t clipboard = display_.atom("CLIPBOARD");
        if (!owner_.own(clipboard, std::move(items), time)) {
            throw DesktopError("another program took the clipboard at the same time; try again");
        }
        // Terminals paste the primary selection on Shift+Insert. Elsewhere it stays with the
        // window: GTK fields let go of their selected text when they lose it, and the paste
        // would then land beside the text instead of over it.
        if (in_terminal()) {
            owner_.own(display_.atom("PRIMARY"), text_items(text), time);
        }
        // Programs that watch the clipboard (clipboard managers, browsers keeping a copy) read it
        // as soon as it changes; those reads are not the paste.
        serve_for(watcher_time);
        const std::size_t handed_before = owner_.handed_to().size();
        keys_.release_held_modifiers();
        keys_.send(codes);

        auto taken = [&] {
            const auto& handed = owner_.handed_to();
            return std::any_of(handed.begin() + static_cast<std::ptrdiff_t>(handed_before),
                               handed.end(), [&](xcb_window_t window) {
                                   return client == 0 ||
                                          (window & display_.client_mask()) == client;
                               });
        };
        // The window gets what is left of the run to start reading; once it reads in pieces,
        // each piece gets paste_time.
        const Clock::time_point limit = display_.limit();
        auto deadline = std::min(limit, Clock::now() + paste_time);
        display_.set_limit(Clock::time_point::max());
        while (!taken()) {
            if (!owner_.owns(clipboard)) {
                // Taken by a program that hands out copies: the window reads from it now, and
                // is given the time a paste takes.
                serve_for(taken_over_time);
                display_.set_limit(limit);
                note_paste_readers(client);
                return {Pasted::Outcome::taken_over, {}, std::to_string(time)};
            }
            Event event = display_.next_event(deadline);
            if (!event) {
                display_.set_limit(limit);
                return {Pasted::Outcome::not_taken, {}};
            }
            owner_.handle(*event);
            if (owner_.sending()) {
                deadline = Clock::now() + paste_time;
            }
        }
        display_.set_limit(limit);
        // A window may read once more for the same paste (a browser reads the list of types
        // first, and may read again).
        serve_for(linger_time);
        note_paste_readers(client);
        return {Pasted::Outcome::taken, {}, std::to_string(time)};
    }

    void restore(const Kept& kept) override {
        const bool borrowed = std::exchange(borrowed_, false);
        const xcb_timestamp_t time = display_.server_time();
        owner_.release(display_.atom("PRIMARY"), time);
        if (kept.offers.empty()) {
            // A window's copy made for the press leaves it as empty as it was.
            if (borrowed && !owner_.owns(display_.atom("CLIPBOARD"))) {
                owner_.own(display_.atom("CLIPBOARD"), {}, time);
            }
            owner_.release(display_.atom("CLIPBOARD"), time);
            return;
        }
        std::vector<std::string> names;
        for (const Offer& offer : kept.offers) {
            names.push_back(offer.target);
            names.push_back(offer.type);
        }
        display_.intern(names);
        std::vector<Item> items;
        for (const Offer& offer : kept.offers) {
            items.push_back({display_.atom(offer.target), display_.atom(offer.type), offer.format,
                             std::make_shared<const std::string>(offer.data)});
        }
        restored_ = items;
        if (owner_.own(display_.atom("CLIPBOARD"), std::move(items), time)) {
            serve_in_background();
        }
    }

    bool lock_layout(const std::string& layout) override {
        KeyboardGroup groups(display_);
        const std::optional<int> group = groups.group_of(layout.substr(0, layout.find('(')));
        return group && groups.lock(*group);
    }

    void caps_lock_off() override { KeyboardGroup(display_).caps_lock_off(); }

    void offer_primary(const std::string& text) override {
        const xcb_timestamp_t time = display_.server_time();
        if (!owner_.own(display_.atom("PRIMARY"), text_items(text), time)) {
            throw DesktopError("another program took the primary selection at the same time; "
                               "try again");
        }
        serve_in_background();
    }

    void leave(const std::string& text) override {
        Kept kept;
        for (const Item& item : text_items(text)) {
            kept.offers.push_back(
                {display_.atom_name(item.target), display_.atom_name(item.type), 8, *item.data});
        }
        restore(kept);
    }

private:
    // The clients that read the paste, but that of the window that pasted (`client`).
    void note_paste_readers(std::uint32_t client) {
        for (const xcb_window_t window : owner_.handed_to()) {
            const std::uint32_t reader = window & display_.client_mask();
            if (reader != client && std::find(paste_readers_.begin(), paste_readers_.end(),
                                              reader) == paste_readers_.end()) {
                paste_readers_.push_back(reader);
            }
        }
    }

    // Whether the selection's owner now is a client that read the paste.
    bool owned_by_paste_reader(xcb_atom_t selection) {
        const xcb_window_t window = selection_owner(selection);
        if (window == XCB_WINDOW_NONE) {
            return false;
        }
        const std::uint32_t owner = window & display_.client_mask();
        return std::find(paste_readers_.begin(), paste_readers_.end(), owner) !=
               paste_readers_.end();
    }

    xcb_window_t selection_owner(xcb_atom_t selection) {
        xcb_connection_t* c = display_.connection();
        ReplyPtr<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

    // When the selection's owner set it, as it says (its TIMESTAMP), when it says.
    std::optional<xcb_timestamp_t> selection_time(xcb_atom_t selection) {
        const Transfer transfer = reader_.read(selection, display_.atom("TIMESTAMP"));
        if (transfer.status != Transfer::Status::done || transfer.format != 32 ||
            transfer.data.size() < sizeof(xcb_timestamp_t)) {
            return std::nullopt;
        }
        xcb_timestamp_t time = 0;
        std::copy_n(transfer.data.data(), sizeof time, reinterpret_cast<char*>(&time));
        return time;
    }

    // A 32-bit property of a window, when it has one.
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_connection_t* c = display_.connection();
        ReplyPtr<xcb_get_property_reply_t> property(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1), nullptr));
        if (!property || property->format != 32 ||
            xcb_get_property_value_length(property.get()) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    }

    // The time of the last key or click the focused window took, as its toolkit notes it for
    // the window manager (_NET_WM_USER_TIME, on the window or on the one it names for it), on
    // the focused window or the top-level one it lies in.
    std::optional<xcb_timestamp_t> user_time() {
        std::optional<xcb_timestamp_t> time;
        up_from_focus([&](xcb_window_t window) {
            const xcb_window_t holder =
                cardinal(window, display_.atom("_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW)
                    .value_or(window);
            time = cardinal(holder, display_.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL);
            return time.has_value();
        });
        return time;
    }

    // Calls `stop` on the focused window, then on each window it lies in up to its top-level
    // one, until `stop` says it has found what it looks for: the focus may rest on a window
    // inside the program's top-level one, which has the properties.
    void up_from_focus(const std::function<bool(xcb_window_t)>& stop) {
        xcb_connection_t* c = display_.connection();
        ReplyPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        for (xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
             window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT &&
             window != display_.root();) {
            if (stop(window)) {
                return;
            }
            ReplyPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            window = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
        }
    }

    // The process that made `window` or the top-level window it lies in (_NET_WM_PID).
    std::optional<std::uint32_t> process_of(xcb_window_t window) {
        xcb_connection_t* c = display_.connection();
        for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE && window != display_.root();
             ++depth) {
            if (const std::optional<std::uint32_t> pid =
                    cardinal(window, display_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) {
                return pid;
            }
            ReplyPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            window = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
        }
        return std::nullopt;
    }

    // The window just below the root that `window` lies in (itself when it is one).
    xcb_window_t top_level_of(xcb_window_t window) {
        xcb_connection_t* c = display_.connection();
        for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE; ++depth) {
            ReplyPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree) {
                return XCB_WINDOW_NONE;
            }
            if (tree->parent == display_.root() || tree->parent == XCB_WINDOW_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    bool primary_set(const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        return (event.response_type & 0x7f) == xfixes_event_ &&
               notify.selection == display_.atom("PRIMARY") && notify.owner != XCB_WINDOW_NONE &&
               notify.owner != display_.window();
    }

    // Sends keys that make `changes` changes of the selection with `send`, then reads the
    // primary selection once the focused window has set it anew that many times, or has set it
    // and then paused, until `wanted` takes what it reads or the window has had its time; the
    // text read last, nullopt when the selection never changed.
    std::optional<std::string>
    watch_selection(const std::function<void()>& send, std::size_t changes,
                    const std::function<bool(const std::string&)>& wanted) {
        if (xfixes_event_ == 0) {
            throw DesktopError("the X server cannot tell when text is selected (no XFIXES "
                               "extension); select the text and press again");
        }
        xcb_connection_t* c = display_.connection();
        const xcb_atom_t primary = display_.atom("PRIMARY");
        std::size_t pending = 0; // changes seen and not yet counted
        struct Watch {
            X11& desktop;
            xcb_atom_t primary;
            ~Watch() {
                xcb_xfixes_select_selection_input(desktop.display_.connection(),
                                                  desktop.display_.window(), primary, 0);
                desktop.display_.set_bystander(
                    [&owner = desktop.owner_](const xcb_generic_event_t& event) {
                        owner.handle(event);
                    });
            }
        } watch{*this, primary};
        xcb_xfixes_select_selection_input(c, display_.window(), primary,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        // A change that comes while the selection is being read is noted, not lost.
        display_.set_bystander([&](const xcb_generic_event_t& event) {
            if (primary_set(event)) {
                ++pending;
            } else {
                owner_.handle(event);
            }
        });
        keys_.release_held_modifiers();
        send();
        const auto deadline =
            Clock::now() + select_time + std::chrono::milliseconds(changes); // a key a millisecond
        std::size_t seen = 0;
        bool unread = false;
        std::optional<std::string> text;
        for (;;) {
            const auto until = unread ? std::min(deadline, Clock::now() + settle_time) : deadline;
            if (pending == 0 && display_.wait_for(until, [&](const xcb_generic_event_t& event) {
                    return primary_set(event);
                })) {
                ++pending;
            }
            if (pending > 0) {
                seen += pending;
                pending = 0;
                unread = true;
                while (Event event{xcb_poll_for_event(c)}) {
                    if (primary_set(*event)) {
                        ++seen;
                    } else {
                        owner_.handle(*event);
                    }
                }
                if (seen < changes && Clock::now() < deadline) {
                    continue;
                }
            } else if (!unread) {
                break;
            }
            unread = false;
            // A window busy selecting may answer late: it is asked again after its next change.
            Transfer transfer = reader_.read(primary, display_.atom(utf8_target));
            if (transfer.status == Transfer::Status::silent && Clock::now() < deadline) {
                continue;
            }
            if (offered_empty(transfer) && hides_selection()) {
                // The keys' selection is the window's alone: it is ended, the cursor back.
                keys_.release_held_modifiers();
                keys_.send_and_settle(keys_.keycodes({keysym::right}));
                throw DesktopError(
                    "the field hands no program the text its keys select (GTK 4 does so on X11), "
                    "so the text before the cursor cannot be read; nothing was changed: select "
                    "the text and press again");
            }
            text = text_of(std::move(transfer));
            if (wanted(*text) || Clock::now() >= deadline) {
                break;
            }
        }
        return text;
    }

    // Answers whoever asks for what this owns, for `time`.
    void serve_for(Clock::duration time) {
        const auto until = Clock::now() + time;
        while (Event event = display_.next_event(until)) {
            owner_.handle(*event);
        }
    }

    static bool offered_empty(const Transfer& transfer) {
        return transfer.status == Transfer::Status::done && transfer.data.empty();
    }

    // The text of a read of the primary selection; where the focused window handed over an empty
    // text (GTK 4 does so on X11 for a selection made with the keyboard, and refuses the read with
    // nothing selected), what it copies with Ctrl+C. A terminal takes Ctrl+C as an interrupt: it
    // is never sent one. (Keys that select and a copy after each one are not to be relied on in
    // GTK 4: now and then it copies what was selected before the keys.)
    std::string shown_text(Transfer transfer) {
        if (!offered_empty(transfer)) {
            return text_of(std::move(transfer));
        }
        return hides_selection() ? copied(focused_client()) : std::string();
    }

    // Whether the focused window owns the primary selection, having handed over no text for it,
    // and is no terminal.
    bool hides_selection() {
        const std::uint32_t client = focused_client();
        return client != 0 &&
               (selection_owner(display_.atom("PRIMARY")) & display_.client_mask()) == client &&
               !in_terminal();
    }

    // What the window of `client` copies on Ctrl+C: the clipboard's text once the window has
    // taken it, "" when it takes none within copy_time. A window that holds the clipboard already
    // keeps it without a sign of the copy: its text is read once it has had a moment (a caller
    // that knows what it waits for reads again). The clipboard is given back at the end.
    std::string copied(std::uint32_t client) {
        const xcb_atom_t clipboard = display_.atom("CLIPBOARD");
        auto copy_made = [&](const xcb_generic_event_t& event) {
            const auto& notify =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            return (event.response_type & 0x7f) == xfixes_event_ && notify.selection == clipboard &&
                   (notify.owner & display_.client_mask()) == client;
        };
        xcb_connection_t* c = display_.connection();
        struct Watch {
            xcb_connection_t* c;
            xcb_window_t window;
            xcb_atom_t clipboard;
            ~Watch() { xcb_xfixes_select_selection_input(c, window, clipboard, 0); }
        } watch{c, display_.window(), clipboard};
        xcb_xfixes_select_selection_input(c, display_.window(), clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        const bool held = (selection_owner(clipboard) & display_.client_mask()) == client;
        borrowed_ = true;
        keys_.release_held_modifiers();
        keys_.send(keys_.keycodes(*keysyms("ctrl+c")));
        if (held) {
            serve_for(held_copy_time);
        } else if (!display_.wait_for(Clock::now() + copy_time, copy_made)) {
            return {};
        }
        // A window that takes the clipboard and then never answers for it copied nothing.
        Transfer transfer = copy_reader_.read(clipboard, display_.atom(utf8_target));
        if (transfer.status == Transfer::Status::silent) {
            return {};
        }
        return text_of(std::move(transfer));
    }

    // The primary selection's text; empty when there is none or it holds no text.
    std::string read_selection() {
        return text_of(reader_.read(display_.atom("PRIMARY"), display_.atom(utf8_target)));
    }

    // The text a read of the primary selection gave; empty when there is none; throws
    // DesktopError when the read failed.
    std::string text_of(Transfer transfer) {
        switch (transfer.status) {
        case Transfer::Status::done:
            // Text comes in bytes; data in units of 16 or 32 bits is something else.
            if (transfer.format != 8) {
                throw DesktopError("the selection's owner gives no text but data in " +
                                   std::to_string(transfer.format) +
                                   "-bit units; nothing was changed");
            }
            return std::move(transfer.data);
        case Transfer::Status::refused:
            return {};
        case Transfer::Status::silent:
            throw DesktopError("the selection's owner does not answer within " +
                               seconds(answer_time) + "; nothing was changed");
        case Transfer::Status::too_large:
            throw DesktopError("the selection is larger than " + mebibytes(read_limit) +
                               "; nothing was changed");
        case Transfer::Status::malformed:
            throw DesktopError("the selection's owner broke off its transfer; nothing was changed");
        }
        return {};
    }

    // Every type the clipboard offers, each read in turn.
    Kept read_clipboard() {
        Kept kept;
        const Transfer list = reader_.read(display_.atom("CLIPBOARD"), display_.atom("TARGETS"));
        if (list.status == Transfer::Status::silent) {
            throw DesktopError("the clipboard's owner does not answer within " +
                               seconds(answer_time) + "; nothing was changed");
        }
        std::vector<xcb_atom_t> targets;
        if (list.status == Transfer::Status::done && list.format == 32) {
            targets.resize(list.data.size() / sizeof(xcb_atom_t));
            std::copy_n(list.data.data(), targets.size() * sizeof(xcb_atom_t),
                        reinterpret_cast<char*>(targets.data()));
        } else {
            // An owner that cannot list its targets may still give its text.
            targets.push_back(display_.atom(utf8_target));
        }
        bool silent = false;
        for (const xcb_atom_t target : targets) {
            const std::string name = display_.atom_name(target);
            if (bookkeeping_target(name) ||
                std::any_of(kept.offers.begin(), kept.offers.end(),
                            [&](const Offer& offer) { return offer.target == name; })) {
                continue;
            }
            Transfer transfer =
                silent ? Transfer{} : reader_.read(display_.atom("CLIPBOARD"), target);
            silent = silent || transfer.status == Transfer::Status::silent;
            if (transfer.status == Transfer::Status::done) {
                kept.offers.push_back({name, display_.atom_name(transfer.type), transfer.format,
                                       std::move(transfer.data)});
            } else if (list.status == Transfer::Status::done) {
                kept.lost.push_back(name);
            }
        }
        return kept;
    }

    std::vector<Item> text_items(const std::string& text) {
        const auto data = std::make_shared<const std::string>(text);
        const xcb_atom_t utf8 = display_.atom(utf8_target);
        std::vector<Item> items{{utf8, utf8, 8, data},
                                {display_.atom("text/plain;charset=utf-8"), utf8, 8, data},
                                {display_.atom("TEXT"), utf8, 8, data}};
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            items.push_back({display_.atom("STRING"), XCB_ATOM_STRING, 8, data});
        }
        return items;
    }

    // The client bits of the focused window, 0 when no window has the focus.
    std::uint32_t focused_client() {
        xcb_connection_t* c = display_.connection();
        ReplyPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus || focus->focus == XCB_WINDOW_NONE ||
            focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == display_.root()) {
            return 0;
        }
        return focus->focus & display_.client_mask();
    }

    // An X11 selection lives only as long as its owner: a child goes on owning the clipboard
    // after this process has ended, until another program takes it, as clipboard tools do.
    void serve_in_background() {
        display_.flush();
        const pid_t child = ::fork();
        if (child < 0) {
            throw DesktopError("cannot keep the clipboard: no process can be started");
        }
        if (child > 0) {
            display_.hand_over();
            return;
        }
        // The child may live for days: it holds no terminal, no folder and no stray descriptor.
        // In nimbra-auto a stray one would be the daemon's own connection, socket or lock, kept
        // open after the daemon ended; and the daemon's signal handlers would keep it from ending.
        ::setsid();
        (void)::chdir("/");
        const unsigned connection =
            static_cast<unsigned>(xcb_get_file_descriptor(display_.connection()));
        if (connection > STDERR_FILENO + 1) {
            ::close_range(STDERR_FILENO + 1, connection - 1, 0);
        }
        ::close_range(connection + 1, ~0U, 0);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(signal, SIG_DFL);
        }
        if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
                ::dup2(null, fd);
            }
            if (null > STDERR_FILENO) {
                ::close(null);
            }
        }
        display_.set_limit(Clock::time_point::max());
        const auto reclaim_until = Clock::now() + reclaim_time;
        int reclaims = 0;
        const xcb_atom_t clipboard = display_.atom("CLIPBOARD");
        try {
            for (;;) {
                // A clipboard manager that read the paste before the clipboard was given back may
                // take it with its copy of the paste afterwards: the clipboard is taken back from
                // a program that read the paste, other than the window that pasted.
                if (!owner_.owns(clipboard) && !restored_.empty() && reclaims < max_reclaims &&
                    Clock::now() < reclaim_until && owned_by_paste_reader(clipboard)) {
                    ++reclaims;
                    if (owner_.own(clipboard, restored_, display_.server_time())) {
                        continue;
                    }
                }
                if (!owner_.owns_any() && !owner_.sending()) {
                    break;
                }
                // Once another program has the clipboard, a transfer that stalls is given up.
                const std::chrono::seconds wait =
                    owner_.owns_any() ? std::chrono::seconds(24h) : stalled_transfer;
                if (Event event = display_.next_event(Clock::now() + wait)) {
                    owner_.handle(*event);
                } else if (!owner_.owns_any()) {
                    break;
                }
            }
        } catch (...) {
        }
        ::_exit(0);
    }

    std::vector<std::uint32_t> paste_readers_; // the clients (but the window's) that read the paste
    std::vector<Item> restored_;               // what the clipboard was given back
    Kept kept_;                                // what the clipboard held when the press began
    bool borrowed_ = false;                    // a window copied into the clipboard for the press
    bool selection_copied_ = false;            // selection() gave what the window copied
    Display display_;
    SelectionReader reader_;
    SelectionReader copy_reader_; // for what a window copied, which it may never hand over
    SelectionOwner owner_;
    KeySender keys_;
    std::uint8_t xfixes_event_ = 0;
};

} // namespace

std::unique_ptr<Desktop> open_x11() {
    return std::make_unique<X11>();
}

} // namespace nimbra::press
