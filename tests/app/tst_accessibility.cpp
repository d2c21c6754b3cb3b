// The window as assistive technology works it: each button's action, the options' checked states
// and the tree a screen reader reads. The same over the real AT-SPI bus: tests/e2e/atspi.sh.

#include "conversion/sorvandine_rules.h"
#include "tests/app/app_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>

using namespace nimbra;
using namespace nimbra::testing;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QStringList actions_of(QObject* object) {
    return accessible(object)->actionInterface()->actionNames();
}

void act(QObject* object, const QString& action) {
    accessible(object)->actionInterface()->doAction(action);
}

const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();

QString role_name(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
        return QStringLiteral("button");
    case QAccessible::RadioButton:
        return QStringLiteral("option");
    case QAccessible::StaticText:
        return QStringLiteral("caption");
    case QAccessible::EditableText:
        return QStringLiteral("field");
    case QAccessible::Pane:
        return QStringLiteral("screen");
    default:
        return QStringLiteral("role %1").arg(role);
    }
}

// What a screen reader finds in `screen`, shown or not, as "role: name", sorted.
QStringList readable(QWidget* screen) {
    QAccessibleInterface* access = accessible(screen);
    QStringList found;
    for (int i = 0; i < access->childCount(); ++i) {
        QAccessibleInterface* child = access->child(i);
        found << role_name(child->role()) + QStringLiteral(": ") + child->text(QAccessible::Name);
        if (access->indexOfChild(child) != i) {
            found << QStringLiteral("(out of place: %1)").arg(i);
        }
    }
    found.sort();
    return found;
}

} // namespace

class Accessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler("https", &catcher, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }

    void init() {
        sorvandine_rules::replace_custom(std::span<const sorvandine_rules::CustomRow>{});
        catcher.opened.clear();
        app = make_shown_app();
    }
    void cleanup() { app.reset(); }

    // Each step works one option through an action and must leave the program in one state,
    // whatever the option showed before: the handler ran, and exactly the chosen options are
    // checked.
    void option_actions_choose_as_a_click_does() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        auto* ua = app->sorvandine_settings_screen_ua_lang_button;
        auto* rus = app->sorvandine_settings_screen_rus_lang_button;
        auto* eng = app->sorvandine_settings_screen_eng_lang_button;
        auto* official = app->sorvandine_settings_screen_default_rule_button;
        auto* custom = app->sorvandine_settings_screen_custom_rule_button;
        struct Step {
            FlatButton* option;
            QString action;
            FlatButton* lang; // the options that must be chosen afterwards
            FlatButton* rule;
            const char* lang_code;
            const char* rule_code;
        };
        const Step steps[] = {
            {eng, toggle, eng, official, "eng", "default"},
            {eng, toggle, eng, official, "eng", "default"}, // the chosen option stays chosen
            {rus, press, rus, official, "rus", "default"},
            {custom, toggle, rus, custom, "rus", "custom"},
            {official, press, rus, official, "rus", "default"},
            {ua, toggle, ua, official, "ua", "default"},
        };
        for (const Step& step : steps) {
            const QByteArray where =
                step.option->objectName().toLatin1() + ' ' + step.action.toLatin1();
            act(step.option, step.action);
            QVERIFY2(app->sorvandine_current_lang == step.lang_code, where);
            QVERIFY2(app->sorvandine_current_rule == step.rule_code, where);
            QCOMPARE(app->sorvandine_main_screen_lang_label->text(), "LANG: " + step.lang->text());
            for (FlatButton* option : {ua, rus, eng, official, custom}) {
                const bool chosen = option == step.lang || option == step.rule;
                const QByteArray what = where + ": " + option->objectName().toLatin1();
                QVERIFY2(accessible(option)->state().checked == chosen, what);
                QVERIFY2(chosen ? same_colour(option->fill(), night(0.8))
                                : option->fill().alpha() == 0,
                         what);
            }
            QCOMPARE(app->sorvandine_settings_screen->contains(
                         app->sorvandine_settings_screen_rule_rows[0].from),
                     step.rule == custom);
        }
    }

    // The arrow keys move within a set and choose as they go, through the same handlers.
    void arrow_keys_choose_through_the_handlers() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        auto* ua = app->sorvandine_settings_screen_ua_lang_button;
        auto* rus = app->sorvandine_settings_screen_rus_lang_button;
        ua->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ua, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), rus);
        QCOMPARE(app->sorvandine_current_lang, std::string("rus"));
        QCOMPARE(app->sorvandine_main_screen_lang_label->text(), QString("LANG: RUS"));
        QVERIFY(accessible(rus)->state().checked && !accessible(ua)->state().checked);

        auto* official = app->sorvandine_settings_screen_default_rule_button;
        official->setFocus(Qt::TabFocusReason);
        QTest::keyClick(official, Qt::Key_Right);
        QCOMPARE(app->sorvandine_current_rule, std::string("custom"));
        QVERIFY(accessible(app->sorvandine_settings_screen_custom_rule_button)->state().checked);
        QVERIFY(!accessible(official)->state().checked);
        QCOMPARE(app->sorvandine_current_lang, std::string("rus")); // the other set is left
    }

    // A button's action is one whole click: its press handler, then its release handler, both
    // done when the action returns, so the result can be read at once.
    void button_action_is_one_whole_click() {
        FlatButton* convert = app->varnolite_main_screen_convert_button;
        QStringList heard;
        // Heard after the program's own handlers: the press handler has shown the held look.
        connect(convert, &FlatButton::press, this,
                [&] { heard << "press " + convert->fill().name(QColor::HexArgb); });
        connect(convert, &FlatButton::release, this, [&] { heard << "release"; });
        app->varnolite_main_screen_base_text_textinput->set_text("ghbdsn");
        QCOMPARE(actions_of(convert).first(), press);
        act(convert, press);
        QCOMPARE(heard, QStringList({"press " + sand(1).name(QColor::HexArgb), "release"}));
        QCOMPARE(app->varnolite_main_screen_converted_text_textinput->text(), QString("привіт"));
        QVERIFY(same_colour(convert->fill(), sand(0.8)));
        QVERIFY(!convert->isDown());

        // SAVE & QUIT saves the rows and goes back, as a click does.
        act(app->varnolite_main_screen_go_to_sorvandine_button, press);
        act(app->sorvandine_main_screen_change_settings_button, press);
        QCOMPARE(app->root->items().back(), app->sorvandine_settings_screen);
        act(app->sorvandine_settings_screen_custom_rule_button, press);
        app->sorvandine_settings_screen_rule_rows[0].from->setText("ok");
        app->sorvandine_settings_screen_rule_rows[0].to->setText("fine");
        act(app->sorvandine_settings_screen_save_button, press);
        QCOMPARE(app->root->items().back(), app->sorvandine_main_screen);
        QVERIFY(same_colour(app->sorvandine_settings_screen_save_button->fill(), night(0.8)));
        app->sorvandine_main_screen_original_text_textinput->set_text("ok))");
        act(app->sorvandine_main_screen_convert_button, press);
        QCOMPARE(app->sorvandine_main_screen_translated_text_textinput->text(), QString("fine))"));
    }

    // A pointer reaches only the shown screen, and so do the actions.
    void actions_reach_only_the_shown_screen() {
        FlatButton* hidden_convert = app->sorvandine_main_screen_convert_button;
        FlatButton* hidden_option = app->sorvandine_settings_screen_eng_lang_button;
        QVERIFY(!actions_of(hidden_convert).contains(press));
        QVERIFY(!actions_of(hidden_option).contains(toggle));
        app->sorvandine_main_screen_original_text_textinput->set_text("ok))");
        act(hidden_convert, press);
        act(hidden_option, toggle);
        QVERIFY(app->sorvandine_main_screen_translated_text_textinput->text().isEmpty());
        QCOMPARE(app->sorvandine_current_lang, std::string("ua"));
        QVERIFY(!accessible(hidden_option)->state().checked);
        QCOMPARE(app->root->items().back(), app->varnolite_main_screen);
    }

    void credit_actions_open_their_links() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        act(app->sorvandine_settings_screen_go_to_kestravel_link_button, press);
        act(app->sorvandine_settings_screen_go_to_pelunka_link_button, press);
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl(links::kestravel), QUrl(links::pelunka)}));
        QCOMPARE(app->root->items().back(), app->sorvandine_settings_screen);
    }

    // Each button is read once, by its name: the captions and pictures that draw it, and the
    // outlines and focus rings drawn on it, are not read; captions that say something stay.
    void screens_read_each_button_once() {
        QAccessibleInterface* window = accessible(app->window());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QGuiApplication::applicationDisplayName());
        // Each screen is read by its title (no backgrounds).
        QCOMPARE(readable(app->root),
                 QStringList({"screen: SETTINGS", "screen: SORVANDINE", "screen: VARNOLITE"}));
        QCOMPARE(
            readable(app->varnolite_main_screen),
            QStringList({"button: CONVERT", "button: Go to SORVANDINE", "button: Swap direction",
                         "caption: VARNOLITE", "field: Converted text", "field: Text to convert"}));
        QCOMPARE(
            readable(app->sorvandine_main_screen),
            QStringList({"button: CONVERT", "button: Go to VARNOLITE", "button: Settings",
                         "caption: LANG: UA", "caption: RULE: OFFICIAL 2025", "caption: SORVANDINE",
                         "field: Explained text", "field: Text to explain"}));
        QStringList settings{"button: DRAVOSK, graphic design",
                             "button: KESTRAVEL, developer",
                             "button: PELUNKA, graphics",
                             "button: SAVE & QUIT",
                             "caption: EXPLANATION LANGUAGE",
                             "caption: EXPLANATION RULE",
                             "caption: SETTINGS",
                             "option: CUSTOM",
                             "option: ENG",
                             "option: OFFICIAL",
                             "option: RUS",
                             "option: UA"};
        for (int row = 1; row <= 5; ++row) {
            settings << QStringLiteral("field: Rule %1: from").arg(row)
                     << QStringLiteral("field: Rule %1: to").arg(row);
        }
        settings.sort();
        QCOMPARE(readable(app->sorvandine_settings_screen), settings);

        for (FlatButton* button : app->window()->findChildren<FlatButton*>()) {
            QVERIFY2(accessible(button)->childCount() == 0, qPrintable(button->objectName()));
        }

        // The screens keep their places among the root's children whichever is shown on top: a
        // screen reader that knows the order is not misled by a switch.
        const auto in_order = [this] {
            QAccessibleInterface* root = accessible(app->root);
            QStringList names;
            for (int i = 0; i < root->childCount(); ++i) {
                names << root->child(i)->text(QAccessible::Name);
            }
            return names;
        };
        const QStringList order{"VARNOLITE", "SORVANDINE", "SETTINGS"};
        QCOMPARE(in_order(), order);
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        QCOMPARE(in_order(), order);
    }

    // CONVERT and the swap button say what they did without moving the focus: the result's start,
    // the result field's name when it is empty, and the new direction. (That a screen reader hears
    // it is checked with one: tests/e2e/screen_reader.sh.)
    void results_and_direction_are_said() {
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        source->setFocus();
        struct Step {
            QString text; // in the source; none for the swap button
            QString said;
        };
        const Step steps[] = {
            {"Ghbdsn? cdsn!", "Привіт, світ!"},
            {QString(300, u';'), QString(200, u'ж')}, // the start of a long result
            {"", "Converted text: empty"},
            {{}, "The text is typed in the Ukrainian layout (UA on top) and becomes English"},
            {{}, "The text is typed in the English layout (ENG on top) and becomes Ukrainian"},
        };
        for (const Step& step : steps) {
            if (step.text.isNull()) {
                act(app->varnolite_main_screen_replace_button, press);
            } else {
                source->set_text(step.text);
                act(app->varnolite_main_screen_convert_button, press);
            }
            QCOMPARE(app->announcer->accessibleName(), step.said);
            QCOMPARE(QApplication::focusWidget(), source);
        }

        // A character is never cut in two.
        app->announcer->say(QString(199, u'a') + QStringLiteral("😀b"));
        QCOMPARE(app->announcer->accessibleName(), QString(199, u'a') + QStringLiteral("😀"));

        // The explainer says its result too; the announcer itself is never drawn.
        act(app->varnolite_main_screen_go_to_sorvandine_button, press);
        app->sorvandine_main_screen_original_text_textinput->set_text("дякую)))");
        act(app->sorvandine_main_screen_convert_button, press);
        QCOMPARE(app->announcer->accessibleName(), QString("дякую[хочу тебе]"));
        QVERIFY(!app->announcer->isVisible());
        QCOMPARE(accessible(app->announcer)->role(), QAccessible::Notification);
    }

    // Each option is read with its set, the caption before it, and its place in the set.
    void options_are_read_with_their_set() {
        struct Case {
            FlatButton* option;
            Caption* set;
            const char* place;
        };
        const Case cases[] = {
            {app->sorvandine_settings_screen_ua_lang_button,
             app->sorvandine_settings_screen_expl_lang_label, "1 of 3"},
            {app->sorvandine_settings_screen_rus_lang_button,
             app->sorvandine_settings_screen_expl_lang_label, "2 of 3"},
            {app->sorvandine_settings_screen_eng_lang_button,
             app->sorvandine_settings_screen_expl_lang_label, "3 of 3"},
            {app->sorvandine_settings_screen_default_rule_button,
             app->sorvandine_settings_screen_rule_label, "1 of 2"},
            {app->sorvandine_settings_screen_custom_rule_button,
             app->sorvandine_settings_screen_rule_label, "2 of 2"},
        };
        for (const Case& c : cases) {
            const QByteArray what = c.option->objectName().toLatin1();
            QAccessibleInterface* option = accessible(c.option);
            const auto labels = option->relations(QAccessible::Label);
            QVERIFY2(labels.size() == 1 && labels.first().first->object() == c.set, what);
            QCOMPARE(option->text(QAccessible::Description), QString(c.place));
        }
        // Buttons that are no options have neither.
        QAccessibleInterface* save = accessible(app->sorvandine_settings_screen_save_button);
        QVERIFY(save->relations(QAccessible::Label).isEmpty());
        QVERIFY(save->text(QAccessible::Description).isEmpty());
        // The rule fields are read by their names, without their hints.
        for (const auto& row : app->sorvandine_settings_screen_rule_rows) {
            for (LineField* field : {row.from, row.to}) {
                QAccessibleInterface* access = accessible(field);
                QVERIFY(access->text(QAccessible::Description)
                            .contains(access->text(QAccessible::Name)));
            }
        }
    }

private:
    UrlCatcher catcher;
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(Accessibility)
#include "tst_accessibility.moc"
