#pragma once
// The application object: owns the window, every widget of the three screens, the four state
// fields and every handler.

#include "app/widgets/announcer.h"
#include "app/widgets/caption.h"
#include "app/widgets/flat_button.h"
#include "app/widgets/free_container.h"
#include "app/widgets/line_field.h"
#include "app/widgets/picture.h"
#include "app/widgets/text_field.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

class QKeyEvent;

namespace nimbra {

// Addresses the credit captions open.
namespace links {
inline constexpr const char* pelunka = "https://www.instagram.com/pelunka.art/";
inline constexpr const char* dravosk = "https://www.behance.net/dravosk";
inline constexpr const char* kestravel = "https://github.com/kestravel";
} // namespace links

// The parties the settings screen credits (see credits.cpp).
enum class Credit { graphics, design, developer };

class NIMBRAApp : public QObject {
    Q_OBJECT
public:
    NIMBRAApp();
    ~NIMBRAApp() override;

    // The top-level window (fixed 800 × 600); not shown until the caller shows it.
    QWidget* window() const { return window_.get(); }

    // Creates every widget of all three screens, sets the state and returns the root showing the
    // layout converter over the light background. Called once, by the constructor.
    FreeContainer* build();

    // Shows `screen` over `background`.
    void show_screen(FreeContainer* screen, Picture* background);

    // Window events.
    void on_window_resize(QWidget* window, QSize size);
    bool _on_keyboard_settings(QWidget* window, QKeyEvent* event);

    // ---- state
    int varnolite_mode = 0;
    int varnolite_replace_languages_counter = 0;
    std::string sorvandine_current_lang = "ua";
    std::string sorvandine_current_rule = "default";

    // What the window says to a screen reader without moving the focus (never drawn).
    Announcer* announcer = nullptr;

    // ---- root and backgrounds
    FreeContainer* root = nullptr;
    Picture* main_bg_image = nullptr;
    Picture* main_bg_dark_image = nullptr;

    // ---- layout converter
    FreeContainer* varnolite_main_screen = nullptr;
    TextField* varnolite_main_screen_base_text_textinput = nullptr;
    TextField* varnolite_main_screen_converted_text_textinput = nullptr;
    FlatButton* varnolite_main_screen_convert_button = nullptr;
    FlatButton* varnolite_main_screen_replace_button = nullptr;
    Caption* varnolite_main_screen_eng_label = nullptr;
    Caption* varnolite_main_screen_ua_label = nullptr;
    Caption* varnolite_main_screen_title_label = nullptr;
    std::array<Caption*, 5> varnolite_main_screen_go_to_sorvandine_label{};
    FlatButton* varnolite_main_screen_go_to_sorvandine_button = nullptr;
    Picture* varnolite_lang_arrow_image = nullptr;

    // ---- explainer
    FreeContainer* sorvandine_main_screen = nullptr;
    Caption* sorvandine_main_screen_rule_label = nullptr;
    Caption* sorvandine_main_screen_lang_label = nullptr;
    FlatButton* sorvandine_main_screen_change_settings_button = nullptr;
    TextField* sorvandine_main_screen_original_text_textinput = nullptr;
    TextField* sorvandine_main_screen_translated_text_textinput = nullptr;
    FlatButton* sorvandine_main_screen_convert_button = nullptr;
    std::array<Caption*, 5> sorvandine_main_screen_go_to_varnolite_label{};
    Caption* sorvandine_main_screen_title_label = nullptr;
    Picture* sorvandine_main_screen_change_settings_image = nullptr;
    FlatButton* sorvandine_main_screen_go_to_varnolite_button = nullptr;

