#pragma once
// Picks a program to exclude by a click on one of its windows (X11): the pointer is grabbed with
// a cross-hair, the next click names the window under it, and its top-level's WM_CLASS is the
// class auto-exclude takes. Escape or the right button gives up. The X connection is the
// picker's own, watched on Qt's loop, so the settings window goes on drawing meanwhile.

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <xcb/xcb.h>

namespace nimbra::indicator {

class WindowPicker : public QObject {
    Q_OBJECT
public:
    explicit WindowPicker(QObject* parent = nullptr);
    ~WindowPicker() override;

    // Grabs the pointer; false when there is no X display, or another program holds the grab.
    bool start();

signals:
    // The class of the window clicked (its instance name's class: "firefox-esr" → "firefox-esr"),
    // empty when it has none.
    void picked(const QString& wm_class);
    void cancelled();

private:
    void on_events();
    void finish();
    QString class_of(xcb_window_t window, int depth);

    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    xcb_cursor_t cursor_ = 0;
};

} // namespace nimbra::indicator
