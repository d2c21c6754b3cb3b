// Credits on the settings screen: for each party a caption and an invisible link over it.

#include "app/nimbra_app.h"

#include <QDesktopServices>
#include <QUrl>
#include <array>

namespace nimbra {

namespace {

struct CreditRow {
    const char* text;
    const char* caption_name;
    Box caption_box;
    Caption* NIMBRAApp::*caption;
    const char* link_label; // what a screen reader calls the link
    const char* link_name;
    Box link_box;
    FlatButton* NIMBRAApp::*link;
    void (NIMBRAApp::*open)(FlatButton*); // the link's release handler
};

// In the order of Credit. Each link lies over its caption's text.
const std::array<CreditRow, 3> credit_rows{{
    {"GRAPHICS: PELUNKA", "sorvandine_settings_screen_credits_designer_label",
     Box{0.015, 0.075, 0.2, 0.08}, &NIMBRAApp::sorvandine_settings_screen_credits_designer_label,
     "PELUNKA, graphics", "sorvandine_settings_screen_go_to_pelunka_link_button",
     Box{0.0, 0.1, 0.23, 0.04}, &NIMBRAApp::sorvandine_settings_screen_go_to_pelunka_link_button,
     &NIMBRAApp::go_to_pelunka_link},
    {"GRAPHIC DESIGN: DRAVOSK", "sorvandine_settings_screen_credits_uix_designer_label",
     Box{0.015, 0.04, 0.27, 0.08},
     &NIMBRAApp::sorvandine_settings_screen_credits_uix_designer_label, "DRAVOSK, graphic design",
     "sorvandine_settings_screen_go_to_dravosk_link_button", Box{0.0, 0.06, 0.3, 0.04},
     &NIMBRAApp::sorvandine_settings_screen_go_to_dravosk_link_button,
     &NIMBRAApp::go_to_dravosk_link},
    {"DEVELOPER: KESTRAVEL", "sorvandine_settings_screen_credits_developer_label",
     Box{0.015, 0.005, 0.3, 0.08}, &NIMBRAApp::sorvandine_settings_screen_credits_developer_label,
     "KESTRAVEL, developer", "sorvandine_settings_screen_go_to_kestravel_link_button",
     Box{0.0, 0.02, 0.33, 0.04}, &NIMBRAApp::sorvandine_settings_screen_go_to_kestravel_link_button,
     &NIMBRAApp::go_to_kestravel_link},
}};

const CreditRow& row_of(Credit credit) {
    return credit_rows[static_cast<std::size_t>(credit)];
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

void NIMBRAApp::add_credit_captions(FreeContainer* screen, std::initializer_list<Credit> credits) {
    for (const Credit credit : credits) {
        const CreditRow& row = row_of(credit);
        this->*row.caption = screen->add_named(
            new Caption(QString::fromLatin1(row.text), text_size::credit, white()),
            row.caption_name, row.caption_box);
        (this->*row.caption)->set_decorative(true); // its link reads the same
    }
}

void NIMBRAApp::add_credit_links(FreeContainer* screen, std::initializer_list<Credit> credits) {
    for (const Credit credit : credits) {
        const CreditRow& row = row_of(credit);
        FlatButton* link = this->*row.link = screen->add_named(
                               make_hotspot(rgba(0, 0, 0, 0), QString::fromLatin1(row.link_label)),
                               row.link_name, row.link_box);
        connect(link, &FlatButton::release, this, row.open);
    }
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
