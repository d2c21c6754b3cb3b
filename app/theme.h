#pragma once
// Geometry units, palette and resource lookup shared by every screen.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

namespace nimbra {

// A widget's place in fractions of its parent: (x, y) is the lower-left corner measured from the
// parent's lower-left corner with y growing upwards, (w, h) the size. Boxes may reach past 1.
struct Box {
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    friend bool operator==(const Box&, const Box&) = default;
};

// The one place where a box becomes Qt's top-left pixel rectangle. Edges are rounded, not sizes,
// so neighbouring boxes meet without gaps.
QRect box_to_rect(const Box& box, QSize parent);

// RGBA with components from 0 to 1 as a QColor. QColor keeps 16 bits per channel, so each
// component comes back within 1/65535 of what was given: not exact, but far finer than the
// 8 bits a screen shows (NIGHT's green, 24.93/255, stays between two 255ths).
QColor rgba(double r, double g, double b, double a);

namespace palette {
inline constexpr double sand[3] = {0.8313725490196079, 0.7607843137254902, 0.6588235294117647};
inline constexpr double night[3] = {0.0196078431372549, 0.09777777777777778, 0.11372549019607843};
inline constexpr double umber[3] = {0.45098039215686275, 0.39215686274509803, 0.30196078431372547};
} // namespace palette

namespace alpha {
inline constexpr double resting = 0.8; // visible buttons, text fields, the selected option
inline constexpr double held = 1.0;    // a button while it is held down
inline constexpr double hidden = 0.0;  // hotspots and unselected options
inline constexpr double hint = 0.3;    // placeholder text
inline constexpr double outline = 0.5; // the light outline
} // namespace alpha

QColor sand(double a);
QColor night(double a);
QColor umber(double a);
inline QColor black(double a = 1) {
    return rgba(0, 0, 0, a);
}
inline QColor white(double a = 1) {
    return rgba(1, 1, 1, a);
}

// Text sizes in px, by what the text is.
namespace text_size {
inline constexpr int title = 40;  // the screen titles
inline constexpr int side = 30;   // the GO TO columns and the ENG / UA corner
inline constexpr int status = 22; // the explainer's LANG and RULE captions
inline constexpr int body = 20;   // buttons, option labels and text fields
inline constexpr int credit = 15; // the credits on the settings screen
} // namespace text_size

// Window size in px.
inline constexpr QSize window_size{800, 600};

// Joins the base directory of the program's pictures with `relative_path`. When the pictures are
// embedded in the binary the base is the resource root, otherwise the current directory.
QString resource_path(QStringView relative_path);

// Family name of the bundled text-field font, loaded once.
QString field_font_family();

} // namespace nimbra
