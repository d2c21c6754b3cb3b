// The smiley explainer, and the two switches between the tools.

#include "app/nimbra_app.h"
#include "app/panels.h"
#include "app/text_bridge.h"
#include "conversion/sorvandine_text_convertor.h"

namespace nimbra {

namespace {
QColor resting() {
    return night(alpha::resting);
}
} // namespace

void NIMBRAApp::build_sorvandine_screen() {
    auto* screen = sorvandine_main_screen =
        make_screen("sorvandine_main_screen", QStringLiteral("SORVANDINE"));

    sorvandine_main_screen_rule_label = screen->add_named(
        new Caption(QStringLiteral("RULE: OFFICIAL 2025"), text_size::status, white()),
        "sorvandine_main_screen_rule_label", Box{0.7, 0.01, 0.3, 0.08});
    sorvandine_main_screen_lang_label =
        screen->add_named(new Caption(QStringLiteral("LANG: UA"), text_size::status, white()),
                          "sorvandine_main_screen_lang_label", Box{0.58, 0.01, 0.1, 0.08});

    constexpr Box wheel_box{0.01, 0.02, 0.07, 0.07};
    sorvandine_main_screen_change_settings_button =
        screen->add_named(make_hotspot(sand(alpha::hidden), QStringLiteral("Settings")),
                          "sorvandine_main_screen_change_settings_button", wheel_box);
    connect(sorvandine_main_screen_change_settings_button, &FlatButton::release, this,
            &NIMBRAApp::sorvandine_go_to_settings_screen);

    const ConverterPanel panel = add_converter_panel(
        screen, {
                    .source_name = "sorvandine_main_screen_original_text_textinput",
                    .source_hint = QStringLiteral("basic text..."),
                    .source_label = QStringLiteral("Text to explain"),
                    .result_name = "sorvandine_main_screen_translated_text_textinput",
                    .result_hint = QStringLiteral("explained text..."),
                    .result_label = QStringLiteral("Explained text"),
                    .convert_name = "sorvandine_main_screen_convert_button",
                    .look = {resting(), white(), white(alpha::hint)},
                    .outline = update_rect_light,
                    .app = this,
                    .on_press = &NIMBRAApp::sorvandine_change_dtn_state,
                    .on_release = &NIMBRAApp::sorvandine_convert,
                    .on_cancel = &NIMBRAApp::sorvandine_release_elsewhere,
                });
    sorvandine_main_screen_original_text_textinput = panel.source;
    sorvandine_main_screen_translated_text_textinput = panel.result;
    sorvandine_main_screen_convert_button = panel.convert;

    sorvandine_main_screen_go_to_varnolite_label = add_go_to_column(
        screen, {QStringLiteral("VAR"), QStringLiteral("NOL"), QStringLiteral("ITE")}, white(),
        QStringLiteral("sorvandine_main_screen_go_to_varnolite_label_part_"));
    sorvandine_main_screen_title_label =
        screen->add_named(new Caption(QStringLiteral("SORVANDINE"), text_size::title, white()),
                          "sorvandine_main_screen_title_label", Box{0.57, 0.88, 0.5, 0.08});
    sorvandine_main_screen_change_settings_image = screen->add_named(
        new Picture(resource_path(u"img/wheel.png"), Picture::Fit::KeepAspect, 0.7),
        "sorvandine_main_screen_change_settings_image", wheel_box);

    sorvandine_main_screen_go_to_varnolite_button = screen->add_named(
        make_hotspot(sand(alpha::hidden), QStringLiteral("Go to VARNOLITE")),
        "sorvandine_main_screen_go_to_varnolite_button", go_to_column::hotspot_box);
    connect(sorvandine_main_screen_go_to_varnolite_button, &FlatButton::release, this,
            &NIMBRAApp::sorvandine_go_to_varnolite);
}

void NIMBRAApp::sorvandine_change_dtn_state(FlatButton* button) {
    button->set_fill(night(alpha::held));
}

void NIMBRAApp::sorvandine_convert(FlatButton* button) {
    const std::u32string source = to_u32(sorvandine_main_screen_original_text_textinput->text());
    QString explained;
    try {
        explained = from_u32(sorvandine_text_convertor::convert(
            source, sorvandine_current_lang, sorvandine_current_rule, text_limit));
    } catch (const sorvandine_text_convertor::ResultTooLong& e) {
        explained =
            QString::fromLatin1(e.cause() == sorvandine_text_convertor::ResultTooLong::Cause::text
                                    ? text_too_long_message
                                    : too_long_message);
    }
    sorvandine_main_screen_translated_text_textinput->set_text(explained);
    button->set_fill(resting());
    announce_result(sorvandine_main_screen_translated_text_textinput);
}

void NIMBRAApp::sorvandine_release_elsewhere(FlatButton* button) {
    button->set_fill(resting());
}

void NIMBRAApp::varnolite_go_to_sorvandine(FlatButton* button) {
    show_screen(sorvandine_main_screen, main_bg_dark_image);
    focus_entry(sorvandine_main_screen_original_text_textinput, button);
}

void NIMBRAApp::sorvandine_go_to_varnolite(FlatButton* button) {
    show_screen(varnolite_main_screen, main_bg_image);
    focus_entry(varnolite_main_screen_base_text_textinput, button);
}

} // namespace nimbra
