#include "widgets/caption.h"

#include "widgets/accessible_factory.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace nimbra {

QFont caption_font(int pixel_size) {
    QFont font; // the application's default family
    font.setPixelSize(pixel_size);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    return font;
}

Caption::Caption(const QString& text, int pixel_size, const QColor& color, QWidget* parent)
    : BoxedWidget(parent), text_(text), color_(color) {
    install_accessible_factory();
    setFont(caption_font(pixel_size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
}

void Caption::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text);
    fit();
    update();
}

void Caption::set_box_rect(const QRect& rect) {
    box_rect_ = rect;
    fit();
}

void Caption::fit() {
    // Grow evenly around the box so that the whole text, slanted italics included, is painted.
    const QFontMetrics metrics(font());
    const QRect ink = metrics.boundingRect(text_);
    const int slant = metrics.horizontalAdvance(QLatin1Char(' '));
    const int extra_w = std::max(0, ink.width() + 2 * slant - box_rect_.width());
    const int extra_h = std::max(0, metrics.height() - box_rect_.height());
    setGeometry(box_rect_.adjusted(-(extra_w + 1) / 2, -(extra_h + 1) / 2, (extra_w + 1) / 2,
                                   (extra_h + 1) / 2));
}

void Caption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, text_);
}

} // namespace nimbra
