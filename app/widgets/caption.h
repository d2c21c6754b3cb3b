#pragma once

#include "app/widgets/boxed_widget.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <optional>

namespace nimbra {

// The captions' font at `pixel_size`: the application's family, bold, italic, underlined and
// struck through.
QFont caption_font(int pixel_size);

// Centred text with bold, italic, underline and strikethrough; takes no pointer input.
// Text wider or taller than the box overflows it evenly on both sides instead of being cut.
class Caption : public BoxedWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE set_text)
    Q_PROPERTY(QColor color READ color)
public:
    Caption(const QString& text, int pixel_size, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString& text);
    QColor color() const { return color_; }
    // The caption's own box in its parent, without the overflow margin.
    QRect box_rect() const { return box_rect_; }
    void set_box_rect(const QRect& rect) override;
    // A decorative caption only draws part of a button's text or picture: assistive technology
    // reads the button, by its own name, and not this caption.
    bool decorative() const { return decorative_; }
    void set_decorative(bool decorative) { decorative_ = decorative; }

    // While one of these lives, a caption given a box or a text measures it later, once, when the
    // last one ends: in its last box and with the font it has then. The window builds each screen
    // apart and then moves it in, and its captions take their family from the window: held, they
    // never load the fonts they had before, and each text is measured once.
    class HeldFits {
    public:
        HeldFits();
        ~HeldFits();
        HeldFits(const HeldFits&) = delete;
        HeldFits& operator=(const HeldFits&) = delete;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Fits now, or when the last HeldFits ends.
    void fit_when_free();
    void fit();
    // The room the text takes, slanted italics included; measured again only when the text or
    // the font has changed since.
    QSize text_extent();
    struct Measured {
        QString text;
        QFont font;
        QSize extent;
    };
    QString text_;
    QColor color_;
    QRect box_rect_;
    bool decorative_ = false;
    bool fit_held_ = false;
    std::optional<Measured> measured_;
};

} // namespace nimbra
