#include "app/widgets/line_field.h"

#include <QPainter>

namespace nimbra {

LineField::LineField(const QString& hint, const FieldLook& look, int margin, QWidget* parent)
    : QLineEdit(parent), look_(look) {
    setFrame(false);
    setFont(field_font());
    QPalette pal = field_palette(palette(), look);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(pal);
    setTextMargins(margin, 0, margin, 0);
    setPlaceholderText(hint);
}

void LineField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), look_.fill);
    }
    QLineEdit::paintEvent(event);
}

} // namespace nimbra
