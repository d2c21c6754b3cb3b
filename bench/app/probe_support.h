#pragma once
// Shared by the start-up probes: quit as soon as a window has been painted for the first time,
// optionally report when each start-up phase was reached, and the whole run of a probe of a plain
// window.
//
// When NIMBRA_PROBE_SPAWN_NS holds the CLOCK_MONOTONIC time (in ns) at which the driver started
// the process, every phase is written to stderr as "probe-phase <name> <ns since spawn>".

#include "app/application_settings.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace probe {

inline long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Writes "probe-phase <name> <offset>" when the driver passed its spawn time.
inline void phase(const char* name) {
    static const long long spawn = [] {
        const char* value = std::getenv("NIMBRA_PROBE_SPAWN_NS");
        return value != nullptr ? std::atoll(value) : -1LL;
    }();
    if (spawn >= 0) {
        std::fprintf(stderr, "probe-phase %s %lld\n", name, monotonic_ns() - spawn);
    }
}

// Watches every paint event in the application. The first one delivered to any widget of
// `window` starts the window's first paint; painting the rest of the tree and flushing it to the
// screen finish within the same event, so a quit queued from here runs right after the frame.
class FirstPaintQuit : public QObject {
public:
    explicit FirstPaintQuit(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->window() == window_) {
                seen_ = true;
                QTimer::singleShot(0, qApp, [] {
                    phase("painted");
                    QCoreApplication::quit();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

// Shows `window`, runs the event loop until its first frame is out and returns exec()'s result.
inline int show_until_first_paint(QWidget* window) {
    FirstPaintQuit watcher(window);
    qApp->installEventFilter(&watcher);
    window->show();
    phase("shown");
    const int status = QApplication::exec();
    qApp->removeEventFilter(&watcher);
    return status;
}

// The whole run of a probe of a plain 800 × 600 window, each phase reported: the application set
// up as the program sets it up, the window's children made by `build` (none when it is null),
// the window shown until its first frame is out, and torn down. Returns exec()'s result.
inline int run_plain_window(int argc, char* argv[], void (*build)(QWidget* window)) {
    phase("main");
    nimbra::prepare_application();
    QApplication app(argc, argv);
    phase("qapplication");
    int status = 0;
    {
        QWidget window;
        window.setFixedSize(800, 600);
        if (build != nullptr) {
            build(&window);
        }
        phase("built");
        status = show_until_first_paint(&window);
    }
    phase("torn_down");
    return status;
}

} // namespace probe
