// Settings of the explainer: language, rule set and the five custom rules.

#include "app/nimbra_app.h"
#include "app/panels.h"
#include "app/text_bridge.h"
#include "conversion/sorvandine_rules.h"

#include <QButtonGroup>

namespace nimbra {

namespace {

QColor selected() {
    return night(alpha::resting);
}
QColor deselected() {
    return umber(alpha::hidden);
}

constexpr std::array<double, 5> row_y{0.61, 0.52, 0.43, 0.34, 0.25};
constexpr double from_x = 0.03;
constexpr double to_x = 0.51;
constexpr double field_w = 0.46;
constexpr double field_h = 0.075;
constexpr int rule_field_margin = 10;

} // namespace

FlatButton* NIMBRAApp::add_option(FreeContainer* screen, const QString& text, double fill_alpha,
                                  const char* name, void (NIMBRAApp::*on_release)(FlatButton*),
                                  const Box& box) {
    auto* button = new FlatButton(text, text_size::body, night(fill_alpha), white());
    update_rect_light(button);
    connect(button, &FlatButton::release, this, on_release);
    return screen->add_named(button, name, box);
}

void NIMBRAApp::build_settings_screen() {
    auto* screen = sorvandine_settings_screen =
        make_screen("sorvandine_settings_screen", QStringLiteral("SETTINGS"));

    sorvandine_settings_screen_settings_label =
        screen->add_named(new Caption(QStringLiteral("SETTINGS"), text_size::title, white()),
                          "sorvandine_settings_screen_settings_label", Box{0.05, 0.88, 0.2, 0.08});
    sorvandine_settings_screen_expl_lang_label = screen->add_named(
        new Caption(QStringLiteral("EXPLANATION LANGUAGE"), text_size::body, white()),
        "sorvandine_settings_screen_expl_lang_label", Box{0.03, 0.81, 0.3, 0.07});

    sorvandine_settings_screen_ua_lang_button = add_option(
        screen, QStringLiteral("UA"), alpha::resting, "sorvandine_settings_screen_ua_lang_button",
        &NIMBRAApp::sorvandine_select_ua_lang, Box{0.52, 0.81, 0.15, 0.07});

    sorvandine_settings_screen_rus_lang_button = add_option(
        screen, QStringLiteral("RUS"), alpha::hidden, "sorvandine_settings_screen_rus_lang_button",
        &NIMBRAApp::sorvandine_select_rus_lang, Box{0.67, 0.81, 0.15, 0.07});

    sorvandine_settings_screen_eng_lang_button = add_option(
        screen, QStringLiteral("ENG"), alpha::hidden, "sorvandine_settings_screen_eng_lang_button",
        &NIMBRAApp::sorvandine_select_eng_lang, Box{0.82, 0.81, 0.15, 0.07});

    sorvandine_settings_screen_rule_label =
        screen->add_named(new Caption(QStringLiteral("EXPLANATION RULE"), text_size::body, white()),
                          "sorvandine_settings_screen_rule_label", Box{0.025, 0.71, 0.25, 0.07});

    sorvandine_settings_screen_default_rule_button =
        add_option(screen, QStringLiteral("OFFICIAL"), alpha::resting,
                   "sorvandine_settings_screen_default_rule_button",
                   &NIMBRAApp::sorvandine_select_default_rule, Box{0.57, 0.71, 0.2, 0.07});

    sorvandine_settings_screen_custom_rule_button =
        add_option(screen, QStringLiteral("CUSTOM"), alpha::hidden,
                   "sorvandine_settings_screen_custom_rule_button",
                   &NIMBRAApp::sorvandine_select_custom_rule, Box{0.77, 0.71, 0.2, 0.07});

    // The options read as two sets of radio buttons, each with one checked, named by the caption
    // before them.
    const auto one_of = [screen](Caption* caption, std::initializer_list<FlatButton*> options) {
        auto* group = new QButtonGroup(screen);
        for (FlatButton* option : options) {
            option->setCheckable(true);
            option->setAutoExclusive(true);
            option->set_group_caption(caption);
            group->addButton(option);
        }
        options.begin()[0]->setChecked(true);
    };
    one_of(sorvandine_settings_screen_expl_lang_label,
           {sorvandine_settings_screen_ua_lang_button, sorvandine_settings_screen_rus_lang_button,
            sorvandine_settings_screen_eng_lang_button});
    one_of(sorvandine_settings_screen_rule_label, {sorvandine_settings_screen_default_rule_button,
                                                   sorvandine_settings_screen_custom_rule_button});

    // The credits go in around SAVE & QUIT, in the screen's drawing order: two captions before
    // it, one after it, then the links above all three.
    add_credit_captions(screen, {Credit::graphics, Credit::developer});

    sorvandine_settings_screen_save_button =
        add_option(screen, QStringLiteral("SAVE & QUIT"), alpha::resting,
                   "sorvandine_settings_screen_save_button", &NIMBRAApp::sorvandine_save_custom,
                   Box{0.67, 0.02, 0.3, 0.07});
    connect(sorvandine_settings_screen_save_button, &FlatButton::press, this,
            &NIMBRAApp::sorvandine_change_button_bg);
    connect(sorvandine_settings_screen_save_button, &FlatButton::cancel, this,
            &NIMBRAApp::sorvandine_release_elsewhere);

    add_credit_captions(screen, {Credit::design});
    add_credit_links(screen, {Credit::design, Credit::developer, Credit::graphics});

    // The rule rows exist for the whole run but are on the screen only while CUSTOM is chosen.
    const FieldLook look{selected(), white(), white(alpha::hint)};
    for (std::size_t row = 0; row < sorvandine_settings_screen_rule_rows.size(); ++row) {
        const QString name = QStringLiteral("sorvandine_settings_screen_rule_") +
                             QChar(u'a' + static_cast<char16_t>(row));
        auto& fields = sorvandine_settings_screen_rule_rows[row];
        fields.from = new LineField(QStringLiteral("from..."), look, rule_field_margin, screen);
        fields.from->setObjectName(name);
        fields.to = new LineField(QStringLiteral("to..."), look, rule_field_margin, screen);
        fields.to->setObjectName(name + QStringLiteral("_a"));
        const QString rule = QStringLiteral("Rule %1: ").arg(row + 1);
        fields.from->setAccessibleName(rule + QStringLiteral("from"));
        fields.to->setAccessibleName(rule + QStringLiteral("to"));
        // Without a description Qt gives the hint ("from...") as one, and screen readers read it
        // after the name. The name stands in: a description the name already says is not read.
        fields.from->setAccessibleDescription(fields.from->accessibleName());
        fields.to->setAccessibleDescription(fields.to->accessibleName());
        update_rect_light(fields.from);
        update_rect_light(fields.to);
        screen->attach_hidden(fields.from, Box{from_x, row_y[row], field_w, field_h});
        screen->attach_hidden(fields.to, Box{to_x, row_y[row], field_w, field_h});
    }
}

void NIMBRAApp::sorvandine_go_to_settings_screen(FlatButton* button) {
    show_screen(sorvandine_settings_screen, main_bg_dark_image);
    focus_entry(sorvandine_settings_screen_ua_lang_button, button);
}

void NIMBRAApp::sorvandine_go_to_main_screen(FlatButton* button) {
    button->set_fill(selected());
    show_screen(sorvandine_main_screen, main_bg_dark_image);
    focus_entry(sorvandine_main_screen_original_text_textinput, button);
}

void NIMBRAApp::select_lang(FlatButton* chosen, const char* code, const QString& caption) {
    for (FlatButton* option :
         {sorvandine_settings_screen_ua_lang_button, sorvandine_settings_screen_rus_lang_button,
          sorvandine_settings_screen_eng_lang_button}) {
        option->set_fill(option == chosen ? selected() : deselected());
    }
    chosen->setChecked(true);
    sorvandine_main_screen_lang_label->set_text(caption);
    sorvandine_current_lang = code;
}

void NIMBRAApp::sorvandine_select_ua_lang(FlatButton* /*button*/) {
    select_lang(sorvandine_settings_screen_ua_lang_button, "ua", QStringLiteral("LANG: UA"));
}

void NIMBRAApp::sorvandine_select_rus_lang(FlatButton* /*button*/) {
    select_lang(sorvandine_settings_screen_rus_lang_button, "rus", QStringLiteral("LANG: RUS"));
}

void NIMBRAApp::sorvandine_select_eng_lang(FlatButton* /*button*/) {
    select_lang(sorvandine_settings_screen_eng_lang_button, "eng", QStringLiteral("LANG: ENG"));
}

void NIMBRAApp::select_rule(FlatButton* chosen, FlatButton* other, const char* code,
                            const QString& caption) {
    chosen->set_fill(selected());
    chosen->setChecked(true);
    other->set_fill(deselected());
    sorvandine_main_screen_rule_label->set_text(caption);
    sorvandine_current_rule = code;
}

void NIMBRAApp::sorvandine_select_default_rule(FlatButton* /*button*/) {
    select_rule(sorvandine_settings_screen_default_rule_button,
                sorvandine_settings_screen_custom_rule_button, "default",
                QStringLiteral("RULE: OFFICIAL 2025"));
    for (const auto& row : sorvandine_settings_screen_rule_rows) {
        sorvandine_settings_screen->remove_widget(row.from);
        sorvandine_settings_screen->remove_widget(row.to);
    }
}

void NIMBRAApp::sorvandine_select_custom_rule(FlatButton* /*button*/) {
    select_rule(sorvandine_settings_screen_custom_rule_button,
                sorvandine_settings_screen_default_rule_button, "custom",
                QStringLiteral("RULE: CUSTOM"));
    for (const auto& row : sorvandine_settings_screen_rule_rows) {
        sorvandine_settings_screen->put_back(row.from);
        sorvandine_settings_screen->put_back(row.to);
    }
}

void NIMBRAApp::sorvandine_change_button_bg(FlatButton* button) {
    button->set_fill(night(alpha::held));
}

void NIMBRAApp::sorvandine_save_custom(FlatButton* button) {
    button->set_fill(selected());
    sorvandine_rules::CustomRows rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].from = to_u32(sorvandine_settings_screen_rule_rows[i].from->text());
        rows[i].to = to_u32(sorvandine_settings_screen_rule_rows[i].to->text());
    }
    sorvandine_rules::replace_custom(rows);
    sorvandine_go_to_main_screen(button);
}

} // namespace nimbra
