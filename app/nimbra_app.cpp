#include "app/nimbra_app.h"

#include "app/widgets/accessible_events.h"
#include "app/widgets/accessible_factory.h"
#include "app/widgets/focus_ring.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QResizeEvent>
#include <cstdio>
#include <vector>

namespace nimbra {

namespace {

// The window icon is looked up in the working directory first, as "img/logo.png" relative to
// it, and falls back to the embedded copy so the icon shows wherever the program is started from.
QIcon window_icon() {
    const QString shipped = QStringLiteral("img/logo.png");
    return QIcon(
        read_picture(QFileInfo::exists(shipped) ? shipped : QStringLiteral(":/img/logo.png")));
}

// The top-level window, made once the program's widgets are known to assistive technology, which
// may ask about the window as soon as it exists.
std::unique_ptr<QWidget> make_window() {
    // Both calls come before the widget is made; in the other order, assistive technology could
    // ask about a window whose widgets it cannot yet describe.
    install_accessible_factory();
    install_accessible_event_order();
    return std::make_unique<QWidget>();
}

} // namespace

NIMBRAApp::NIMBRAApp() : window_(make_window()) {
    window_->setObjectName(QStringLiteral("nimbra_window"));
    window_->setFixedSize(window_size);
    // Screen readers name the window as its title bar does, which shows the program's name.
    window_->setAccessibleName(QGuiApplication::applicationDisplayName());
    window_->setWindowIcon(window_icon());
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont([] {
        QFont font(field_font_family());
        font.setBold(true);
        return font;
    }());
    build();
}

NIMBRAApp::~NIMBRAApp() {
    // qApp is null once the QApplication is gone, so this object may also be destroyed after it.
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

FreeContainer* NIMBRAApp::build() {
    // The captions measure their texts once their screens are in the window.
    const Caption::HeldFits held_fits;
    window_->installEventFilter(this);
    qApp->installEventFilter(this);

    varnolite_replace_languages_counter = 0;
    varnolite_mode = 0;
    sorvandine_current_lang = "ua";
    sorvandine_current_rule = "default";

    root = new FreeContainer(window_.get());
    root->setObjectName(QStringLiteral("main_root_screen"));
    root->setGeometry(window_->rect());
    main_bg_image = new Picture(resource_path(u"img/background.png"), Picture::Fit::Stretch, 1.0);
    main_bg_image->setObjectName(QStringLiteral("main_bg_image"));
    main_bg_dark_image =
        new Picture(resource_path(u"img/background_dark.png"), Picture::Fit::Stretch, 1.0);
    main_bg_dark_image->setObjectName(QStringLiteral("main_bg_dark_image"));
    constexpr Box whole{0, 0, 1, 1};
    root->attach_hidden(main_bg_dark_image, whole);
    root->add_widget(main_bg_image, whole);

    build_varnolite_screen();
    build_sorvandine_screen();
    build_settings_screen();

    for (FreeContainer* screen :
         {varnolite_main_screen, sorvandine_main_screen, sorvandine_settings_screen}) {
        root->attach_hidden(screen, whole);
    }
    root->put_back(varnolite_main_screen);
    build_keyboard_access();
    announcer = new Announcer(window_.get());
    return root;
}

void NIMBRAApp::build_keyboard_access() {
    struct Chain {
        std::vector<QWidget*> widgets;
        QColor ring;
    };
    Chain settings{
        {sorvandine_settings_screen_ua_lang_button, sorvandine_settings_screen_rus_lang_button,
         sorvandine_settings_screen_eng_lang_button, sorvandine_settings_screen_default_rule_button,
         sorvandine_settings_screen_custom_rule_button},
        sand(1)};
    // Adds the fields row by row, "from" before "to". With five buttons ahead of the ten fields
    // and four after them, the chain has 19 widgets.
    for (const RuleRow& row : sorvandine_settings_screen_rule_rows) {
        settings.widgets.push_back(row.from);
        settings.widgets.push_back(row.to);
    }
    settings.widgets.insert(settings.widgets.end(),
                            {sorvandine_settings_screen_save_button,
                             sorvandine_settings_screen_go_to_pelunka_link_button,
                             sorvandine_settings_screen_go_to_dravosk_link_button,
                             sorvandine_settings_screen_go_to_kestravel_link_button});
    const Chain chains[] = {
        {{varnolite_main_screen_base_text_textinput, varnolite_main_screen_convert_button,
          varnolite_main_screen_converted_text_textinput, varnolite_main_screen_replace_button,
          varnolite_main_screen_go_to_sorvandine_button},
         umber(1)},
        {{sorvandine_main_screen_original_text_textinput, sorvandine_main_screen_convert_button,
          sorvandine_main_screen_translated_text_textinput,
          sorvandine_main_screen_change_settings_button,
          sorvandine_main_screen_go_to_varnolite_button},
         sand(1)},
        settings,
    };
    // One window-wide ring of widgets; Tab skips those of hidden screens, so each screen's
    // chain closes on itself.
    QWidget* previous = nullptr;
    // `previous` carries over from one chain to the next, so the last button of one screen leads
    // to the first widget of the following one. setTabOrder needs both widgets in the same window,
    // and links pair by pair in this order: first to second, then second to third.
    for (const Chain& chain : chains) {
        for (QWidget* widget : chain.widgets) {
            FocusRing::attach(widget, chain.ring);
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
}

void NIMBRAApp::announce_result(const TextField* result) {
    const QString text = result->text();
    // An empty text would leave the listener with nothing, so the field's name is spoken with ":
    // empty" after it.
    announcer->say(text.isEmpty() ? result->accessibleName() + QStringLiteral(": empty") : text);
}

// A null trigger counts as a switch not made by key. The focus reason is what tells `entry` which
// of the two it was.
void NIMBRAApp::focus_entry(QWidget* entry, const FlatButton* trigger) {
    const bool by_key = trigger != nullptr && trigger->releasing_by_key();
    entry->setFocus(by_key ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
}

void NIMBRAApp::show_screen(FreeContainer* screen, Picture* background) {
    // The root always holds [background, screen].
    QWidget* const shown_background = root->items().front();
    // Read before anything is removed, because the ends of the list change on the way. From
    // [light, A] to [dark, B] the root goes through [A], [A, dark] and [dark], so by then back()
    // would give the new background instead of A.
    QWidget* const shown_screen = root->items().back();
    if (shown_background != background) {
        root->remove_widget(shown_background);
        root->put_back(background);
    }
    root->remove_widget(shown_screen);
    root->put_back(screen);
}

void NIMBRAApp::on_window_resize(QWidget* /*window*/, QSize size) {
    // Flushed at once, since standard output is buffered when it goes to a pipe and the reader
    // would otherwise wait for the width.
    std::printf("%d\n", size.width());
    std::fflush(stdout);
}

bool NIMBRAApp::_on_keyboard_settings(QWidget* /*window*/, QKeyEvent* /*event*/) {
    return true; // handled: there is no settings panel to open
}

bool NIMBRAApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        root->setGeometry(QRect(QPoint(0, 0), resize->size()));
        // Qt may deliver the same size twice while the window first appears.
        if (resize->size() != reported_size_) {
            reported_size_ = resize->size();
            on_window_resize(window_.get(), resize->size());
        }
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // Qt offers a key as ShortcutOverride before it sends the KeyPress. Both carry a
        // QKeyEvent, and F1 is stopped at either stage.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application's filter also sees events for objects that are not widgets, where the
        // cast gives null, and for widgets of other windows; F1 passes on in both cases.
        if (key->key() == Qt::Key_F1 && widget != nullptr && widget->window() == window_.get()) {
            return _on_keyboard_settings(window_.get(), key);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nimbra
