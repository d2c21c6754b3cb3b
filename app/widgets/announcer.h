#pragma once

#include <QString>
#include <QWidget>

namespace nimbra {

// What the window says to a screen reader without moving the focus: a notification that is never
// drawn. Each say() names it with the message and tells assistive technology that it shows, which
// screen readers read out at once, wherever the focus is. Keep it hidden: it has no look.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent = nullptr);

    // Says `message`, cut to its first max_length characters at a character's end.
    void say(const QString& message);

    static constexpr qsizetype max_length = 200;
};

} // namespace nimbra
