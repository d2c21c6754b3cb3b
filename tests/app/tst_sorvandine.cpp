// The explainer, its settings, the credits and the switches between screens.

#include "app/panels.h"
#include "conversion/sorvandine_rules.h"
#include "tests/app/app_test_support.h"

#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrl>

using namespace nimbra;
using namespace nimbra::testing;

namespace {

const QString smiles12 = QString(12, QLatin1Char(')'));

// A rule table as "pattern -> replacement" lines, so a failed comparison shows both tables.
QStringList rule_texts(const sorvandine_rules::RuleTable& table) {
    QStringList lines;
    for (const sorvandine_rules::Rule& rule : table) {
        lines << QString::fromStdU32String(rule.pattern) + " -> " +
                     QString::fromStdU32String(rule.replacement);
    }
    return lines;
}

} // namespace

class Sorvandine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler("https", &catcher, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }

    void init() {
        sorvandine_rules::replace_custom(std::span<const sorvandine_rules::CustomRow>{});
        app = make_shown_app();
        catcher.opened.clear();
    }
    void cleanup() { app.reset(); }

    void explain_with_start_settings() {
        QVERIFY(open_explainer());
        QCOMPARE(explain(QString::fromUtf8("дякую)))")), QString::fromUtf8("дякую[хочу тебе]"));
        QCOMPARE(explain("no smileys (here"), QString("no smileys (here"));
        QCOMPARE(app->sorvandine_main_screen_original_text_textinput->text(),
                 QString("no smileys (here"));
    }

    void convert_shows_held_fill_until_release() {
        QVERIFY(open_explainer());
        FlatButton* convert = app->sorvandine_main_screen_convert_button;
        const QPoint centre = centre_in_window(*app, convert);
        QWidget* pressed = press_at(*app, centre);
        QVERIFY(same_colour(convert->fill(), night(1)));
        release_at(*app, centre, pressed);
        QVERIFY(same_colour(convert->fill(), night(0.8)));
    }

    void switches_keep_every_text() {
        app->varnolite_main_screen_base_text_textinput->set_text("ghbdsn");
        app->varnolite_main_screen_converted_text_textinput->set_text("edited");
        QVERIFY(open_explainer());
        type_text(app->sorvandine_main_screen_original_text_textinput, "ok))");
        click(*app, app->sorvandine_main_screen_convert_button);
        click(*app, app->sorvandine_main_screen_go_to_varnolite_label[1]);
        QCOMPARE(app->root->items(),
                 (std::vector<QWidget*>{app->main_bg_image, app->varnolite_main_screen}));
        QCOMPARE(app->varnolite_main_screen_base_text_textinput->text(), QString("ghbdsn"));
        QCOMPARE(app->varnolite_main_screen_converted_text_textinput->text(), QString("edited"));
        QVERIFY(open_explainer());
        QCOMPARE(app->sorvandine_main_screen_original_text_textinput->text(), QString("ok))"));
        QCOMPARE(app->sorvandine_main_screen_translated_text_textinput->text(),
                 QString::fromUtf8("ok[люблю тебе]"));
    }

    void root_holds_background_then_screen_after_any_switches() {
        QRandomGenerator random(20261215);
        for (int step = 0; step < 60; ++step) {
            const auto& items = app->root->items();
            QCOMPARE(items.size(), std::size_t{2});
            QWidget* screen = items[1];
            if (screen == app->varnolite_main_screen) {
                QCOMPARE(items[0], static_cast<QWidget*>(app->main_bg_image));
                click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
            } else if (screen == app->sorvandine_main_screen) {
                QCOMPARE(items[0], static_cast<QWidget*>(app->main_bg_dark_image));
                click(*app, random.bounded(2) == 0
                                ? app->sorvandine_main_screen_go_to_varnolite_button
                                : static_cast<QWidget*>(
                                      app->sorvandine_main_screen_change_settings_image));
            } else {
                QCOMPARE(screen, static_cast<QWidget*>(app->sorvandine_settings_screen));
                QCOMPARE(items[0], static_cast<QWidget*>(app->main_bg_dark_image));
                if (random.bounded(3) == 0) {
                    click(*app, app->sorvandine_settings_screen_save_button);
                } else {
                    click(*app, random.bounded(2) == 0
                                    ? app->sorvandine_settings_screen_custom_rule_button
                                    : app->sorvandine_settings_screen_default_rule_button);
                }
            }
            for (QWidget* shown : app->root->items()) {
                QVERIFY(shown->isVisible());
            }
            for (QWidget* other : {static_cast<QWidget*>(app->varnolite_main_screen),
                                   static_cast<QWidget*>(app->sorvandine_main_screen),
                                   static_cast<QWidget*>(app->sorvandine_settings_screen),
                                   static_cast<QWidget*>(app->main_bg_image),
                                   static_cast<QWidget*>(app->main_bg_dark_image)}) {
                QCOMPARE(other->isVisible(), app->root->contains(other));
            }
        }
    }

    void choosing_a_language_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("twelve");
        QTest::newRow("rus") << "sorvandine_settings_screen_rus_lang_button"
                             << "LANG: RUS"
                             << "rus" << QString::fromUtf8("[ваау, браво босс ! браво !]");
        QTest::newRow("eng") << "sorvandine_settings_screen_eng_lang_button"
                             << "LANG: ENG"
                             << "eng" << QString("[wow, bravo boss! bravo!]");
        QTest::newRow("ua") << "sorvandine_settings_screen_ua_lang_button"
                            << "LANG: UA"
                            << "ua" << QString::fromUtf8("[ваау, браво бос! браво!]");
    }

    void choosing_a_language() {
        QFETCH(QString, option);
        QFETCH(QString, caption);
        QFETCH(QString, code);
        QFETCH(QString, twelve);
        QVERIFY(open_settings());
        // Pick another language first, so every row also checks the switch away from it.
        click(*app, app->sorvandine_settings_screen_eng_lang_button);
        auto* chosen = find<FlatButton>(*app, option);
        click(*app, chosen);
        for (FlatButton* button : {app->sorvandine_settings_screen_ua_lang_button,
                                   app->sorvandine_settings_screen_rus_lang_button,
                                   app->sorvandine_settings_screen_eng_lang_button}) {
            QVERIFY(same_colour(button->fill(), button == chosen ? night(0.8) : umber(0)));
        }
        QCOMPARE(app->sorvandine_main_screen_lang_label->text(), caption);
        QCOMPARE(QString::fromStdString(app->sorvandine_current_lang), code);
        click(*app, app->sorvandine_settings_screen_save_button);
        QCOMPARE(app->sorvandine_main_screen_lang_label->text(), caption);
        QCOMPARE(explain(smiles12), twelve);
    }

    void custom_rules_end_to_end() {
        QVERIFY(open_settings());
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        QVERIFY(
            same_colour(app->sorvandine_settings_screen_custom_rule_button->fill(), night(0.8)));
        QVERIFY(same_colour(app->sorvandine_settings_screen_default_rule_button->fill(), umber(0)));
        QCOMPARE(app->sorvandine_main_screen_rule_label->text(), QString("RULE: CUSTOM"));
        QCOMPARE(app->sorvandine_current_rule, std::string("custom"));
        type_rule(0, "a", "b");
        type_rule(1, "b", "c");
        click(*app, app->sorvandine_settings_screen_save_button);
        QCOMPARE(app->root->items().back(), static_cast<QWidget*>(app->sorvandine_main_screen));
        QCOMPARE(explain("abc"), QString("ccc"));
    }

    void custom_twice_adds_the_fields_once() {
        QVERIFY(open_settings());
        const auto before = app->sorvandine_settings_screen->items().size();
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        const auto& items = app->sorvandine_settings_screen->items();
        QCOMPARE(items.size(), before + 10);
        QStringList added;
        for (auto it = items.end() - 10; it != items.end(); ++it) {
            added << (*it)->objectName();
            QVERIFY((*it)->isVisible());
        }
        QCOMPARE(added,
                 QStringList(
                     {"sorvandine_settings_screen_rule_a", "sorvandine_settings_screen_rule_a_a",
                      "sorvandine_settings_screen_rule_b", "sorvandine_settings_screen_rule_b_a",
                      "sorvandine_settings_screen_rule_c", "sorvandine_settings_screen_rule_c_a",
                      "sorvandine_settings_screen_rule_d", "sorvandine_settings_screen_rule_d_a",
                      "sorvandine_settings_screen_rule_e", "sorvandine_settings_screen_rule_e_a"}));
        // The rows overlap no other widget of the screen.
        for (auto it = items.begin(); it != items.end() - 10; ++it) {
            for (auto field = items.end() - 10; field != items.end(); ++field) {
                const QRect other = qobject_cast<Caption*>(*it) != nullptr
                                        ? qobject_cast<Caption*>(*it)->box_rect()
                                        : (*it)->geometry();
                QVERIFY2(!other.intersects((*field)->geometry()),
                         qPrintable((*it)->objectName() + " / " + (*field)->objectName()));
            }
        }
    }

    void official_hides_rows_keeps_texts_and_table() {
        QVERIFY(open_settings());
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        type_rule(0, "a", "b");
        click(*app, app->sorvandine_settings_screen_default_rule_button);
        QCOMPARE(app->sorvandine_main_screen_rule_label->text(), QString("RULE: OFFICIAL 2025"));
        QCOMPARE(app->sorvandine_current_rule, std::string("default"));
        for (const auto& row : app->sorvandine_settings_screen_rule_rows) {
            QVERIFY(!app->sorvandine_settings_screen->contains(row.from));
            QVERIFY(!row.from->isVisible() && !row.to->isVisible());
        }
        // Saving with the rows hidden still builds the table from them.
        click(*app, app->sorvandine_settings_screen_save_button);
        QCOMPARE(rule_texts(sorvandine_rules::custom()), QStringList({"a -> b", " -> "}));
        QCOMPARE(explain("a)"), QString::fromUtf8("a[посмішка]")); // still the built-in table

        // CUSTOM again shows the same texts, and the saved table applies at once.
        QVERIFY(open_settings());
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        QCOMPARE(app->sorvandine_settings_screen_rule_rows[0].from->text(), QString("a"));
        QCOMPARE(app->sorvandine_settings_screen_rule_rows[0].to->text(), QString("b"));
        QCOMPARE(app->sorvandine_main_screen_rule_label->text(), QString("RULE: CUSTOM"));
        click(*app, app->sorvandine_settings_screen_save_button);
        QCOMPARE(explain("a)"), QString("b)"));
    }

    void save_builds_the_table_from_all_rows_data() {
        QTest::addColumn<QStringList>("rows"); // from, to, from, to, ...
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("all blank") << QStringList(10, QString()) << "x)"
                                   << "x)";
        QTest::newRow("duplicate from-texts")
            << QStringList({"hi", "yo", "hi", "hey", "", "", "", "", "", ""}) << "hi hi"
            << "hey hey";
        QTest::newRow("empty pattern in a later row")
            << QStringList({"", "", "x", "-", "", "", "", "", "", "X"}) << "axb"
            << "XaX-XbX";
        QTest::newRow("cyrillic and emoji")
            << QStringList({")", QString::fromUtf8("😊"), "", "", "", "", "", "",
                            QString::fromUtf8("дякую"), "thanks"})
            << QString::fromUtf8("дякую))") << QString::fromUtf8("thanks😊😊");
    }

    void save_builds_the_table_from_all_rows() {
        QFETCH(QStringList, rows);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QVERIFY(open_settings());
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        for (int row = 0; row < 5; ++row) {
            type_rule(row, rows[2 * row], rows[2 * row + 1]);
        }
        QWidget* save = app->sorvandine_settings_screen_save_button;
        QWidget* pressed = press_at(*app, centre_in_window(*app, save));
        QVERIFY(same_colour(app->sorvandine_settings_screen_save_button->fill(), night(1)));
        release_at(*app, centre_in_window(*app, save), pressed);
        QVERIFY(same_colour(app->sorvandine_settings_screen_save_button->fill(), night(0.8)));
        QCOMPARE(app->root->items().back(), static_cast<QWidget*>(app->sorvandine_main_screen));
        QCOMPARE(explain(input), output);
    }

    void runaway_rules_are_refused_with_a_message() {
        QVERIFY(open_settings());
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        const QString many_x(64, QLatin1Char('x'));
        // Row e gives the empty pattern of row a its replacement; the table reads
        // "" -> 64 x (2,000 letters become 2,001 runs of 64 x), "x" -> 64 x (runs of 4,096),
        // "xx" -> 64 x (runs of 131,072: over 262 million characters in all).
        type_rule(1, "x", many_x);
        type_rule(2, "xx", many_x);
        type_rule(4, "", many_x);
        click(*app, app->sorvandine_settings_screen_save_button);
        const QString source(2000, QLatin1Char('a'));
        QCOMPARE(explain(source), QString::fromLatin1(too_long_message));
        QCOMPARE(app->sorvandine_main_screen_original_text_textinput->text(), source);
        QVERIFY(same_colour(app->sorvandine_main_screen_convert_button->fill(), night(0.8)));
        // The window goes on working, and a text within the limit is explained.
        QCOMPARE(explain(""), QString(64 * 64 * 32, QLatin1Char('x')));
    }

    void credits_open_their_addresses_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("address");
        QTest::newRow("graphics") << "sorvandine_settings_screen_credits_designer_label"
                                  << QString::fromLatin1(links::pelunka);
        QTest::newRow("design") << "sorvandine_settings_screen_credits_uix_designer_label"
                                << QString::fromLatin1(links::dravosk);
        QTest::newRow("developer") << "sorvandine_settings_screen_credits_developer_label"
                                   << QString::fromLatin1(links::kestravel);
    }

    void credits_open_their_addresses() {
        QFETCH(QString, caption);
        QFETCH(QString, address);
        QVERIFY(open_settings());
        // Click the caption's text where it is drawn, as a user would.
        QWidget* hit = click(*app, find<Caption>(*app, caption));
        QVERIFY(qobject_cast<FlatButton*>(hit) != nullptr);
        QCOMPARE(qobject_cast<FlatButton*>(hit)->fill().alphaF(), 0.0);
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl(address)}));
        QVERIFY(QUrl(address).isValid() && QUrl(address).scheme() == "https");
        QCOMPARE(app->root->items().back(), static_cast<QWidget*>(app->sorvandine_settings_screen));
    }

    void no_browser_is_reported_nowhere() {
        QDesktopServices::unsetUrlHandler("https");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent"); // no browser to be found
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
        app->go_to_kestravel_link(app->sorvandine_settings_screen_go_to_kestravel_link_button);
        qInstallMessageHandler(previous);
        qputenv("PATH", path);
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QCOMPARE(messages, QStringList());
        QCOMPARE(app->root->items().back(), static_cast<QWidget*>(app->varnolite_main_screen));
    }

private:
    // Each says whether the screen it opens is on top now, for the test to check.
    bool open_explainer() {
        if (app->root->items().back() == app->varnolite_main_screen) {
            click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        }
        return app->root->items().back() == app->sorvandine_main_screen;
    }

    bool open_settings() {
        // The wheel lies on top of its hotspot and lets the click through.
        return open_explainer() &&
               click(*app, app->sorvandine_main_screen_change_settings_image) ==
                   app->sorvandine_main_screen_change_settings_button &&
               app->root->items().back() == app->sorvandine_settings_screen;
    }

    QString explain(const QString& text) {
        TextField* source = app->sorvandine_main_screen_original_text_textinput;
        source->clear();
        type_text(source, text);
        click(*app, app->sorvandine_main_screen_convert_button);
        return app->sorvandine_main_screen_translated_text_textinput->text();
    }

    void type_rule(int row, const QString& from, const QString& to) {
        auto& fields = app->sorvandine_settings_screen_rule_rows[static_cast<std::size_t>(row)];
        fields.from->clear();
        fields.to->clear();
        type_text(fields.from, from);
        type_text(fields.to, to);
    }

    UrlCatcher catcher;
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(Sorvandine)
#include "tst_sorvandine.moc"
