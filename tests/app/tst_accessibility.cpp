// The window as assistive technology works it: each button's action, the options' checked states
// and the tree a screen reader reads. The same over the real AT-SPI bus: tests/e2e/atspi.sh.

#include "app_test_support.h"
#include "sorvandine_rules.h"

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
    case QAccessible::Client:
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
        QCOMPARE(readable(app->root),
                 QStringList({"screen: ", "screen: ", "screen: "})); // no backgrounds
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
    }

private:
    UrlCatcher catcher;
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(Accessibility)
#include "tst_accessibility.moc"
