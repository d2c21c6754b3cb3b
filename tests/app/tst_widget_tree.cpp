// The widget tree right after start: every widget's box, order, text, font and look.

#include "app/panels.h"
#include "tests/app/app_test_support.h"

#include <QImage>
#include <QPainter>
#include <QResource>
#include <QSignalSpy>

using namespace nimbra;
using namespace nimbra::testing;

namespace {

struct BoxRow {
    const char* name;
    Box box;
};

// Every widget that sits in a screen, with its box (x, y, w, h from the lower left).
const BoxRow all_boxes[] = {
    {"varnolite_main_screen_base_text_textinput", {0.4, 0.52, 0.58, 0.33}},
    {"varnolite_main_screen_converted_text_textinput", {0.4, 0.1, 0.58, 0.33}},
    {"varnolite_main_screen_convert_button", {0.78, 0.44, 0.2, 0.07}},
    {"varnolite_main_screen_replace_button", {0.01, 0.01, 0.12, 0.2}},
    {"varnolite_main_screen_eng_label", {0.01, 0.1, 0.1, 0.1}},
    {"varnolite_main_screen_ua_label", {0.0, 0.01, 0.1, 0.1}},
    {"varnolite_main_screen_title_label", {0.58, 0.88, 0.5, 0.08}},
    {"varnolite_main_screen_go_to_sorvandine_label_part_a", {0.0, 0.85, 0.1, 0.08}},
    {"varnolite_main_screen_go_to_sorvandine_label_part_b", {0.05, 0.79, 0.1, 0.1}},
    {"varnolite_main_screen_go_to_sorvandine_label_part_c", {0.01, 0.73, 0.1, 0.1}},
    {"varnolite_main_screen_go_to_sorvandine_label_part_d", {0.02, 0.67, 0.1, 0.1}},
    {"varnolite_main_screen_go_to_sorvandine_label_part_e", {0.01, 0.61, 0.1, 0.1}},
    {"varnolite_main_screen_go_to_sorvandine_button", {0.01, 0.65, 0.15, 0.34}},
    {"varnolite_lang_arrow_image", {0.025, 0.09, 0.07, 0.03}},

    {"sorvandine_main_screen_rule_label", {0.7, 0.01, 0.3, 0.08}},
    {"sorvandine_main_screen_lang_label", {0.58, 0.01, 0.1, 0.08}},
    {"sorvandine_main_screen_change_settings_button", {0.01, 0.02, 0.07, 0.07}},
    {"sorvandine_main_screen_original_text_textinput", {0.4, 0.52, 0.58, 0.33}},
    {"sorvandine_main_screen_translated_text_textinput", {0.4, 0.1, 0.58, 0.33}},
    {"sorvandine_main_screen_convert_button", {0.78, 0.44, 0.2, 0.07}},
    {"sorvandine_main_screen_go_to_varnolite_label_part_a", {0.0, 0.85, 0.1, 0.08}},
    {"sorvandine_main_screen_go_to_varnolite_label_part_b", {0.05, 0.79, 0.1, 0.1}},
    {"sorvandine_main_screen_go_to_varnolite_label_part_c", {0.01, 0.73, 0.1, 0.1}},
    {"sorvandine_main_screen_go_to_varnolite_label_part_d", {0.02, 0.67, 0.1, 0.1}},
    {"sorvandine_main_screen_go_to_varnolite_label_part_e", {0.01, 0.61, 0.1, 0.1}},
    {"sorvandine_main_screen_title_label", {0.57, 0.88, 0.5, 0.08}},
    {"sorvandine_main_screen_change_settings_image", {0.01, 0.02, 0.07, 0.07}},
    {"sorvandine_main_screen_go_to_varnolite_button", {0.01, 0.65, 0.15, 0.34}},

    {"sorvandine_settings_screen_settings_label", {0.05, 0.88, 0.2, 0.08}},
    {"sorvandine_settings_screen_expl_lang_label", {0.03, 0.81, 0.3, 0.07}},
    {"sorvandine_settings_screen_ua_lang_button", {0.52, 0.81, 0.15, 0.07}},
    {"sorvandine_settings_screen_rus_lang_button", {0.67, 0.81, 0.15, 0.07}},
    {"sorvandine_settings_screen_eng_lang_button", {0.82, 0.81, 0.15, 0.07}},
    {"sorvandine_settings_screen_rule_label", {0.025, 0.71, 0.25, 0.07}},
    {"sorvandine_settings_screen_default_rule_button", {0.57, 0.71, 0.2, 0.07}},
    {"sorvandine_settings_screen_custom_rule_button", {0.77, 0.71, 0.2, 0.07}},
    {"sorvandine_settings_screen_save_button", {0.67, 0.02, 0.3, 0.07}},
    {"sorvandine_settings_screen_credits_designer_label", {0.015, 0.075, 0.2, 0.08}},
    {"sorvandine_settings_screen_credits_uix_designer_label", {0.015, 0.04, 0.27, 0.08}},
    {"sorvandine_settings_screen_credits_developer_label", {0.015, 0.005, 0.3, 0.08}},
    {"sorvandine_settings_screen_go_to_pelunka_link_button", {0.0, 0.1, 0.23, 0.04}},
    {"sorvandine_settings_screen_go_to_dravosk_link_button", {0.0, 0.06, 0.3, 0.04}},
    {"sorvandine_settings_screen_go_to_kestravel_link_button", {0.0, 0.02, 0.33, 0.04}},
    {"sorvandine_settings_screen_rule_a", {0.03, 0.61, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_a_a", {0.51, 0.61, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_b", {0.03, 0.52, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_b_a", {0.51, 0.52, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_c", {0.03, 0.43, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_c_a", {0.51, 0.43, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_d", {0.03, 0.34, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_d_a", {0.51, 0.34, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_e", {0.03, 0.25, 0.46, 0.075}},
    {"sorvandine_settings_screen_rule_e_a", {0.51, 0.25, 0.46, 0.075}},
};

QStringList item_names(const FreeContainer* container) {
    QStringList names;
    for (const QWidget* item : container->items()) {
        names << item->objectName();
    }
    return names;
}

// A parent whose children take their family from `family`.
std::unique_ptr<QWidget> parent_with_family(const char* family) {
    auto parent = std::make_unique<QWidget>();
    parent->setFont(QFont(QString::fromLatin1(family)));
    return parent;
}

// The geometry of a caption of `text` at 30 px made in `parent` and placed in `box` at once.
QRect placed_at_once(const QString& text, QWidget* parent, const QRect& box) {
    Caption caption(text, 30, white(), parent);
    caption.set_box_rect(box);
    return caption.geometry();
}

} // namespace

class WidgetTree : public QObject {
    Q_OBJECT

private slots:
    void init() { app = make_shown_app(); }
    void cleanup() { app.reset(); }

    void window_is_fixed_and_uncaptioned() {
        QWidget* window = app->window();
        QCOMPARE(window->size(), QSize(800, 600));
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        QCOMPARE(window->maximumSize(), QSize(800, 600));
        QVERIFY(window->windowTitle().isEmpty());
        QVERIFY(!QCoreApplication::applicationName().isEmpty());
        QCOMPARE(app->root->geometry(), QRect(0, 0, 800, 600));
    }

    void start_state() {
        QCOMPARE(app->varnolite_mode, 0);
        QCOMPARE(app->varnolite_replace_languages_counter, 0);
        QCOMPARE(app->sorvandine_current_lang, std::string("ua"));
        QCOMPARE(app->sorvandine_current_rule, std::string("default"));
        QCOMPARE(item_names(app->root), QStringList({"main_bg_image", "varnolite_main_screen"}));
        QVERIFY(!app->sorvandine_main_screen->isVisible());
        QVERIFY(!app->sorvandine_settings_screen->isVisible());
    }

    void every_widget_sits_in_its_box_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        for (const BoxRow& row : all_boxes) {
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.box.x << row.box.y
                                    << row.box.w << row.box.h;
        }
    }

    void every_widget_sits_in_its_box() {
        QFETCH(QString, name);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, w);
        QFETCH(double, h);
        const Box box{x, y, w, h};
        auto* widget = find<QWidget>(*app, name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        const auto* screen = qobject_cast<const FreeContainer*>(widget->parentWidget());
        QVERIFY(screen != nullptr);
        QCOMPARE(screen->box_of(widget), std::optional(box));
        // Placed where its box says, on screens off the screen too; the pixels box_to_rect gives
        // are checked against hand-worked ones in boxes_in_pixels.
        QCOMPARE(screen->size(), QSize(800, 600));
        const QRect expected = box_to_rect(box, screen->size());
        if (auto* caption = qobject_cast<Caption*>(widget)) {
            // Captions may grow past their box to fit their text, evenly on both sides.
            QCOMPARE(caption->box_rect(), expected);
            QVERIFY(caption->geometry().contains(expected));
            QVERIFY(std::abs(caption->geometry().center().x() - expected.center().x()) <= 1);
            QVERIFY(std::abs(caption->geometry().center().y() - expected.center().y()) <= 1);
        } else {
            QCOMPARE(widget->geometry(), expected);
        }
    }

    void boxes_in_pixels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        // Worked by hand from the lower-left boxes, so a flipped axis cannot hide.
        const auto row = [](const char* name, QRect rect) {
            QTest::newRow(name) << QString::fromLatin1(name) << rect;
        };
        row("varnolite_main_screen_base_text_textinput", QRect(320, 90, 464, 198));
        row("varnolite_main_screen_converted_text_textinput", QRect(320, 342, 464, 198));
        row("varnolite_main_screen_convert_button", QRect(624, 294, 160, 42));
        row("varnolite_main_screen_go_to_sorvandine_button", QRect(8, 6, 120, 204));
        // The title reaches past the right edge of the window.
        row("varnolite_main_screen_title_label", QRect(464, 24, 400, 48));
        // Screens that are not shown place their widgets all the same.
        row("sorvandine_main_screen_lang_label", QRect(464, 546, 80, 48));
        row("sorvandine_main_screen_change_settings_image", QRect(8, 546, 56, 42));
        row("sorvandine_settings_screen_go_to_pelunka_link_button", QRect(0, 516, 184, 24));
        row("sorvandine_settings_screen_rule_e_a", QRect(408, 405, 368, 45));
    }

    void boxes_in_pixels() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        auto* widget = find<QWidget>(*app, name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        // A caption's box, not its geometry, which may grow to fit the text.
        const auto* caption = qobject_cast<const Caption*>(widget);
        QCOMPARE(caption != nullptr ? caption->box_rect() : widget->geometry(), rect);
    }

    void order_of_addition() {
        QCOMPARE(item_names(app->varnolite_main_screen),
                 QStringList({
                     "varnolite_main_screen_base_text_textinput",
                     "varnolite_main_screen_converted_text_textinput",
                     "varnolite_main_screen_convert_button",
                     "varnolite_main_screen_replace_button",
                     "varnolite_main_screen_eng_label",
                     "varnolite_main_screen_ua_label",
                     "varnolite_main_screen_title_label",
                     "varnolite_main_screen_go_to_sorvandine_label_part_a",
                     "varnolite_main_screen_go_to_sorvandine_label_part_b",
                     "varnolite_main_screen_go_to_sorvandine_label_part_c",
                     "varnolite_main_screen_go_to_sorvandine_label_part_d",
                     "varnolite_main_screen_go_to_sorvandine_label_part_e",
                     "varnolite_main_screen_go_to_sorvandine_button",
                     "varnolite_lang_arrow_image",
                 }));
        QCOMPARE(item_names(app->sorvandine_main_screen),
                 QStringList({
                     "sorvandine_main_screen_rule_label",
                     "sorvandine_main_screen_lang_label",
                     "sorvandine_main_screen_change_settings_button",
                     "sorvandine_main_screen_original_text_textinput",
                     "sorvandine_main_screen_translated_text_textinput",
                     "sorvandine_main_screen_convert_button",
                     "sorvandine_main_screen_go_to_varnolite_label_part_a",
                     "sorvandine_main_screen_go_to_varnolite_label_part_b",
                     "sorvandine_main_screen_go_to_varnolite_label_part_c",
                     "sorvandine_main_screen_go_to_varnolite_label_part_d",
                     "sorvandine_main_screen_go_to_varnolite_label_part_e",
                     "sorvandine_main_screen_title_label",
                     "sorvandine_main_screen_change_settings_image",
                     "sorvandine_main_screen_go_to_varnolite_button",
                 }));
        QCOMPARE(item_names(app->sorvandine_settings_screen),
                 QStringList({
                     "sorvandine_settings_screen_settings_label",
                     "sorvandine_settings_screen_expl_lang_label",
                     "sorvandine_settings_screen_ua_lang_button",
                     "sorvandine_settings_screen_rus_lang_button",
                     "sorvandine_settings_screen_eng_lang_button",
                     "sorvandine_settings_screen_rule_label",
                     "sorvandine_settings_screen_default_rule_button",
                     "sorvandine_settings_screen_custom_rule_button",
                     "sorvandine_settings_screen_credits_designer_label",
                     "sorvandine_settings_screen_credits_developer_label",
                     "sorvandine_settings_screen_save_button",
                     "sorvandine_settings_screen_credits_uix_designer_label",
                     "sorvandine_settings_screen_go_to_dravosk_link_button",
                     "sorvandine_settings_screen_go_to_kestravel_link_button",
                     "sorvandine_settings_screen_go_to_pelunka_link_button",
                 }));
    }

    void captions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("white_text");
        const auto row = [](const char* name, const char* text, int size, bool white_text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << size
                                << white_text;
        };
        row("varnolite_main_screen_eng_label", "ENG", 30, false);
        row("varnolite_main_screen_ua_label", "UA", 30, false);
        row("varnolite_main_screen_title_label", "VARNOLITE", 40, false);
        row("varnolite_main_screen_go_to_sorvandine_label_part_a", "GO", 30, false);
        row("varnolite_main_screen_go_to_sorvandine_label_part_b", "TO", 30, false);
        row("varnolite_main_screen_go_to_sorvandine_label_part_c", "SOR", 30, false);
        row("varnolite_main_screen_go_to_sorvandine_label_part_d", "VAND", 30, false);
        row("varnolite_main_screen_go_to_sorvandine_label_part_e", "INE", 30, false);
        row("sorvandine_main_screen_rule_label", "RULE: OFFICIAL 2025", 22, true);
        row("sorvandine_main_screen_lang_label", "LANG: UA", 22, true);
        row("sorvandine_main_screen_go_to_varnolite_label_part_c", "VAR", 30, true);
        row("sorvandine_main_screen_go_to_varnolite_label_part_d", "NOL", 30, true);
        row("sorvandine_main_screen_go_to_varnolite_label_part_e", "ITE", 30, true);
        row("sorvandine_main_screen_title_label", "SORVANDINE", 40, true);
        row("sorvandine_settings_screen_settings_label", "SETTINGS", 40, true);
        row("sorvandine_settings_screen_expl_lang_label", "EXPLANATION LANGUAGE", 20, true);
        row("sorvandine_settings_screen_rule_label", "EXPLANATION RULE", 20, true);
        row("sorvandine_settings_screen_credits_designer_label", "GRAPHICS: PELUNKA", 15, true);
        row("sorvandine_settings_screen_credits_uix_designer_label", "GRAPHIC DESIGN: DRAVOSK", 15,
            true);
        row("sorvandine_settings_screen_credits_developer_label", "DEVELOPER: KESTRAVEL", 15, true);
    }

    void captions() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(bool, white_text);
        auto* caption = find<Caption>(*app, name);
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->text(), text);
        QCOMPARE(caption->font().pixelSize(), size);
        QVERIFY(caption->font().bold() && caption->font().italic());
        QVERIFY(caption->font().underline() && caption->font().strikeOut());
        QVERIFY(same_colour(caption->color(), white_text ? white() : black()));
        QVERIFY(caption->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Held while the window was built, each caption measured its text once, after its screen
    // moved into the window: its rectangle is the one a caption measured there at once gets.
    void captions_measured_as_at_once_in_their_place() {
        for (const Caption* caption : app->window()->findChildren<Caption*>()) {
            Caption fresh(caption->text(), caption->font().pixelSize(), caption->color(),
                          caption->parentWidget());
            fresh.set_box_rect(caption->box_rect());
            QCOMPARE(caption->geometry(), fresh.geometry());
        }
    }

    void buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("fill");
        const auto row = [](const char* name, const char* text, const QColor& fill) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << fill;
        };
        row("varnolite_main_screen_convert_button", "CONVERT", sand(0.8));
        row("varnolite_main_screen_replace_button", "", sand(0));
        row("varnolite_main_screen_go_to_sorvandine_button", "", sand(0));
        row("sorvandine_main_screen_convert_button", "CONVERT", night(0.8));
        row("sorvandine_main_screen_change_settings_button", "", sand(0));
        row("sorvandine_main_screen_go_to_varnolite_button", "", sand(0));
        row("sorvandine_settings_screen_ua_lang_button", "UA", night(0.8));
        row("sorvandine_settings_screen_rus_lang_button", "RUS", night(0));
        row("sorvandine_settings_screen_eng_lang_button", "ENG", night(0));
        row("sorvandine_settings_screen_default_rule_button", "OFFICIAL", night(0.8));
        row("sorvandine_settings_screen_custom_rule_button", "CUSTOM", night(0));
        row("sorvandine_settings_screen_save_button", "SAVE & QUIT", night(0.8));
        row("sorvandine_settings_screen_go_to_pelunka_link_button", "", rgba(0, 0, 0, 0));
        row("sorvandine_settings_screen_go_to_dravosk_link_button", "", rgba(0, 0, 0, 0));
        row("sorvandine_settings_screen_go_to_kestravel_link_button", "", rgba(0, 0, 0, 0));
    }

    void buttons() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QColor, fill);
        auto* button = find<FlatButton>(*app, name);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), text);
        QVERIFY2(same_colour(button->fill(), fill),
                 qPrintable(button->fill().name(QColor::HexArgb)));
        QCOMPARE(button->property("fill").value<QColor>(), button->fill());
        if (text.isEmpty()) {
            QVERIFY2(!button->accessibleName().isEmpty(),
                     "hotspots need a name for screen readers");
        } else {
            QCOMPARE(button->font().pixelSize(), 20);
            QVERIFY(button->font().bold() && button->font().italic());
            QVERIFY(button->font().underline() && button->font().strikeOut());
        }
    }

    void palette_is_exact() {
        QColor night_colour = night(1);
        QVERIFY(std::abs(night_colour.greenF() - 0.09777777777777778) < 1e-4);
        QVERIFY(std::abs(night_colour.greenF() * 255 - 25) > 0.05); // not a whole 255th
        QCOMPARE(sand(1).toRgb(), QColor(212, 194, 168));
        QCOMPARE(umber(1).toRgb(), QColor(115, 100, 77));
    }

    void text_fields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("dark");
        const auto row = [](const char* name, const char* hint, bool dark) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(hint) << dark;
        };
        row("varnolite_main_screen_base_text_textinput", "english...", false);
        row("varnolite_main_screen_converted_text_textinput", "ukrainian...", false);
        row("sorvandine_main_screen_original_text_textinput", "basic text...", true);
        row("sorvandine_main_screen_translated_text_textinput", "explained text...", true);
    }

    void text_fields() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(bool, dark);
        auto* field = find<TextField>(*app, name);
        QVERIFY(field != nullptr);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->hint(), hint);
        QCOMPARE(field->font().family(), field_font_family());
        QVERIFY(field->font().bold());
        QCOMPARE(field->font().pixelSize(), 20);
        QCOMPARE(field->document()->documentMargin(), 15.0);
        QVERIFY(same_colour(field->fill(), dark ? night(0.8) : sand(0.8)));
        const QPalette pal = field->palette();
        QVERIFY(same_colour(pal.color(QPalette::Text), dark ? white() : black()));
        QVERIFY(same_colour(pal.color(QPalette::PlaceholderText), dark ? white(0.3) : black(0.3)));
    }

    void rule_fields_are_single_line_and_off_screen() {
        const FreeContainer* screen = app->sorvandine_settings_screen;
        for (const char* row : {"a", "b", "c", "d", "e"}) {
            for (const auto& [suffix, hint] :
                 {std::pair{"", "from..."}, std::pair{"_a", "to..."}}) {
                const QString name =
                    QStringLiteral("sorvandine_settings_screen_rule_%1%2").arg(row, suffix);
                auto* field = find<LineField>(*app, name);
                QVERIFY2(field != nullptr, qPrintable(name));
                QVERIFY(!screen->contains(field));
                QVERIFY(!field->isVisible());
                QCOMPARE(field->placeholderText(), QString::fromLatin1(hint));
                QCOMPARE(field->textMargins(), QMargins(10, 0, 10, 0));
                QCOMPARE(field->font().pixelSize(), 20);
                QVERIFY(same_colour(field->fill(), night(0.8)));
            }
        }
    }

    void outlines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("light");
        for (const char* name : {"varnolite_main_screen_base_text_textinput",
                                 "varnolite_main_screen_converted_text_textinput",
                                 "varnolite_main_screen_convert_button"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        }
        for (const char* name :
             {"sorvandine_main_screen_original_text_textinput",
              "sorvandine_main_screen_translated_text_textinput",
              "sorvandine_main_screen_convert_button", "sorvandine_settings_screen_ua_lang_button",
              "sorvandine_settings_screen_rus_lang_button",
              "sorvandine_settings_screen_eng_lang_button",
              "sorvandine_settings_screen_default_rule_button",
              "sorvandine_settings_screen_custom_rule_button",
              "sorvandine_settings_screen_save_button", "sorvandine_settings_screen_rule_c_a"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        }
    }

    void outlines() {
        QFETCH(QString, name);
        QFETCH(bool, light);
        auto* widget = find<QWidget>(*app, name);
        // Look at it on its own screen, as a user would.
        if (name.startsWith("sorvandine_main")) {
            app->show_screen(app->sorvandine_main_screen, app->main_bg_dark_image);
        } else if (name.startsWith("sorvandine_settings")) {
            app->show_screen(app->sorvandine_settings_screen, app->main_bg_dark_image);
            app->sorvandine_select_custom_rule(app->sorvandine_settings_screen_custom_rule_button);
        }
        QVERIFY(widget->isVisible());
        const auto outlines = widget->findChildren<Outline*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(outlines.size(), 1);
        const Outline* outline = outlines.front();
        QVERIFY(same_colour(outline->color(), light ? white(0.5) : black(1)));
        QCOMPARE(outline->geometry(), widget->rect());
        QVERIFY(outline->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Drawn above the widget's own content: the last child, so painted last.
        QCOMPARE(widget->children().back(), static_cast<const QObject*>(outline));
    }

    void outline_follows_its_widget() {
        auto* field = app->varnolite_main_screen_base_text_textinput;
        app->varnolite_main_screen->set_box(field, Box{0.1, 0.1, 0.2, 0.2});
        const auto* outline = field->findChild<Outline*>();
        QCOMPARE(field->geometry(), QRect(80, 420, 160, 120));
        QCOMPARE(outline->geometry(), QRect(0, 0, 160, 120));
    }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Picture::Fit>("fit");
        QTest::addColumn<double>("opacity");
        const auto row = [](const char* name, const char* file, Picture::Fit fit, double opacity) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(file) << fit
                                << opacity;
        };
        row("main_bg_image", "img/background.png", Picture::Fit::Stretch, 1.0);
        row("main_bg_dark_image", "img/background_dark.png", Picture::Fit::Stretch, 1.0);
        row("varnolite_lang_arrow_image", "img/arrow.png", Picture::Fit::Stretch, 0.3);
        row("sorvandine_main_screen_change_settings_image", "img/wheel.png",
            Picture::Fit::KeepAspect, 0.7);
    }

    void pictures() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(Picture::Fit, fit);
        QFETCH(double, opacity);
        const auto* picture = find<Picture>(*app, name);
        QVERIFY(picture != nullptr);
        QCOMPARE(picture->path(), resource_path(file));
        QVERIFY2(picture->loaded(), qPrintable(file));
        QCOMPARE(picture->fit(), fit);
        QCOMPARE(picture->opacity(), opacity);
        QVERIFY(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void pictures_are_embedded() {
        QCOMPARE(app->main_bg_image->geometry(), QRect(0, 0, 800, 600));
        QVERIFY(resource_path(u"img/arrow.png").startsWith(QLatin1String(":/")));
    }

    // The pictures read from their embedded Netpbm copies hold the same pixels, in the same
    // format, as the PNG files decoded; the opaque ones lie in the embedded bytes, not in a copy.
    void embedded_pictures_match_their_png_files() {
        for (const char* file : {"img/background.png", "img/background_dark.png", "img/arrow.png",
                                 "img/wheel.png", "img/logo.png"}) {
            const QString path = resource_path(QString::fromLatin1(file));
            const QImage shown = read_picture(path).toImage();
            const QImage decoded = read_png(path).toImage();
            QVERIFY2(!decoded.isNull(), file);
            QCOMPARE(shown.size(), decoded.size());
            const bool opaque = !decoded.hasAlphaChannel();
            QCOMPARE(shown.format(), opaque ? QImage::Format_RGB888 : decoded.format());
            QCOMPARE(shown.convertToFormat(decoded.format()), decoded);
            if (opaque) {
                QString ppm = path;
                ppm.replace(QLatin1String(".png"), QLatin1String(".ppm"));
                const QResource embedded(ppm);
                const auto* bytes = embedded.data();
                QVERIFY(shown.constBits() > bytes && shown.constBits() < bytes + embedded.size());
            }
        }
        QVERIFY(read_picture(QStringLiteral(":/img/none.png")).isNull());
    }

    // While held, a caption moved to another parent and given boxes measures nothing; when the
    // last hold ends it measures once, in its last box and with its last parent's family, and
    // comes out as a caption placed there at once. One deleted while held is left out.
    void held_caption_fits_once_in_its_last_place() {
        const auto first = parent_with_family("DejaVu Sans Mono");
        const auto last = parent_with_family("DejaVu Serif");
        const QRect box(10, 10, 20, 10);
        const QString text = QStringLiteral("WIDE TEXT");
        QVERIFY(placed_at_once(text, last.get(), box) != box);

        auto* caption = new Caption(text, 30, white(), first.get());
        const QRect untouched = caption->geometry();
        {
            const Caption::HeldFits outer;
            auto* dropped = new Caption(QStringLiteral("GONE"), 30, white(), first.get());
            dropped->set_box_rect(box);
            {
                const Caption::HeldFits inner;
                caption->set_box_rect(QRect(0, 0, 5, 5));
                caption->setParent(last.get());
                caption->set_box_rect(box);
            }
            QCOMPARE(caption->geometry(), untouched);
            delete dropped;
        }
        QCOMPARE(caption->geometry(), placed_at_once(text, last.get(), box));
    }

    // A caption measures its text again after a new text or a new family, not only the first
    // time, and comes out as a caption made with them.
    void caption_measures_again_for_a_new_text_or_font() {
        const auto mono = parent_with_family("DejaVu Sans Mono");
        const auto serif = parent_with_family("DejaVu Serif");
        const QRect box(10, 10, 20, 10);
        const QString text = QStringLiteral("MUCH LONGER");
        auto* caption = new Caption(QStringLiteral("A"), 30, white(), mono.get());
        caption->set_box_rect(box);
        caption->set_text(text);
        QCOMPARE(caption->geometry(), placed_at_once(text, mono.get(), box));

        caption->setParent(serif.get());
        caption->set_box_rect(box);
        QVERIFY(placed_at_once(text, serif.get(), box) != placed_at_once(text, mono.get(), box));
        QCOMPARE(caption->geometry(), placed_at_once(text, serif.get(), box));
    }

    // The opaque background, drawn band by band, gives the same pixels as drawn at once: in its
    // own size, stretched and shrunk, and for a repaint of part of it.
    void opaque_picture_drawn_as_at_once_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("part");
        QTest::newRow("own size") << QSize(800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("stretched") << QSize(803, 641) << QRect(0, 0, 803, 641);
        QTest::newRow("shrunk") << QSize(399, 301) << QRect(0, 0, 399, 301);
        QTest::newRow("part") << QSize(800, 600) << QRect(13, 70, 500, 333);
    }

    void opaque_picture_drawn_as_at_once() {
        QFETCH(QSize, size);
        QFETCH(QRect, part);
        Picture picture(resource_path(u"img/background.png"), Picture::Fit::Stretch, 1.0);
        picture.resize(size);
        QVERIFY(!picture.pixmap().hasAlphaChannel());
        QImage banded(size, QImage::Format_RGB32);
        banded.fill(Qt::red);
        picture.render(&banded, part.topLeft(), QRegion(part));

        QImage at_once(size, QImage::Format_RGB32);
        at_once.fill(Qt::red);
        {
            QPainter painter(&at_once);
            painter.setClipRect(part);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(QPoint(0, 0), size), picture.pixmap());
        }
        QCOMPARE(banded, at_once);
    }

    void container_ignores_repeated_add_and_absent_remove() {
        FreeContainer* screen = app->varnolite_main_screen;
        const QStringList before = item_names(screen);
        screen->add_widget(app->varnolite_main_screen_title_label, Box{0, 0, 1, 1});
        screen->remove_widget(app->sorvandine_main_screen_title_label);
        QCOMPARE(item_names(screen), before);
        QCOMPARE(screen->box_of(app->varnolite_main_screen_title_label),
                 std::optional(Box{0.58, 0.88, 0.5, 0.08}));
    }

    // A widget attached hidden is placed but off the screen; put back, it comes on top in the box
    // it was last given. A widget never attached gets no box and is not shown.
    void container_keeps_hidden_widgets_in_their_boxes() {
        FreeContainer container;
        container.resize(200, 100);
        auto* below = new QWidget;
        auto* kept = new QWidget;
        container.add_widget(below, Box{0, 0, 1, 1});
        container.attach_hidden(kept, Box{0, 0.5, 0.5, 0.5});
        container.show();
        QVERIFY(!kept->isVisible() && !container.contains(kept));
        QCOMPARE(kept->parentWidget(), &container);
        QCOMPARE(kept->geometry(), QRect(0, 0, 100, 50));

        container.set_box(kept, Box{0.5, 0, 0.5, 0.5});
        container.resize(400, 200);
        QCOMPARE(kept->geometry(), QRect(200, 100, 200, 100));
        container.put_back(kept);
        QVERIFY(kept->isVisible());
        QCOMPARE(container.items(), (std::vector<QWidget*>{below, kept}));
        QCOMPARE(container.childAt(300, 150), kept);

        QWidget stranger;
        container.put_back(&stranger);
        container.set_box(&stranger, Box{0, 0, 1, 1});
        QCOMPARE(container.box_of(&stranger), std::optional<Box>());
        QCOMPARE(container.items(), (std::vector<QWidget*>{below, kept}));
        QCOMPARE(stranger.parentWidget(), nullptr);
    }

    // A widget deleted or taken by another parent is no longer placed or listed.
    void container_forgets_widgets_that_leave() {
        FreeContainer container;
        container.resize(200, 100);
        auto* gone = new QWidget;
        auto* moved = new QWidget;
        auto* stays = new QWidget;
        container.add_widget(gone, Box{0, 0, 0.5, 0.5});
        container.attach_hidden(moved, Box{0.5, 0, 0.5, 0.5});
        container.add_widget(stays, Box{0, 0.5, 1, 0.5});
        container.show();
        delete gone;
        QWidget elsewhere;
        moved->setParent(&elsewhere);
        container.resize(400, 200); // places what is still attached
        QCOMPARE(container.items(), std::vector<QWidget*>{stays});
        QCOMPARE(container.box_of(moved), std::optional<Box>());
        QCOMPARE(stays->geometry(), QRect(0, 0, 400, 100));
    }

private:
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(WidgetTree)
#include "tst_widget_tree.moc"
