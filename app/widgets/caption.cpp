#include "app/widgets/caption.h"

#include "app/widgets/accessible_factory.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace nimbra {

namespace {

int fit_holds = 0;

std::vector<QPointer<Caption>>& held_captions() {
    static std::vector<QPointer<Caption>> captions;
    return captions;
}

} // namespace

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
    fit_when_free();
    update();
}

void Caption::set_box_rect(const QRect& rect) {
    box_rect_ = rect;
    fit_when_free();
}

Caption::HeldFits::HeldFits() {
    ++fit_holds;
}

Caption::HeldFits::~HeldFits() {
    if (--fit_holds > 0) {
        return;
    }
    const std::vector<QPointer<Caption>> held = std::move(held_captions());
    held_captions().clear();
    for (Caption* caption : held) {
        if (caption != nullptr) {
            caption->fit_held_ = false;
            caption->fit();
        }
    }
}

void Caption::fit_when_free() {
    if (fit_holds == 0) {
        fit();
    } else if (!fit_held_) {
        fit_held_ = true;
        held_captions().emplace_back(this);
    }
}

QSize Caption::text_extent() {
    if (!measured_ || measured_->text != text_ || measured_->font != font()) {
        const QFontMetrics metrics(font());
        const int slant = metrics.horizontalAdvance(QLatin1Char(' '));
        measured_ =
            Measured{text_, font(),
                     QSize(metrics.boundingRect(text_).width() + 2 * slant, metrics.height())};
    }
    return measured_->extent;
}

void Caption::fit() {
    // Grow evenly around the box so that the whole text, slanted italics included, is painted.
    const QSize extent = text_extent();
    const int extra_w = std::max(0, extent.width() - box_rect_.width());
    const int extra_h = std::max(0, extent.height() - box_rect_.height());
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
