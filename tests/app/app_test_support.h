#pragma once
// Shared helpers for the window tests: a fresh application per test, lookups by object name and
// input delivered the way a user's pointer would reach the widgets.

#include "app/nimbra_app.h"

#include <QList>
#include <QObject>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace nimbra {

// How QCOMPARE prints boxes, found by argument-dependent lookup.
inline char* toString(const Box& box) {
    return QTest::toString(
        QStringLiteral("Box{%1, %2, %3, %4}").arg(box.x).arg(box.y).arg(box.w).arg(box.h));
}
inline char* toString(const std::optional<Box>& box) {
    return box.has_value() ? toString(*box) : qstrdup("no box");
}

} // namespace nimbra

namespace nimbra::testing {

inline std::unique_ptr<NIMBRAApp> make_shown_app() {
    auto app = std::make_unique<NIMBRAApp>();
    app->window()->show();
    if (!QTest::qWaitForWindowExposed(app->window())) {
        qWarning("window was not exposed");
    }
    return app;
}

// Receives the addresses the program hands to the desktop instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

template <class T> T* find(const NIMBRAApp& app, const QString& name) {
    return app.window()->findChild<T*>(name);
}

// The widget a pointer at window position `pos` would reach.
inline QWidget* widget_at(const NIMBRAApp& app, QPoint pos) {
    return app.window()->childAt(pos);
}

inline QPoint centre_in_window(const NIMBRAApp& app, const QWidget* widget) {
    return widget->mapTo(app.window(), widget->rect().center());
}

// Presses at a window position and hands the press to whatever widget is there.
inline QWidget* press_at(const NIMBRAApp& app, QPoint pos) {
    QWidget* target = widget_at(app, pos);
    if (target != nullptr) {
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(app.window(), pos));
    }
    return target;
}

inline QWidget* release_at(const NIMBRAApp& app, QPoint pos, QWidget* pressed) {
    if (pressed != nullptr) {
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFrom(app.window(), pos));
    }
    return pressed;
}

inline QWidget* click_at(const NIMBRAApp& app, QPoint pos) {
    return release_at(app, pos, press_at(app, pos));
}

// Clicks the centre of `widget` through whatever lies on top there.
inline QWidget* click(const NIMBRAApp& app, const QWidget* widget) {
    return click_at(app, centre_in_window(app, widget));
}

// Types `text` into `widget` key by key, Cyrillic and emoji included, as a keyboard would.
inline void type_text(QWidget* widget, const QString& text) {
    for (const char32_t cp : text.toStdU32String()) {
        if (cp == U'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&cp, 1),
                                Qt::NoModifier);
        }
    }
}

// The source field, result field and CONVERT of one converter screen.
struct Panel {
    TextField* source;
    TextField* result;
    FlatButton* convert;
};

// Brings up the explainer (from the converter, where the window starts) or stays on the
// converter, and returns that screen's panel.
inline Panel open_panel(NIMBRAApp& app, bool explainer) {
    if (!explainer) {
        return {app.varnolite_main_screen_base_text_textinput,
                app.varnolite_main_screen_converted_text_textinput,
                app.varnolite_main_screen_convert_button};
    }
    click(app, app.varnolite_main_screen_go_to_sorvandine_button);
    return {app.sorvandine_main_screen_original_text_textinput,
            app.sorvandine_main_screen_translated_text_textinput,
            app.sorvandine_main_screen_convert_button};
}

inline bool same_colour(const QColor& a, const QColor& b) {
    constexpr double eps = 1.0 / 4096;
    return std::abs(a.redF() - b.redF()) < eps && std::abs(a.greenF() - b.greenF()) < eps &&
           std::abs(a.blueF() - b.blueF()) < eps && std::abs(a.alphaF() - b.alphaF()) < eps;
}

} // namespace nimbra::testing
