#pragma once
// The program's small set of widget styles, each painting itself so its look can be tested.

#include "theme.h"

#include <QAbstractButton>
#include <QAnyStringView>
#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

namespace nimbra {

// A widget that takes its box's pixel rectangle from a FreeContainer in its own way instead of as
// its geometry: a caption grows around it to fit its text, a container places its own widgets.
class BoxedWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void set_box_rect(const QRect& rect) = 0;
};

// Places each widget attached to it in that widget's fractional box. The widgets on the screen
// are drawn in the order they were shown, later ones on top. A widget taken off the screen stays
// attached (a hidden child, with its box and its contents) until it is shown again. Showing a
// widget that is on the screen, or taking off one that is not, does nothing.
class FreeContainer : public BoxedWidget {
    Q_OBJECT
public:
    explicit FreeContainer(QWidget* parent = nullptr);

    // Attaches `widget` with `box` and shows it on top; one on the screen already keeps its box.
    void add_widget(QWidget* widget, const Box& box);
    // Names `widget`, adds it in `box` and hands it back, typed as given.
    template <class W> W* add_named(W* widget, QAnyStringView name, const Box& box) {
        widget->setObjectName(name);
        add_widget(widget, box);
        return widget;
    }
    // Attaches `widget` with `box` but keeps it off the screen until put_back().
    void attach_hidden(QWidget* widget, const Box& box);
    // Shows an attached widget again, on top, in the box it was last given. A widget that was
    // never attached has no box and is left alone.
    void put_back(QWidget* widget);
    // Takes a widget off the screen; it stays attached.
    void remove_widget(QWidget* widget);
    // Gives an attached widget a new box.
    void set_box(QWidget* widget, const Box& box);

    // Whether `widget` is on the screen.
    bool contains(const QWidget* widget) const;
    // The widgets on the screen, bottom first.
    const std::vector<QWidget*>& items() const { return shown_; }
    // The box of an attached widget, on the screen or not.
    std::optional<Box> box_of(const QWidget* widget) const;

    // Takes `rect` as its geometry and places its widgets in it at once, even while hidden
    // (a hidden widget gets its resize event only when it is shown).
    void set_box_rect(const QRect& rect) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        Box box;
    };
    Item* item_of(const QWidget* widget);
    const Item* item_of(const QWidget* widget) const;
    Item& attach(QWidget* widget, const Box& box);
    void place(const Item& item);
    void relayout();

    std::vector<Item> attached_; // in the order attached
    std::vector<QWidget*> shown_;
};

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    QString text_;
    QColor color_;
    QRect box_rect_;
};

// One plain fill with caption-style text. Emits press when the pointer goes down on it, release
// when it is let go over it, and cancel when it is let go elsewhere. Tab reaches it; Space, Enter
// and Return act as the pointer does: press when the key goes down, release when it comes up,
// cancel when focus leaves while the key is held. A click never moves the focus to it.
//
// The text is painted as it is: "&" is an ordinary character and makes no shortcut. It is also
// the accessible name unless another name is set.
class FlatButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(QColor fill READ fill WRITE set_fill)
    Q_PROPERTY(QColor text_color READ text_color)
public:
    FlatButton(const QString& text, int pixel_size, const QColor& fill, const QColor& text_color,
               QWidget* parent = nullptr);

    QString text() const { return label_; }
    QColor fill() const { return fill_; }
    void set_fill(const QColor& fill);
    QColor text_color() const { return text_color_; }

    // The key half of a click, for keys that act on this button from elsewhere too.
    void key_down();
    void key_up();
    void key_abort();
    bool key_held() const { return key_held_; }
    // True while the release handlers run for a key that came up.
    bool releasing_by_key() const { return releasing_by_key_; }

signals:
    void press(nimbra::FlatButton* button);
    void release(nimbra::FlatButton* button);
    void cancel(nimbra::FlatButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString label_;
    QColor fill_;
    QColor text_color_;
    bool key_held_ = false;
    bool releasing_by_key_ = false;
};

// True for the keys that activate a focused button.
bool is_activation_key(int key);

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

// Scroll bars of `area` drawn thin, in the field's own colours: its fill as the groove and its
// text colour, faded, as the handle.
void use_thin_scroll_bars(QWidget* area);

// An invisible button laid over captions or pictures to make them clickable.
FlatButton* make_hotspot(const QColor& transparent_fill, const QString& accessible_name,
                         QWidget* parent = nullptr);

// Look shared by the text fields of a screen.
struct FieldLook {
    QColor fill;
    QColor text;
    QColor hint;
};

// Multi-line text field. Texts of a million characters in any shape (one endless word, many
// short lines, any script) go in and are shown with one layout of the text.
class TextField : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QColor fill READ fill)
public:
    TextField(const QString& hint, const FieldLook& look, int margin, QWidget* parent = nullptr);
    QColor fill() const { return look_.fill; }
    // The text as typed or set; line and paragraph separators read as '\n'.
    QString text() const;
    void set_text(const QString& text);
    QString hint() const { return placeholderText(); }
    void set_hint(const QString& hint) { setPlaceholderText(hint); }

    // Pastes and drops take plain text only; a source without text changes nothing.
    // A paste or drop that would leave the field with more than this many characters (code
    // points) is refused with paste_refused; 0 means no limit.
    void set_length_limit(std::size_t characters) { length_limit_ = characters; }
    std::size_t length_limit() const { return length_limit_; }

    // A paragraph with a run this long that has no line-break opportunity is wrapped anywhere.
    static constexpr qsizetype long_run = 1024;

signals:
    void paste_refused(nimbra::TextField* field);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    FieldLook look_;
    std::size_t length_limit_ = 0;
};

// Single-line text field.
class LineField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor fill READ fill)
public:
    LineField(const QString& hint, const FieldLook& look, int margin, QWidget* parent = nullptr);
    QColor fill() const { return look_.fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FieldLook look_;
};

// An image drawn into its box, stretched or with its aspect ratio kept, at an opacity; takes no
// pointer input so clicks reach whatever lies beneath.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Stretch, KeepAspect };
    Picture(const QString& path, Fit fit, double opacity, QWidget* parent = nullptr);

    QString path() const { return path_; }
    Fit fit() const { return fit_; }
    double opacity() const { return opacity_; }
    // Decodes the picture on first use, so pictures off screen cost nothing at start. On a screen
    // with more than one device pixel per px the double-size drawing ("name@2x.png") is used
    // where there is one.
    const QPixmap& pixmap() const;
    bool loaded() const { return !pixmap().isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    mutable QPixmap pixmap_;
    mutable bool decoded_ = false;
    mutable bool decoded_double_ = false;
    Fit fit_;
    double opacity_;
};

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
