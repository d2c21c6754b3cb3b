#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

namespace nimbra {

// One plain fill with caption-style text. Emits press when the pointer goes down on it, release
// when it is let go over it, and cancel when it is let go elsewhere. Tab reaches it; Space, Enter
// and Return act as the pointer does: press when the key goes down, release when it comes up,
// cancel when focus leaves while the key is held. A click never moves the focus to it.
//
// The text is painted as it is: "&" is an ordinary character and makes no shortcut. It is also
// the accessible name unless another name is set.
//
// A checkable button (an option of a set) is never checked by a click, a key or an assistive
// technology's action: its handlers check it, and its set unchecks the others, so its checked
// state is always the program's own. click() is one whole click, press and release, as the
// assistive technology's action makes it.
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

    // The caption that names the set an option belongs to: assistive technology reads the option
    // as labelled by it, and with its place in the set.
    void set_group_caption(QWidget* caption) { group_caption_ = caption; }
    QWidget* group_caption() const { return group_caption_; }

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
    void nextCheckState() override;

private:
    QString label_;
    QColor fill_;
    QColor text_color_;
    QPointer<QWidget> group_caption_;
    bool key_held_ = false;
    bool releasing_by_key_ = false;
};

// True for the keys that activate a focused button.
bool is_activation_key(int key);

// An invisible button laid over captions or pictures to make them clickable.
FlatButton* make_hotspot(const QColor& transparent_fill, const QString& accessible_name,
                         QWidget* parent = nullptr);

} // namespace nimbra
