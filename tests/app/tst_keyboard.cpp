// The window from the keyboard alone, and as a screen reader sees it.

#include "app/widgets/focus_ring.h"
#include "app/widgets/outline.h"
#include "conversion/sorvandine_rules.h"
#include "tests/app/app_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QScrollBar>
#include <QUrl>

using namespace nimbra;
using namespace nimbra::testing;

namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

QString focused_name() {
    return focused() == nullptr ? QStringLiteral("<none>") : focused()->objectName();
}

// Keys go where a keyboard sends them: to the widget with focus.
void key_click(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
}
void key_press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyPress(focused(), static_cast<Qt::Key>(key), modifiers);
}
void key_release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyRelease(focused(), static_cast<Qt::Key>(key), modifiers);
}

bool ring_shown(const QWidget* widget) {
    const FocusRing* ring = focus_ring_of(widget);
    return ring != nullptr && ring->isVisible();
}

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

const QStringList varnolite_chain{
    "varnolite_main_screen_base_text_textinput", "varnolite_main_screen_convert_button",
    "varnolite_main_screen_converted_text_textinput", "varnolite_main_screen_replace_button",
    "varnolite_main_screen_go_to_sorvandine_button"};
const QStringList sorvandine_chain{"sorvandine_main_screen_original_text_textinput",
                                   "sorvandine_main_screen_convert_button",
                                   "sorvandine_main_screen_translated_text_textinput",
                                   "sorvandine_main_screen_change_settings_button",
                                   "sorvandine_main_screen_go_to_varnolite_button"};

QStringList settings_chain(bool custom) {
    QStringList chain{"sorvandine_settings_screen_ua_lang_button",
                      "sorvandine_settings_screen_rus_lang_button",
                      "sorvandine_settings_screen_eng_lang_button",
                      "sorvandine_settings_screen_default_rule_button",
                      "sorvandine_settings_screen_custom_rule_button"};
    if (custom) {
        for (const char row : {'a', 'b', 'c', 'd', 'e'}) {
            chain << QStringLiteral("sorvandine_settings_screen_rule_") + QLatin1Char(row)
                  << QStringLiteral("sorvandine_settings_screen_rule_") + QLatin1Char(row) +
                         QStringLiteral("_a");
        }
    }
    chain << "sorvandine_settings_screen_save_button"
          << "sorvandine_settings_screen_go_to_pelunka_link_button"
          << "sorvandine_settings_screen_go_to_dravosk_link_button"
          << "sorvandine_settings_screen_go_to_kestravel_link_button";
    return chain;
}

} // namespace

class Keyboard : public QObject {
    Q_OBJECT

private slots:
    void init() {
        sorvandine_rules::replace_custom(std::span<const sorvandine_rules::CustomRow>{});
        app = make_shown_app();
        QApplication::setActiveWindow(app->window());
        QVERIFY(QTest::qWaitForWindowActive(app->window()));
    }
    void cleanup() { app.reset(); }

    // ---- focus chains

