#pragma once
// The two compound elements both tool screens are built from: the converter panel and the
// GO TO column.

#include "app/theme.h"
#include "app/widgets/caption.h"
#include "app/widgets/flat_button.h"
#include "app/widgets/free_container.h"
#include "app/widgets/outline.h"
#include "app/widgets/text_field.h"

#include <array>
#include <cstddef>

namespace nimbra {

class NIMBRAApp;

// An empty screen: a free-placement container named `name`. Assistive technology reads it as a
// pane called `title`, the title it shows, so that a screen reader says where the focus went when
// the screen changes.
FreeContainer* make_screen(const char* name, const QString& title);

// The longest text, in characters, that the converter panels take in or show: each is laid out
// and shown in well under a second. A longer text, pasted or converted, is refused at once with
// one of these messages in the result field, which says whether the text itself is too long or
// what the rules make of it.
inline constexpr std::size_t text_limit = std::size_t{1} << 20;
inline constexpr const char* text_too_long_message =
    "This text is too long to show (over 1,048,576 characters).";
inline constexpr const char* too_long_message =
    "These rules make the text too long to show (over 1,048,576 characters).";

namespace converter_panel {
inline constexpr Box source_box{0.4, 0.52, 0.58, 0.33};
inline constexpr Box result_box{0.4, 0.1, 0.58, 0.33};
inline constexpr Box convert_box{0.78, 0.44, 0.2, 0.07};
inline constexpr int field_margin = 15;
} // namespace converter_panel

struct ConverterPanel {
    TextField* source = nullptr;
    TextField* result = nullptr;
    FlatButton* convert = nullptr;
};

// A handler of the application for a button's press, release or cancel.
using ButtonHandler = void (NIMBRAApp::*)(FlatButton*);

// What tells one converter panel from the other; every field is given, by name.
struct ConverterPanelSpec {
    const char* source_name;
    QString source_hint;
    QString source_label; // what a screen reader calls the field
    const char* result_name;
    QString result_hint;
    QString result_label;
    const char* convert_name;
    FieldLook look;                // of both fields; CONVERT takes its fill and text colour
    Outline* (*outline)(QWidget*); // update_rect or update_rect_light
    NIMBRAApp* app;                // whose handlers CONVERT works:
    ButtonHandler on_press;        // when it goes down,
    ButtonHandler on_release;      // when it is let go over it,
    ButtonHandler on_cancel;       // and when it is let go elsewhere
};

// Creates the source field, the result field and CONVERT, outlined, and adds them to `screen`
// in that order. Both fields get thin scroll bars and take at most text_limit characters: a
// paste past it leaves the field as it was and puts text_too_long_message in the result field.
// CONVERT is connected to the three handlers given with it; Ctrl+Enter in either field works it
// too.
ConverterPanel add_converter_panel(FreeContainer* screen, const ConverterPanelSpec& spec);

namespace go_to_column {
inline constexpr std::array<Box, 5> part_boxes{{
    {0.0, 0.85, 0.1, 0.08},
    {0.05, 0.79, 0.1, 0.1},
    {0.01, 0.73, 0.1, 0.1},
    {0.02, 0.67, 0.1, 0.1},
    {0.01, 0.61, 0.1, 0.1},
}};
inline constexpr Box hotspot_box{0.01, 0.65, 0.15, 0.34};
} // namespace go_to_column

// Adds "GO", "TO" and the other tool's title in three pieces to `screen`, stacked in a zig-zag
// column and named `name_prefix` + "a" … "e". They only draw the GO TO hotspot that lies above
// them, so assistive technology reads that hotspot and not them.
std::array<Caption*, 5> add_go_to_column(FreeContainer* screen,
                                         const std::array<QString, 3>& title_pieces,
                                         const QColor& color, const QString& name_prefix);

} // namespace nimbra
