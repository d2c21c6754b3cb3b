#pragma once
// The two compound elements both tool screens are built from: the converter panel and the
// GO TO column.

#include "widgets.h"

#include <array>

namespace nimbra {

// An empty screen: a free-placement container named `name`.
FreeContainer* make_screen(const char* name);

namespace converter_panel {
inline constexpr Box source_box{0.4, 0.52, 0.58, 0.33};
inline constexpr Box result_box{0.4, 0.1, 0.58, 0.33};
inline constexpr Box convert_box{0.78, 0.44, 0.2, 0.07};
inline constexpr int field_margin = 15;
inline constexpr int button_font = 20;
} // namespace converter_panel

struct ConverterPanel {
    TextField* source = nullptr;
    TextField* result = nullptr;
    FlatButton* convert = nullptr;
};

struct ConverterPanelSpec {
    QString source_name;
    QString source_hint;
    QString result_name;
    QString result_hint;
    QString convert_name;
    FieldLook look;                // of both fields; CONVERT takes its fill and text colour
    Outline* (*outline)(QWidget*); // update_rect or update_rect_light
};

// Creates the source field, the result field and CONVERT, outlined, and adds them to `screen`
// in that order. Both fields get thin scroll bars, and Ctrl+Enter in either works CONVERT.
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
inline constexpr int font = 30;
} // namespace go_to_column

// Adds "GO", "TO" and the other tool's title in three pieces to `screen`, stacked in a zig-zag
// column and named `name_prefix` + "a" … "e".
std::array<Caption*, 5> add_go_to_column(FreeContainer* screen,
                                         const std::array<QString, 3>& title_pieces,
                                         const QColor& color, const QString& name_prefix);

} // namespace nimbra
