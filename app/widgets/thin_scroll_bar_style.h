#pragma once

#include <QProxyStyle>

namespace nimbra {

// A scroll bar with no arrow buttons: the groove in the field's fill, a rounded handle in its
// text colour. Everything else is left to Fusion, the program's style.
class ThinScrollBarStyle : public QProxyStyle {
public:
    static constexpr int extent = 8;
    static constexpr int slider_min = 24;

    ThinScrollBarStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};

// Scroll bars of `area` drawn thin, in the field's own colours: its fill as the groove and its
// text colour, faded, as the handle.
void use_thin_scroll_bars(QWidget* area);

} // namespace nimbra
