#pragma once

#include "app/widgets/overlay.h"

namespace nimbra {

// A ring drawn inside a widget while it holds focus that came from the keyboard (Tab, Shift+Tab
// or a key that switched the screen). A mouse click, or focus given any other way, leaves the
// widget looking as it does at rest.
class FocusRing : public Overlay {
    Q_OBJECT
public:
    static FocusRing* attach(QWidget* target, const QColor& color);
    static constexpr int line_width = 2;
    static constexpr int inset = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusRing(QWidget* target, const QColor& color);
    bool from_keyboard_ = false;
};

// The ring of `target`, or nullptr.
FocusRing* focus_ring_of(const QWidget* target);

} // namespace nimbra