    // ---- explainer settings
    FreeContainer* sorvandine_settings_screen = nullptr;
    Caption* sorvandine_settings_screen_settings_label = nullptr;
    Caption* sorvandine_settings_screen_expl_lang_label = nullptr;
    FlatButton* sorvandine_settings_screen_ua_lang_button = nullptr;
    FlatButton* sorvandine_settings_screen_rus_lang_button = nullptr;
    FlatButton* sorvandine_settings_screen_eng_lang_button = nullptr;
    Caption* sorvandine_settings_screen_rule_label = nullptr;
    FlatButton* sorvandine_settings_screen_default_rule_button = nullptr;
    FlatButton* sorvandine_settings_screen_custom_rule_button = nullptr;
    FlatButton* sorvandine_settings_screen_save_button = nullptr;
    // Rows a to e: the "from" field and the "to" field of each.
    struct RuleRow {
        LineField* from = nullptr;
        LineField* to = nullptr;
    };
    std::array<RuleRow, 5> sorvandine_settings_screen_rule_rows{};

    // ---- credits
    Caption* sorvandine_settings_screen_credits_designer_label = nullptr;
    Caption* sorvandine_settings_screen_credits_uix_designer_label = nullptr;
    Caption* sorvandine_settings_screen_credits_developer_label = nullptr;
    FlatButton* sorvandine_settings_screen_go_to_pelunka_link_button = nullptr;
    FlatButton* sorvandine_settings_screen_go_to_dravosk_link_button = nullptr;
    FlatButton* sorvandine_settings_screen_go_to_kestravel_link_button = nullptr;

public slots:
    // layout converter
    void varnolite_change_button_bg(nimbra::FlatButton* button);
    void varnolite_convert(nimbra::FlatButton* button);
    void varnolite_release_elsewhere(nimbra::FlatButton* button);
    void varnolite_nothing(nimbra::FlatButton* button);
    void varnolite_replace_languages(nimbra::FlatButton* button);
    void varnolite_go_to_sorvandine(nimbra::FlatButton* button);

    // explainer
    void sorvandine_change_dtn_state(nimbra::FlatButton* button);
    void sorvandine_convert(nimbra::FlatButton* button);
    void sorvandine_release_elsewhere(nimbra::FlatButton* button);
    void sorvandine_go_to_varnolite(nimbra::FlatButton* button);
    void sorvandine_go_to_settings_screen(nimbra::FlatButton* button);

    // explainer settings
    void sorvandine_go_to_main_screen(nimbra::FlatButton* button);
    void sorvandine_select_ua_lang(nimbra::FlatButton* button);
    void sorvandine_select_rus_lang(nimbra::FlatButton* button);
    void sorvandine_select_eng_lang(nimbra::FlatButton* button);
    void sorvandine_select_default_rule(nimbra::FlatButton* button);
    void sorvandine_select_custom_rule(nimbra::FlatButton* button);
    void sorvandine_change_button_bg(nimbra::FlatButton* button);
    void sorvandine_save_custom(nimbra::FlatButton* button);

    // credits
    void go_to_pelunka_link(nimbra::FlatButton* button);
    void go_to_dravosk_link(nimbra::FlatButton* button);
    void go_to_kestravel_link(nimbra::FlatButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_varnolite_screen();
    void build_sorvandine_screen();
    void build_settings_screen();
    // The credits' captions and links, added to `screen` in the order given.
    void add_credit_captions(FreeContainer* screen, std::initializer_list<Credit> credits);
    void add_credit_links(FreeContainer* screen, std::initializer_list<Credit> credits);
    // Tab order of each screen in reading order, and the focus rings in the screen's colours.
    void build_keyboard_access();
    // After a switch: focus on `entry`, shown as keyboard focus when a key made the switch.
    void focus_entry(QWidget* entry, const FlatButton* trigger);
    // Tells screen readers which layout the text is typed in; says it at once when `say` is set.
    void describe_direction(bool say);
    // Says the new text of a result field (its start) to a screen reader, leaving the focus where
    // it is.
    void announce_result(const TextField* result);
    void select_lang(FlatButton* chosen, const char* code, const QString& caption);
    void select_rule(FlatButton* chosen, FlatButton* other, const char* code,
                     const QString& caption);
    FlatButton* add_option(FreeContainer* screen, const QString& text, double fill_alpha,
                           const char* name, void (NIMBRAApp::*on_release)(FlatButton*),
                           const Box& box);

    std::unique_ptr<QWidget> window_;
    QSize reported_size_;
};

} // namespace nimbra
