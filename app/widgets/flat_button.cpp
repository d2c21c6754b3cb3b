#include "app/widgets/flat_button.h"

#include "app/widgets/accessible_factory.h"
#include "app/widgets/caption.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace nimbra {

FlatButton::FlatButton(const QString& text, int pixel_size, const QColor& fill,
                       const QColor& text_color, QWidget* parent)
    : QAbstractButton(parent), label_(text), fill_(fill), text_color_(text_color) {
    install_accessible_factory();
    // The text is kept here rather than in QAbstractButton, which would make "&" a mnemonic.
    setAccessibleName(text);
    setFont(caption_font(pixel_size));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::pressed, this, [this] { emit press(this); });
    connect(this, &QAbstractButton::clicked, this, [this] { emit release(this); });
}

void FlatButton::nextCheckState() {
    // An option is checked by its handler, which knows what was chosen; a click only asks. Qt
    // also calls this on the option chosen before, when its set checks another: that one goes.
    if (isChecked()) {
        setChecked(false);
    }
}

bool is_activation_key(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Select;
}

void FlatButton::key_down() {
    if (key_held_ || isDown()) {
        return;
    }
    key_held_ = true;
    setDown(true);
    emit press(this);
}

void FlatButton::key_up() {
    if (!key_held_) {
        return;
    }
    key_held_ = false;
    setDown(false);
    const QPointer<FlatButton> alive(this);
    releasing_by_key_ = true;
    emit release(this);
    if (alive) {
        releasing_by_key_ = false;
    }
}

void FlatButton::key_abort() {
    if (!key_held_) {
        return;
    }
    key_held_ = false;
    setDown(false);
    emit cancel(this);
}

void FlatButton::keyPressEvent(QKeyEvent* event) {
    constexpr auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (is_activation_key(event->key())) {
        // With Ctrl, Alt or Meta the key is not meant for the button; QAbstractButton would
        // still take Space, so it does not get these.
        if (event->modifiers() & chords) {
            event->ignore();
        } else if (!event->isAutoRepeat()) {
            key_down();
        }
    } else if (event->key() == Qt::Key_Escape && key_held_) {
        key_abort();
    } else {
        QAbstractButton::keyPressEvent(event);
    }
}

void FlatButton::keyReleaseEvent(QKeyEvent* event) {
    if (is_activation_key(event->key())) {
        if (!event->isAutoRepeat()) {
            key_up();
        }
    } else {
        QAbstractButton::keyReleaseEvent(event);
    }
}

void FlatButton::focusInEvent(QFocusEvent* event) {
    // QAbstractButton would take every other option of a set out of the Tab order here; Tab is
    // to reach each option, the arrow keys move within a set as well.
    QWidget::focusInEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

void FlatButton::focusOutEvent(QFocusEvent* event) {
    key_abort();
    QAbstractButton::focusOutEvent(event);
}

void FlatButton::set_fill(const QColor& fill) {
    if (fill == fill_) {
        return;
    }
    fill_ = fill;
    update();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool was_down = isDown() && event->button() == Qt::LeftButton;
    const bool over = hitButton(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    if (was_down && !over) {
        emit cancel(this);
    }
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    if (!label_.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(text_color_);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, label_);
    }
}

FlatButton* make_hotspot(const QColor& transparent_fill, const QString& accessible_name,
                         QWidget* parent) {
    auto* hotspot = new FlatButton(QString(), 1, transparent_fill, Qt::transparent, parent);
    hotspot->setAccessibleName(accessible_name);
    return hotspot;
}

} // namespace nimbra