    void tab_walks_each_screen_in_reading_order_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("layout converter") << 0 << varnolite_chain;
        QTest::newRow("explainer") << 1 << sorvandine_chain;
        QTest::newRow("settings, official") << 2 << settings_chain(false);
        QTest::newRow("settings, custom") << 3 << settings_chain(true);
    }

    void tab_walks_each_screen_in_reading_order() {
        QFETCH(int, screen);
        QFETCH(QStringList, chain);
        if (screen >= 1) {
            click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        }
        if (screen >= 2) {
            click(*app, app->sorvandine_main_screen_change_settings_button);
        }
        if (screen == 3) {
            click(*app, app->sorvandine_settings_screen_custom_rule_button);
        }
        find<QWidget>(*app, chain.front())->setFocus(Qt::OtherFocusReason);

        // Twice round, so the wrap from the last element to the first is walked too.
        QStringList forwards{focused_name()};
        for (int i = 1; i < 2 * chain.size() + 1; ++i) {
            key_click(Qt::Key_Tab);
            forwards << focused_name();
        }
        QCOMPARE(forwards, chain + chain + QStringList{chain.front()});

        QStringList backwards;
        for (int i = 0; i < chain.size(); ++i) {
            key_click(Qt::Key_Backtab, Qt::ShiftModifier);
            backwards.prepend(focused_name());
        }
        QCOMPARE(backwards, chain);
    }

    void hidden_screens_never_take_focus() {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 30; ++i) {
                key_click(Qt::Key_Tab);
                QVERIFY2(focused() != nullptr && focused()->isVisible(),
                         qPrintable(focused_name()));
                const QWidget* screen = app->root->items().back();
                QVERIFY2(screen->isAncestorOf(focused()), qPrintable(focused_name()));
            }
            // On to the next screen, by keyboard.
            const QWidget* go = round == 0   ? app->varnolite_main_screen_go_to_sorvandine_button
                                : round == 1 ? app->sorvandine_main_screen_change_settings_button
                                             : nullptr;
            if (go == nullptr) {
                break;
            }
            while (focused() != go) {
                key_click(Qt::Key_Tab);
            }
            key_click(Qt::Key_Space);
        }
        QCOMPARE(app->root->items().back(), app->sorvandine_settings_screen);
    }

    void focus_lands_on_each_screen_after_a_switch() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        QCOMPARE(focused(), app->sorvandine_main_screen_original_text_textinput);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        QCOMPARE(focused(), app->sorvandine_settings_screen_ua_lang_button);
        click(*app, app->sorvandine_settings_screen_save_button);
        QCOMPARE(focused(), app->sorvandine_main_screen_original_text_textinput);
        click(*app, app->sorvandine_main_screen_go_to_varnolite_button);
        QCOMPARE(focused(), app->varnolite_main_screen_base_text_textinput);
        // After the pointer made the switch nothing shows a ring.
        QVERIFY(!ring_shown(focused()));
    }

    // ---- the focus indicator

    void ring_shows_only_for_keyboard_focus() {
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        FlatButton* convert = app->varnolite_main_screen_convert_button;
        for (QWidget* widget : app->window()->findChildren<QWidget*>()) {
            QVERIFY2(!ring_shown(widget), qPrintable(widget->objectName())); // at rest
        }

        source->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(source->viewport(), Qt::LeftButton);
        QCOMPARE(focused(), source);
        QVERIFY(!ring_shown(source));

        key_click(Qt::Key_Tab);
        QCOMPARE(focused(), convert);
        QVERIFY(ring_shown(convert));
        QVERIFY(same_colour(focus_ring_of(convert)->color(), umber(1)));
        // A click on CONVERT acts but leaves the focus where it is.
        click(*app, convert);
        QCOMPARE(focused(), convert);

        key_click(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), source);
        QVERIFY(ring_shown(source) && !ring_shown(convert));
        QTest::mouseClick(source->viewport(), Qt::LeftButton);
        QVERIFY(!ring_shown(source));

        // On the dark screens the ring is sand.
        QVERIFY(same_colour(focus_ring_of(app->sorvandine_settings_screen_save_button)->color(),
                            sand(1)));
    }

    void a_key_switch_shows_the_ring_on_the_new_screen() {
        app->varnolite_main_screen_go_to_sorvandine_button->setFocus(Qt::TabFocusReason);
        key_click(Qt::Key_Return);
        QCOMPARE(focused(), app->sorvandine_main_screen_original_text_textinput);
        QVERIFY(ring_shown(focused()));
    }

    // ---- Space and Enter on buttons

    void keys_work_convert_through_press_and_release_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char* screen = dark ? "explainer, " : "converter, ";
            QTest::addRow("%sspace", screen) << int(Qt::Key_Space) << dark;
            QTest::addRow("%sreturn", screen) << int(Qt::Key_Return) << dark;
            QTest::addRow("%skeypad enter", screen) << int(Qt::Key_Enter) << dark;
        }
    }

    void keys_work_convert_through_press_and_release() {
        QFETCH(int, key);
        QFETCH(bool, dark);
        const auto [source, result, convert] = open_panel(*app, dark);
        const QColor held = dark ? night(1) : sand(1);
        const QColor resting = dark ? night(0.8) : sand(0.8);
        source->set_text(dark ? QString("ok)") : QString("ghbdsn"));
        source->setFocus(Qt::OtherFocusReason);
        key_click(Qt::Key_Tab);
        QCOMPARE(focused(), convert);

        key_press(key);
        QVERIFY(same_colour(convert->fill(), held));
        QVERIFY(result->text().isEmpty());
        // Held keys repeat; the repeats do nothing.
        QTest::sendKeyEvent(QTest::Press, convert, static_cast<Qt::Key>(key), QString(),
                            Qt::NoModifier);
        key_release(key);
        QVERIFY(same_colour(convert->fill(), resting));
        QCOMPARE(result->text(),
                 dark ? QString::fromUtf8("ok[посмішка]") : QString::fromUtf8("привіт"));
        QCOMPARE(focused(), convert);
    }

    void leaving_a_held_button_cancels_it() {
        FlatButton* convert = app->varnolite_main_screen_convert_button;
        app->varnolite_main_screen_base_text_textinput->set_text("ghbdsn");
        convert->setFocus(Qt::TabFocusReason);
        key_press(Qt::Key_Space);
        QVERIFY(same_colour(convert->fill(), sand(1)));
        app->varnolite_main_screen_base_text_textinput->setFocus(Qt::MouseFocusReason);
        QVERIFY(same_colour(convert->fill(), sand(0.8)));
        QTest::keyRelease(convert, Qt::Key_Space);
        QVERIFY(app->varnolite_main_screen_converted_text_textinput->text().isEmpty());
    }

    void save_and_quit_from_the_keyboard() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        app->sorvandine_main_screen_change_settings_button->setFocus(Qt::TabFocusReason);
        key_click(Qt::Key_Space);
        QCOMPARE(focused(), app->sorvandine_settings_screen_ua_lang_button);
        QVERIFY(ring_shown(focused()));

        // ENG, then CUSTOM, then the first rule, all by keys.
        key_click(Qt::Key_Tab);
        key_click(Qt::Key_Tab);
        key_click(Qt::Key_Return);
        QCOMPARE(app->sorvandine_current_lang, std::string("eng"));
        key_click(Qt::Key_Tab);
        key_click(Qt::Key_Tab);
        key_click(Qt::Key_Space);
        QCOMPARE(app->sorvandine_current_rule, std::string("custom"));
        key_click(Qt::Key_Tab);
        QCOMPARE(focused(), app->sorvandine_settings_screen_rule_rows[0].from);
        type_text(focused(), ")");
        key_click(Qt::Key_Tab);
        type_text(focused(), ":-)");

        while (focused() != app->sorvandine_settings_screen_save_button) {
            key_click(Qt::Key_Tab);
        }
        FlatButton* save = app->sorvandine_settings_screen_save_button;
        key_press(Qt::Key_Return);
        QVERIFY(same_colour(save->fill(), night(1)));
        key_release(Qt::Key_Return);
        QVERIFY(same_colour(save->fill(), night(0.8)));
        QCOMPARE(app->root->items().back(), app->sorvandine_main_screen);
        QCOMPARE(focused(), app->sorvandine_main_screen_original_text_textinput);

        type_text(focused(), "a))");
        key_click(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(app->sorvandine_main_screen_translated_text_textinput->text(), QString("a:-):-)"));
    }

    void credits_open_from_the_keyboard() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        while (focused() != app->sorvandine_settings_screen_go_to_dravosk_link_button) {
            key_click(Qt::Key_Tab);
        }
        QVERIFY(ring_shown(focused()));
        key_click(Qt::Key_Return);
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(links::dravosk)});
    }

    // ---- Ctrl+Enter

    void ctrl_enter_converts_from_either_field_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("from_result");
        QTest::addColumn<int>("key");
        QTest::newRow("converter source, return") << false << false << int(Qt::Key_Return);
        QTest::newRow("converter result, keypad enter") << false << true << int(Qt::Key_Enter);
        QTest::newRow("explainer source, return") << true << false << int(Qt::Key_Return);
        QTest::newRow("explainer result, return") << true << true << int(Qt::Key_Return);
    }

    void ctrl_enter_converts_from_either_field() {
        QFETCH(bool, dark);
        QFETCH(bool, from_result);
        QFETCH(int, key);
        const auto [source, result, convert] = open_panel(*app, dark);
        source->setFocus(Qt::OtherFocusReason);
        type_text(source, dark ? "hi)" : "ghbdsn");
        (from_result ? result : source)->setFocus(Qt::OtherFocusReason);

        key_press(key, Qt::ControlModifier);
        QVERIFY(same_colour(convert->fill(), dark ? night(1) : sand(1)));
        // Ctrl is often let go before Enter.
        key_release(key, Qt::NoModifier);
        QVERIFY(same_colour(convert->fill(), dark ? night(0.8) : sand(0.8)));
        QCOMPARE(result->text(),
                 dark ? QString::fromUtf8("hi[посмішка]") : QString::fromUtf8("привіт"));
        QCOMPARE(source->text(), dark ? QString("hi)") : QString("ghbdsn")); // no line break
    }

    void plain_enter_still_breaks_the_line() {
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        source->setFocus(Qt::OtherFocusReason);
        type_text(source, "a");
        key_click(Qt::Key_Return);
        type_text(source, "b");
        QCOMPARE(source->text(), QString("a\nb"));
        QVERIFY(app->varnolite_main_screen_converted_text_textinput->text().isEmpty());
    }

    // ---- screen readers

    void fields_are_named_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessible_name");
        QTest::newRow("converter source") << "varnolite_main_screen_base_text_textinput"
                                          << "Text to convert";
        QTest::newRow("converter result") << "varnolite_main_screen_converted_text_textinput"
                                          << "Converted text";
        QTest::newRow("explainer source") << "sorvandine_main_screen_original_text_textinput"
                                          << "Text to explain";
        QTest::newRow("explainer result") << "sorvandine_main_screen_translated_text_textinput"
                                          << "Explained text";
        for (int row = 0; row < 5; ++row) {
            const QString name =
                QStringLiteral("sorvandine_settings_screen_rule_") + QChar(u'a' + row);
            QTest::addRow("rule %d from", row + 1)
                << name << QStringLiteral("Rule %1: from").arg(row + 1);
            QTest::addRow("rule %d to", row + 1)
                << name + "_a" << QStringLiteral("Rule %1: to").arg(row + 1);
        }
    }

    void fields_are_named() {
        QFETCH(QString, name);
        QFETCH(QString, accessible_name);
        QAccessibleInterface* field = accessible(find<QWidget>(*app, name));
        QVERIFY(field != nullptr);
        QCOMPARE(field->text(QAccessible::Name), accessible_name);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QVERIFY(field->state().focusable);
    }

    void buttons_are_focusable_and_named_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessible_name");
        const auto row = [](const char* name, const char* accessible_name) {
            QTest::newRow(name) << QString::fromLatin1(name)
                                << QString::fromLatin1(accessible_name);
        };
        row("varnolite_main_screen_convert_button", "CONVERT");
        row("varnolite_main_screen_replace_button", "Swap direction");
        row("varnolite_main_screen_go_to_sorvandine_button", "Go to SORVANDINE");
        row("sorvandine_main_screen_convert_button", "CONVERT");
        row("sorvandine_main_screen_change_settings_button", "Settings");
        row("sorvandine_main_screen_go_to_varnolite_button", "Go to VARNOLITE");
        row("sorvandine_settings_screen_save_button", "SAVE & QUIT");
        row("sorvandine_settings_screen_go_to_pelunka_link_button", "PELUNKA, graphics");
        row("sorvandine_settings_screen_go_to_dravosk_link_button", "DRAVOSK, graphic design");
        row("sorvandine_settings_screen_go_to_kestravel_link_button", "KESTRAVEL, developer");
    }

    void buttons_are_focusable_and_named() {
        QFETCH(QString, name);
        QFETCH(QString, accessible_name);
        auto* button = find<FlatButton>(*app, name);
        QAccessibleInterface* access = accessible(button);
        QCOMPARE(access->text(QAccessible::Name), accessible_name);
        QCOMPARE(access->role(), QAccessible::Button);
        QVERIFY(access->state().focusable);
        QVERIFY(!access->state().checkable);
        QCOMPARE(button->focusPolicy(), Qt::TabFocus); // a click leaves the focus alone
        QVERIFY(button->shortcut().isEmpty());
    }

    void save_and_quit_keeps_its_ampersand() {
        FlatButton* save = app->sorvandine_settings_screen_save_button;
        QCOMPARE(save->text(), QString("SAVE & QUIT"));
        QCOMPARE(save->property("text").toString(), QString("SAVE & QUIT"));
        QVERIFY(save->shortcut().isEmpty());
        // Alt+Space (what "& " would have made a mnemonic of) does not save.
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        app->sorvandine_settings_screen_rus_lang_button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(app->window(), Qt::Key_Space, Qt::AltModifier);
        QCOMPARE(app->root->items().back(), app->sorvandine_settings_screen);
        QCOMPARE(app->sorvandine_current_lang, std::string("ua"));
        // Nor on SAVE & QUIT itself: only Space and Enter without Ctrl, Alt or Meta press it.
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Space, Qt::AltModifier);
        QTest::keyClick(save, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(app->root->items().back(), app->sorvandine_settings_screen);
        QVERIFY(same_colour(save->fill(), night(0.8)));
    }

    void options_are_checked_as_chosen() {
        const std::array<FlatButton*, 3> langs{app->sorvandine_settings_screen_ua_lang_button,
                                               app->sorvandine_settings_screen_rus_lang_button,
                                               app->sorvandine_settings_screen_eng_lang_button};
        const std::array<FlatButton*, 2> rules{app->sorvandine_settings_screen_default_rule_button,
                                               app->sorvandine_settings_screen_custom_rule_button};
        const auto checked = [](const auto& options) {
            QStringList names;
            for (FlatButton* option : options) {
                QAccessibleInterface* access = accessible(option);
                if (access->role() != QAccessible::RadioButton || !access->state().checkable) {
                    return QStringList{"not a radio button: " + option->objectName()};
                }
                if (access->state().checked) {
                    names << access->text(QAccessible::Name);
                }
            }
            return names;
        };
        QCOMPARE(checked(langs), QStringList{"UA"});
        QCOMPARE(checked(rules), QStringList{"OFFICIAL"});

        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        click(*app, langs[2]);
        click(*app, rules[1]);
        QCOMPARE(checked(langs), QStringList{"ENG"});
        QCOMPARE(checked(rules), QStringList{"CUSTOM"});
        // Choosing the chosen option again keeps it checked.
        click(*app, langs[2]);
        click(*app, rules[1]);
        QCOMPARE(checked(langs), QStringList{"ENG"});
        QCOMPARE(checked(rules), QStringList{"CUSTOM"});
        // So do keys, and the arrow keys move between the options of one set.
        langs[2]->setFocus(Qt::TabFocusReason);
        key_click(Qt::Key_Left);
        QCOMPARE(focused(), langs[1]);
        key_click(Qt::Key_Space);
        QCOMPARE(checked(langs), QStringList{"RUS"});
        QCOMPARE(app->sorvandine_current_lang, std::string("rus"));
        QCOMPARE(checked(rules), QStringList{"CUSTOM"});
        click(*app, rules[0]);
        QCOMPARE(checked(rules), QStringList{"OFFICIAL"});
        QCOMPARE(checked(langs), QStringList{"RUS"});
    }

    void direction_corner_says_how_the_text_is_typed() {
        QAccessibleInterface* corner = accessible(app->varnolite_main_screen_replace_button);
        QVERIFY(corner->text(QAccessible::Description).contains("English layout"));
        app->varnolite_main_screen_replace_button->setFocus(Qt::TabFocusReason);
        key_click(Qt::Key_Space);
        QCOMPARE(app->varnolite_mode, 1);
        QVERIFY(corner->text(QAccessible::Description).contains("Ukrainian layout"));
        key_click(Qt::Key_Return);
        QVERIFY(corner->text(QAccessible::Description).contains("English layout"));
    }

    void captions_are_readable() {
        QAccessibleInterface* lang = accessible(app->sorvandine_main_screen_lang_label);
        QAccessibleInterface* rule = accessible(app->sorvandine_main_screen_rule_label);
        QCOMPARE(lang->role(), QAccessible::StaticText);
        QCOMPARE(lang->text(QAccessible::Name), QString("LANG: UA"));
        QCOMPARE(rule->text(QAccessible::Name), QString("RULE: OFFICIAL 2025"));
        QCOMPARE(accessible(app->varnolite_main_screen_eng_label)->text(QAccessible::Name),
                 QString("ENG"));
        app->sorvandine_select_eng_lang(app->sorvandine_settings_screen_eng_lang_button);
        app->sorvandine_select_custom_rule(app->sorvandine_settings_screen_custom_rule_button);
        QCOMPARE(lang->text(QAccessible::Name), QString("LANG: ENG"));
        QCOMPARE(rule->text(QAccessible::Name), QString("RULE: CUSTOM"));
    }

    // ---- scroll bars

    void scroll_bars_are_thin_and_in_the_fields_colours() {
        TextField* field = app->varnolite_main_screen_base_text_textinput;
        QScrollBar* bar = field->verticalScrollBar();
        QVERIFY(!bar->isVisible()); // nothing to scroll: nothing shown, nothing changed
        field->set_text(QString(200, QLatin1Char('\n')));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 8);
        // The outline stays drawn over the bar.
        QVERIFY(qobject_cast<Outline*>(field->children().back()) != nullptr);
        const QImage window = app->window()->grab().toImage();
        const QRect box(bar->mapTo(app->window(), QPoint(0, 0)), bar->size());
        // The groove looks like the field beside it; the handle is drawn in the text colour.
        const QColor groove = window.pixelColor(box.center().x(), box.bottom() - 3);
        const QColor beside = window.pixelColor(box.left() - 20, box.bottom() - 3);
        QVERIFY2(std::abs(groove.lightness() - beside.lightness()) < 6,
                 qPrintable(groove.name() + " " + beside.name()));
        const QColor handle = window.pixelColor(box.center().x(), box.top() + 8);
        QVERIFY2(handle.lightness() < groove.lightness() - 40, qPrintable(handle.name()));
    }

private:
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(Keyboard)
#include "tst_keyboard.moc"
