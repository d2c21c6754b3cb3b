#pragma once

#include <QRect>
#include <QWidget>

namespace nimbra {

// A widget that takes its box's pixel rectangle from a FreeContainer in its own way instead of as
// its geometry: a caption grows around it to fit its text, a container places its own widgets.
class BoxedWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void set_box_rect(const QRect& rect) = 0;
};

} // namespace nimbra
