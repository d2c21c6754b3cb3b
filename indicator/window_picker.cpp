#include "indicator/window_picker.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace nimbra::indicator {

namespace {

constexpr int client_depth = 4;                // how far down a frame its client is looked for
constexpr std::uint16_t cross_hair_glyph = 34; // XC_crosshair of the cursor font

template <typename Reply> struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, Freed<Reply>>;

} // namespace

WindowPicker::WindowPicker(QObject* parent) : QObject(parent) {}

WindowPicker::~WindowPicker() {
    finish();
}

bool WindowPicker::start() {
    finish();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    connection_.reset(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection_.get()) != 0) {
        connection_.reset();
        return false;
    }
    xcb_connection_t* c = connection_.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    cursor_ = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, cursor_, font, font, cross_hair_glyph, cross_hair_glyph + 1, 0, 0, 0,
                            0xffff, 0xffff, 0xffff);
    xcb_close_font(c, font);
    const ReplyPtr<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor_, XCB_CURRENT_TIME),
        nullptr));
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS) {
        finish();
        return false;
    }
    // Escape gives up; without the keyboard's grab only the right button does.
    xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(c);
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WindowPicker::on_events);
    return true;
}

void WindowPicker::on_events() {
    if (!connection_) {
        return;
    }
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_.get())) {
        const std::unique_ptr<xcb_generic_event_t, Freed<xcb_generic_event_t>> event(raw);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
            if (press->detail != 1 || press->child == XCB_NONE) {
                finish();
                emit cancelled();
                return;
            }
            const QString wm_class = class_of(press->child, client_depth);
            finish();
            emit picked(wm_class);
            return;
        }
        if (type == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail == 9) {
            finish(); // keycode 9 is Escape on every evdev keyboard
            emit cancelled();
            return;
        }
    }
    if (connection_ && xcb_connection_has_error(connection_.get()) != 0) {
        finish();
        emit cancelled();
    }
}

// WM_CLASS holds the instance and the class, each ended by a NUL; the class is what
// auto-exclude matches. A window manager's frame has none: its client below it does.
QString WindowPicker::class_of(xcb_window_t window, int depth) {
    xcb_connection_t* c = connection_.get();
    const ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (property && xcb_get_property_value_length(property.get()) > 0) {
        const char* value = static_cast<const char*>(xcb_get_property_value(property.get()));
        const std::string both(
            value, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
        const std::size_t nul = both.find('\0');
        const std::string wm_class = nul == std::string::npos
                                         ? both
                                         : both.substr(nul + 1, both.find('\0', nul + 1) - nul - 1);
        return QString::fromStdString(wm_class.empty() ? both.substr(0, nul) : wm_class);
    }
    if (depth == 0) {
        return {};
    }
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        if (QString found = class_of(children[i], depth - 1); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

void WindowPicker::finish() {
    notifier_.reset();
    if (connection_) {
        xcb_ungrab_pointer(connection_.get(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection_.get(), XCB_CURRENT_TIME);
        if (cursor_ != 0) {
            xcb_free_cursor(connection_.get(), cursor_);
        }
        xcb_flush(connection_.get());
    }
    cursor_ = 0;
    connection_.reset();
}

} // namespace nimbra::indicator
