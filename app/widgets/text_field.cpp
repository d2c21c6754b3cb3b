#include "app/widgets/text_field.h"

#include "app/widgets/field_document_layout.h"
#include "app/widgets/scroll_bar_hold.h"
#include "app/widgets/text_field_paste.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace nimbra {

TextField::TextField(const QString& hint, const FieldLook& look, int margin, QWidget* parent)
    : QPlainTextEdit(parent), look_(look) {
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new FieldDocumentLayout(text));
    setDocument(text);
    setFrameShape(QFrame::NoFrame);
    setFont(field_font());
    setPalette(field_palette(palette(), look));
    viewport()->setAutoFillBackground(true);
    setBackgroundVisible(false);
    document()->setDocumentMargin(margin);
    setPlaceholderText(hint);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // Back to wrapping at word boundaries once the text that needed more is gone.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere &&
            document()->characterCount() <= long_run) {
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
    });
}

// Fast path for long texts: every way a whole text comes in (set_text, paste, drop) picks the
// wrap mode for it first (wrap_for), holds the scroll bar (ScrollBarHold) and groups its lines
// into few paragraphs (with_grouped_lines), so the document is built and laid out once, in time
// linear in its length. Only a paragraph with a run that has no break at all is wrapped anywhere;
// word wrapping breaks that run at the same places, and only words elsewhere in such a paragraph
// may break inside.
void TextField::set_text(const QString& text) {
    // As setPlainText() does: the old text and its undo history go, the new text is no undo step,
    // and the cursor and view start at the top. setPlainText() itself selects the new text inside
    // its edit, which lays the whole text out once more before the edit's own layout.
    clear();
    if (const QTextOption::WrapMode wrap = wrap_for(text); wordWrapMode() != wrap) {
        setWordWrapMode(wrap);
    }
    const ScrollBarHold hold(this, text.size());
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor(document()).insertText(with_grouped_lines(text));
    document()->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
}

QString TextField::text() const {
    // The raw text keeps no-break spaces, which toPlainText() would turn into plain ones.
    QString text = document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u'\n';
        }
    }
    return text;
}

bool TextField::canInsertFromMimeData(const QMimeData* source) const {
    return !isReadOnly() && offers_text(source);
}

// Pastes and drops take the plain text alone, and never hand the source to Qt's own paste, which
// fails on a source with no formats at all. Fast path for a paste into a long text: only the
// pasted text and the text near it are scanned (paste_wrap), and the limit is checked by
// arithmetic on sizes (over_limit), so a short paste costs the same in any field.
void TextField::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) {
        return;
    }
    const QString pasted = source->text();
    if (pasted.isEmpty()) {
        return;
    }
    QTextCursor cursor = textCursor();
    if (length_limit_ != 0 && over_limit(document(), cursor, pasted, length_limit_)) {
        emit paste_refused(this);
        return;
    }
    const PasteWrap wrap =
        paste_wrap(document(), cursor, pasted, wordWrapMode() == QTextOption::WrapAnywhere);
    if (wrap.joins_long_run && wordWrapMode() != QTextOption::WrapAnywhere) {
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
    {
        const ScrollBarHold hold(this, pasted.size());
        // One edit that builds the paragraphs once; Qt's own paste builds them in a separate
        // document first and then copies them over.
        cursor.insertText(with_grouped_lines(pasted));
        setTextCursor(cursor);
    }
    if (wrap.may_cut_long_run && !has_long_run(text())) {
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    ensureCursorVisible();
}

} // namespace nimbra
