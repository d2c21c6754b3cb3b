#pragma once

#include "app/widgets/field_look.h"

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>

namespace nimbra {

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

} // namespace nimbra
