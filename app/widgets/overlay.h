#pragma once

#include <QColor>
#include <QWidget>

namespace nimbra {

// A drawing in one colour above a target widget's content, on the target's current box and above
// whatever the target adds later; takes no pointer input and no focus.
class Overlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color)
public:
    QColor color() const { return color_; }

protected:
    Overlay(QWidget* target, const QColor& color);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor color_;
};

} // namespace nimbra
