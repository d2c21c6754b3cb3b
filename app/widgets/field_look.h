#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace nimbra {

// Look shared by the text fields of a screen.
struct FieldLook {
    QColor fill;
    QColor text;
    QColor hint;
};

// The fields' font: the built-in field family, bold, at the body size.
QFont field_font();
// `palette` with the fill, text, hint and selection colours of `look`.
QPalette field_palette(QPalette palette, const FieldLook& look);

} // namespace nimbra
