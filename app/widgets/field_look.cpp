#include "app/widgets/field_look.h"

#include "app/theme.h"

namespace nimbra {

QFont field_font() {
    QFont font(field_font_family());
    font.setPixelSize(text_size::body);
    font.setBold(true);
    return font;
}

QPalette field_palette(QPalette palette, const FieldLook& look) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, look.fill);
        palette.setColor(group, QPalette::Text, look.text);
        palette.setColor(group, QPalette::PlaceholderText, look.hint);
        palette.setColor(group, QPalette::Highlight, look.text);
        palette.setColor(
            group, QPalette::HighlightedText,
            QColor(255 - look.text.red(), 255 - look.text.green(), 255 - look.text.blue()));
    }
    return palette;
}

} // namespace nimbra
