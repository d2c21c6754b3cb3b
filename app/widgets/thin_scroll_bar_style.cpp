#include "app/widgets/thin_scroll_bar_style.h"

#include "app/widgets/overlays_on_top.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QRectF>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace nimbra {

ThinScrollBarStyle::ThinScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return slider_min;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl part, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr) {
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect groove = bar->rect;
    const int length = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    const int handle = range <= 0
                           ? length
                           : std::clamp(static_cast<int>(static_cast<qint64>(length) *
                                                         bar->pageStep / (range + bar->pageStep)),
                                        std::min(slider_min, length), length);
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                        : QRect(groove.left() + from, groove.top(), size, groove.height());
    };
    switch (part) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return span(start, handle);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + handle, length - start - handle);
    default:
        return {}; // no arrow buttons, no first/last buttons
    }
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option, QPainter* painter,
                                            const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(bar->rect, bar->palette.color(QPalette::Base));
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) != 0 &&
                        (bar->state & (State_Sunken | State_MouseOver)) != 0;
    QColor handle = bar->palette.color(QPalette::Text);
    handle.setAlphaF(active ? 0.6f : 0.35f);
    const QRectF slider =
        QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(handle);
    const double radius = std::min(slider.width(), slider.height()) / 2;
    painter->drawRoundedRect(slider, radius, radius);
    painter->restore();
}

void use_thin_scroll_bars(QWidget* area) {
    auto* scroll_area = qobject_cast<QAbstractScrollArea*>(area);
    if (scroll_area == nullptr) {
        return;
    }
    // Widgets do not own their style; this one lives as long as the field.
    auto* style = new ThinScrollBarStyle;
    style->setParent(area);
    auto* on_top = new OverlaysOnTop(area);
    for (QScrollBar* bar : {scroll_area->verticalScrollBar(), scroll_area->horizontalScrollBar()}) {
        bar->setStyle(style);
        bar->parentWidget()->installEventFilter(on_top); // the bar's container
    }
}

} // namespace nimbra
