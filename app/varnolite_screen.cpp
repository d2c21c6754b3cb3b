// The layout converter: English-layout text in, Ukrainian-layout text out, and back.

#include "app/nimbra_app.h"
#include "app/panels.h"
#include "app/text_bridge.h"
#include "conversion/varnolite_convertor.h"

namespace nimbra {

namespace {
constexpr Box eng_upper{0.01, 0.1, 0.1, 0.1};
constexpr Box ua_lower{0.0, 0.01, 0.1, 0.1};
constexpr Box eng_lower{0.01, 0.01, 0.1, 0.1};
constexpr Box ua_upper{0.0, 0.1, 0.1, 0.1};

QColor resting() {
    return sand(alpha::resting);
}
} // namespace

void NIMBRAApp::build_varnolite_screen() {
    auto* screen = varnolite_main_screen =
        make_screen("varnolite_main_screen", QStringLiteral("VARNOLITE"));

    const ConverterPanel panel = add_converter_panel(
        screen, {
                    .source_name = "varnolite_main_screen_base_text_textinput",
                    .source_hint = QStringLiteral("english..."),
                    .source_label = QStringLiteral("Text to convert"),
                    .result_name = "varnolite_main_screen_converted_text_textinput",
                    .result_hint = QStringLiteral("ukrainian..."),
                    .result_label = QStringLiteral("Converted text"),
                    .convert_name = "varnolite_main_screen_convert_button",
                    .look = {resting(), black(), black(alpha::hint)},
                    .outline = update_rect,
                    .app = this,
                    .on_press = &NIMBRAApp::varnolite_change_button_bg,
                    .on_release = &NIMBRAApp::varnolite_convert,
                    .on_cancel = &NIMBRAApp::varnolite_release_elsewhere,
                });
    varnolite_main_screen_base_text_textinput = panel.source;
    varnolite_main_screen_converted_text_textinput = panel.result;
    varnolite_main_screen_convert_button = panel.convert;

    varnolite_main_screen_replace_button =
        screen->add_named(make_hotspot(sand(alpha::hidden), QStringLiteral("Swap direction")),
                          "varnolite_main_screen_replace_button", Box{0.01, 0.01, 0.12, 0.2});
    connect(varnolite_main_screen_replace_button, &FlatButton::press, this,
            &NIMBRAApp::varnolite_nothing);
    connect(varnolite_main_screen_replace_button, &FlatButton::release, this,
            &NIMBRAApp::varnolite_replace_languages);
    describe_direction(false);

    varnolite_main_screen_eng_label =
        screen->add_named(new Caption(QStringLiteral("ENG"), text_size::side, black()),
                          "varnolite_main_screen_eng_label", eng_upper);
    varnolite_main_screen_ua_label =
        screen->add_named(new Caption(QStringLiteral("UA"), text_size::side, black()),
                          "varnolite_main_screen_ua_label", ua_lower);
    // The two captions draw the swap button's picture; the button says the direction itself.
    varnolite_main_screen_eng_label->set_decorative(true);
    varnolite_main_screen_ua_label->set_decorative(true);
    varnolite_main_screen_title_label =
        screen->add_named(new Caption(QStringLiteral("VARNOLITE"), text_size::title, black()),
                          "varnolite_main_screen_title_label", Box{0.58, 0.88, 0.5, 0.08});

    varnolite_main_screen_go_to_sorvandine_label = add_go_to_column(
        screen, {QStringLiteral("SOR"), QStringLiteral("VAND"), QStringLiteral("INE")}, black(),
        QStringLiteral("varnolite_main_screen_go_to_sorvandine_label_part_"));
    varnolite_main_screen_go_to_sorvandine_button = screen->add_named(
        make_hotspot(sand(alpha::hidden), QStringLiteral("Go to SORVANDINE")),
        "varnolite_main_screen_go_to_sorvandine_button", go_to_column::hotspot_box);
    connect(varnolite_main_screen_go_to_sorvandine_button, &FlatButton::press, this,
            &NIMBRAApp::varnolite_nothing);
    connect(varnolite_main_screen_go_to_sorvandine_button, &FlatButton::release, this,
            &NIMBRAApp::varnolite_go_to_sorvandine);

    varnolite_lang_arrow_image =
        screen->add_named(new Picture(resource_path(u"img/arrow.png"), Picture::Fit::Stretch, 0.3),
                          "varnolite_lang_arrow_image", Box{0.025, 0.09, 0.07, 0.03});
}

void NIMBRAApp::varnolite_change_button_bg(FlatButton* button) {
    button->set_fill(sand(alpha::held));
}

void NIMBRAApp::varnolite_convert(FlatButton* button) {
    button->set_fill(resting());
    const std::u32string source = to_u32(varnolite_main_screen_base_text_textinput->text());
    const std::string mode = std::to_string(varnolite_mode);
    // The result is as long as the text, so only the text itself can be too long.
    varnolite_main_screen_converted_text_textinput->set_text(
        source.size() > text_limit ? QString::fromLatin1(text_too_long_message)
                                   : from_u32(varnolite_convertor::get_text(source, mode)));
    announce_result(varnolite_main_screen_converted_text_textinput);
}

void NIMBRAApp::varnolite_release_elsewhere(FlatButton* button) {
    button->set_fill(resting());
}

void NIMBRAApp::varnolite_nothing(FlatButton* button) {
    button->set_fill(sand(alpha::hidden));
}

void NIMBRAApp::varnolite_replace_languages(FlatButton* button) {
    button->set_fill(sand(alpha::hidden));
    varnolite_main_screen_base_text_textinput->clear();
    varnolite_main_screen_converted_text_textinput->clear();
    if (varnolite_replace_languages_counter % 2 == 0) {
        varnolite_main_screen->set_box(varnolite_main_screen_eng_label, eng_lower);
        varnolite_main_screen->set_box(varnolite_main_screen_ua_label, ua_upper);
        varnolite_main_screen_base_text_textinput->set_hint(QStringLiteral("UKRAINIAN..."));
        varnolite_main_screen_converted_text_textinput->set_hint(QStringLiteral("ENGLISH..."));
        varnolite_mode = 1;
    } else {
        varnolite_main_screen->set_box(varnolite_main_screen_eng_label, eng_upper);
        varnolite_main_screen->set_box(varnolite_main_screen_ua_label, ua_lower);
        varnolite_main_screen_base_text_textinput->set_hint(QStringLiteral("ENGLISH..."));
        varnolite_main_screen_converted_text_textinput->set_hint(QStringLiteral("UKRAINIAN..."));
        varnolite_mode = 0;
    }
    ++varnolite_replace_languages_counter;
    describe_direction(true);
}

void NIMBRAApp::describe_direction(bool say) {
    const QString direction =
        varnolite_mode == 0
            ? QStringLiteral("The text is typed in the English layout (ENG on top) and becomes "
                             "Ukrainian")
            : QStringLiteral("The text is typed in the Ukrainian layout (UA on top) and becomes "
                             "English");
    varnolite_main_screen_replace_button->setAccessibleDescription(direction);
    // A screen reader does not read a new description of the focused button by itself.
    if (say) {
        announcer->say(direction);
    }
}

} // namespace nimbra
