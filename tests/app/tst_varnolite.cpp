// The layout converter driven through real pointer and keyboard input.

#include "app/panels.h"
#include "tests/app/app_test_support.h"

using namespace nimbra;
using namespace nimbra::testing;

class Varnolite : public QObject {
    Q_OBJECT

private slots:
    void init() { app = make_shown_app(); }
    void cleanup() { app.reset(); }

    void convert_repairs_english_layout_typing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("repaired");
        QTest::newRow("word") << "ghbdsn" << QString::fromUtf8("привіт");
        QTest::newRow("punctuation and capital")
            << "Ghbdsn? cdsn!" << QString::fromUtf8("Привіт, світ!");
        QTest::newRow("two lines") << "ljhjuf\n123" << QString::fromUtf8("дорога\n123");
        QTest::newRow("empty") << ""
                               << "";
    }

    void convert_repairs_english_layout_typing() {
        QFETCH(QString, typed);
        QFETCH(QString, repaired);
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        source->setFocus();
        type_text(source, typed);
        app->varnolite_main_screen_converted_text_textinput->set_text("stale");
        click(*app, app->varnolite_main_screen_convert_button);
        QCOMPARE(app->varnolite_main_screen_converted_text_textinput->text(), repaired);
        QCOMPARE(source->text(), typed);
    }

    void convert_shows_held_fill_until_release() {
        FlatButton* convert = app->varnolite_main_screen_convert_button;
        const QPoint centre = centre_in_window(*app, convert);
        QWidget* pressed = press_at(*app, centre);
        QCOMPARE(pressed, static_cast<QWidget*>(convert));
        QVERIFY(same_colour(convert->fill(), sand(1)));
        release_at(*app, centre, pressed);
        QVERIFY(same_colour(convert->fill(), sand(0.8)));
    }

    void convert_released_elsewhere_returns_to_rest_without_converting() {
        FlatButton* convert = app->varnolite_main_screen_convert_button;
        type_text(app->varnolite_main_screen_base_text_textinput, "ghbdsn");
        QWidget* pressed = press_at(*app, centre_in_window(*app, convert));
        release_at(*app, QPoint(400, 580), pressed);
        QVERIFY(same_colour(convert->fill(), sand(0.8)));
        QVERIFY(app->varnolite_main_screen_converted_text_textinput->text().isEmpty());
    }

    void swap_direction_through_the_captions() {
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        TextField* result = app->varnolite_main_screen_converted_text_textinput;
        source->set_text("abc");
        result->set_text("xyz");

        // A click on the "ENG" caption reaches the hotspot beneath it.
        QWidget* hit = click(*app, app->varnolite_main_screen_eng_label);
        QCOMPARE(hit, static_cast<QWidget*>(app->varnolite_main_screen_replace_button));
        QCOMPARE(app->varnolite_mode, 1);
        QCOMPARE(app->varnolite_replace_languages_counter, 1);
        QVERIFY(source->text().isEmpty() && result->text().isEmpty());
        QCOMPARE(source->hint(), QString("UKRAINIAN..."));
        QCOMPARE(result->hint(), QString("ENGLISH..."));
        QCOMPARE(app->varnolite_main_screen->box_of(app->varnolite_main_screen_eng_label),
                 std::optional(Box{0.01, 0.01, 0.1, 0.1}));
        QCOMPARE(app->varnolite_main_screen->box_of(app->varnolite_main_screen_ua_label),
                 std::optional(Box{0.0, 0.1, 0.1, 0.1}));
        // "UA" now sits above the arrow, "ENG" below it.
        const int arrow_y = app->varnolite_lang_arrow_image->geometry().center().y();
        QVERIFY(app->varnolite_main_screen_ua_label->box_rect().center().y() < arrow_y);
        QVERIFY(app->varnolite_main_screen_eng_label->box_rect().center().y() > arrow_y);

        type_text(source, QString::fromUtf8("Руддщ цщкдв, бю№1"));
        click(*app, app->varnolite_main_screen_convert_button);
        QCOMPARE(result->text(), QString("Hello world? ,.#1"));

        // A click on the arrow reaches the hotspot too; the start-up hints do not come back.
        click(*app, app->varnolite_lang_arrow_image);
        QCOMPARE(app->varnolite_mode, 0);
        QCOMPARE(app->varnolite_replace_languages_counter, 2);
        QVERIFY(result->text().isEmpty());
        QCOMPARE(source->hint(), QString("ENGLISH..."));
        QCOMPARE(result->hint(), QString("UKRAINIAN..."));
        QCOMPARE(app->varnolite_main_screen->box_of(app->varnolite_main_screen_eng_label),
                 std::optional(Box{0.01, 0.1, 0.1, 0.1}));

        click(*app, app->varnolite_main_screen_ua_label);
        QCOMPARE(app->varnolite_mode, 1);
        QCOMPARE(app->varnolite_replace_languages_counter, 3);
    }

    void hotspots_stay_invisible_when_pressed() {
        for (FlatButton* hotspot : {app->varnolite_main_screen_replace_button,
                                    app->varnolite_main_screen_go_to_sorvandine_button}) {
            const QPoint centre = centre_in_window(*app, hotspot);
            QWidget* pressed = press_at(*app, centre);
            QCOMPARE(pressed, static_cast<QWidget*>(hotspot));
            QCOMPARE(hotspot->fill().alphaF(), 0.0);
            release_at(*app, centre, pressed);
            QCOMPARE(hotspot->fill().alphaF(), 0.0);
        }
    }

    void result_is_editable_and_overwritten() {
        TextField* result = app->varnolite_main_screen_converted_text_textinput;
        QVERIFY(!result->isReadOnly());
        type_text(result, "my own");
        type_text(app->varnolite_main_screen_base_text_textinput, "z");
        click(*app, app->varnolite_main_screen_convert_button);
        QCOMPARE(result->text(), QString::fromUtf8("я"));
    }

    void go_to_column_leads_to_the_explainer() {
        QWidget* hit = click(*app, app->varnolite_main_screen_go_to_sorvandine_label[3]);
        QCOMPARE(hit, static_cast<QWidget*>(app->varnolite_main_screen_go_to_sorvandine_button));
        QCOMPARE(app->root->items(),
                 (std::vector<QWidget*>{app->main_bg_dark_image, app->sorvandine_main_screen}));
    }

    void f1_opens_nothing() {
        app->varnolite_main_screen_base_text_textinput->setFocus();
        const auto before = QApplication::topLevelWidgets().size();
        QTest::keyClick(app->varnolite_main_screen_base_text_textinput, Qt::Key_F1);
        QTest::keyClick(app->window(), Qt::Key_F1);
        QCOMPARE(QApplication::topLevelWidgets().size(), before);
        QVERIFY(app->varnolite_main_screen_base_text_textinput->text().isEmpty());
    }

private:
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(Varnolite)
#include "tst_varnolite.moc"
