#pragma once

#include "app/widgets/overlay.h"

namespace nimbra {

// A 1.2 px rectangle drawn above a widget's content, always on the widget's current box.
class Outline : public Overlay {
    Q_OBJECT
public:
    static Outline* attach(QWidget* target, const QColor& color);
    static constexpr double line_width = 1.2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Outline(QWidget* target, const QColor& color);
};

// The dark and the light outline.
Outline* update_rect(QWidget* target);
Outline* update_rect_light(QWidget* target);

} // namespace nimbra
