// Credits on the settings screen: three captions, each with an invisible link over it.

#include "nimbra_app.h"

#include <QDesktopServices>
#include <QUrl>

namespace nimbra {

namespace {

Caption* make_credit(const char* text, const char* name) {
    auto* caption = new Caption(QString::fromLatin1(text), 15, white());
    caption->setObjectName(QLatin1String(name));
    return caption;
}

FlatButton* make_link(const char* accessible_name, const char* name) {
    auto* hotspot = make_hotspot(rgba(0, 0, 0, 0), QString::fromLatin1(accessible_name));
    hotspot->setObjectName(QLatin1String(name));
    return hotspot;
}

void ignore_message(QtMsgType, const QMessageLogContext&, const QString&) {}

void open_link(const char* address) {
    // Hands the address to the desktop's browser and returns; whether one opens is its business.
    // With no browser installed Qt would print a warning; the program reports nothing.
    const QtMessageHandler previous = qInstallMessageHandler(ignore_message);
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
    qInstallMessageHandler(previous);
}

} // namespace

void NIMBRAApp::build_credits() {
    sorvandine_settings_screen_credits_designer_label =
        make_credit("GRAPHICS: PELUNKA", "sorvandine_settings_screen_credits_designer_label");
    sorvandine_settings_screen_credits_uix_designer_label = make_credit(
        "GRAPHIC DESIGN: DRAVOSK", "sorvandine_settings_screen_credits_uix_designer_label");
    sorvandine_settings_screen_credits_developer_label =
        make_credit("DEVELOPER: KESTRAVEL", "sorvandine_settings_screen_credits_developer_label");

    sorvandine_settings_screen_go_to_pelunka_link_button =
        make_link("PELUNKA, graphics", "sorvandine_settings_screen_go_to_pelunka_link_button");
    sorvandine_settings_screen_go_to_dravosk_link_button = make_link(
        "DRAVOSK, graphic design", "sorvandine_settings_screen_go_to_dravosk_link_button");
    sorvandine_settings_screen_go_to_kestravel_link_button =
        make_link("KESTRAVEL, developer", "sorvandine_settings_screen_go_to_kestravel_link_button");

    connect(sorvandine_settings_screen_go_to_pelunka_link_button, &FlatButton::release, this,
            &NIMBRAApp::go_to_pelunka_link);
    connect(sorvandine_settings_screen_go_to_dravosk_link_button, &FlatButton::release, this,
            &NIMBRAApp::go_to_dravosk_link);
    connect(sorvandine_settings_screen_go_to_kestravel_link_button, &FlatButton::release, this,
            &NIMBRAApp::go_to_kestravel_link);
}

void NIMBRAApp::go_to_pelunka_link(FlatButton* /*button*/) {
    open_link(links::pelunka);
}
void NIMBRAApp::go_to_dravosk_link(FlatButton* /*button*/) {
    open_link(links::dravosk);
}
void NIMBRAApp::go_to_kestravel_link(FlatButton* /*button*/) {
    open_link(links::kestravel);
}

} // namespace nimbra
