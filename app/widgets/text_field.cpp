#include "widgets/text_field.h"

#include "text_bridge.h"

#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace nimbra {

namespace {

// Paragraphs at least this long keep their shaped glyphs (see FieldDocumentLayout).
constexpr int long_paragraph = 4096;
// Texts at least this long (UTF-16 units) go in with the vertical scroll bar held (see
// ScrollBarHold).
constexpr qsizetype long_text = 4096;

// Qt's plain-text layout with one change: a long paragraph keeps its shaped glyphs once it is laid
// out. Without them every repaint, cursor move and cursor blink itemizes, shapes and clears the
// buffers of the whole paragraph again, which for a million characters takes a large part of a
// second each time.
class FieldDocumentLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int removed, int added) override {
        const int end = from + added;
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= end; block = block.next()) {
            if (block.length() >= long_paragraph) {
                block.layout()->setCacheEnabled(true);
            }
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
};

// A long text's lines go in as paragraphs of up to this many lines, joined inside by line
// separators (see with_grouped_lines).
constexpr int lines_per_paragraph = 64;

// `text` as it goes into a field. Every paragraph of a document costs Qt a node, a format and a
// layout of its own: a million short lines as a million paragraphs take seconds to go in. So a
// long text's lines go in as paragraphs of up to lines_per_paragraph lines (or about
// long_paragraph characters), joined inside by line separators, which Qt lays out and shows
// exactly like paragraph breaks and which TextField::text() reads back as '\n'. Line ends are
// first made '\n', as Qt would make them: "\r\n" and a lone '\r' each end one line.
QString with_grouped_lines(const QString& text) {
    if (text.size() < long_text) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    int lines = 0;
    qsizetype paragraph_start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') {
            out.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
        }
        if (++lines < lines_per_paragraph && out.size() - paragraph_start < long_paragraph) {
            out.append(QChar::LineSeparator);
        } else {
            out.append(u'\n');
            lines = 0;
            paragraph_start = out.size();
        }
    }
    return out;
}

// Whether `text` has a run of more than TextField::long_run units without a place where a line may
// break that overlaps or touches the units from..to. Qt wraps such a run anywhere, but only after
// measuring the whole run again for every line it fills, which grows with the square of its length.
bool has_long_run_at(const QString& text, qsizetype from, qsizetype to) {
    if (text.size() <= TextField::long_run) {
        return false;
    }
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype previous = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1 && previous <= to;
         at = breaks.toNextBoundary()) {
        if (at - previous > TextField::long_run && at >= from) {
            return true;
        }
        previous = at;
    }
    return false;
}

bool has_long_run(const QString& text) {
    return has_long_run_at(text, 0, text.size());
}

QTextOption::WrapMode wrap_for(const QString& whole_text) {
    return has_long_run(whole_text) ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The document's text from `from` to `to` (positions), paragraph breaks included.
QString text_between(QTextDocument* document, int from, int to) {
    QTextCursor range(document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText();
}

// How far on either side of a paste its runs are looked at. A paste changes only the runs that
// reach it, and one that reaches it from further away than this is a long run in any case.
constexpr int paste_margin = 2 * static_cast<int>(TextField::long_run);

// The text on either side of a selection that is to be replaced, up to paste_margin units each.
struct PasteSurroundings {
    QString before;
    QString after;
};

PasteSurroundings surroundings_of(QTextDocument* document, const QTextCursor& cursor) {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int last = document->characterCount() - 1;
    return {text_between(document, std::max(0, start - paste_margin), start),
            text_between(document, end, std::min(last, end + paste_margin))};
}

// Whether the document of `cursor` would hold more than `limit` characters (code points) with
// its selection replaced by `pasted`. Code points never outnumber UTF-16 units, so they are
// counted only when the units alone are over the limit.
bool over_limit(QTextDocument* document, const QTextCursor& cursor, const QString& pasted,
                std::size_t limit) {
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    const qsizetype units = document->characterCount() - 1 - selected + pasted.size();
    if (static_cast<std::size_t>(units) <= limit) {
        return false;
    }
    const QString whole = document->toRawText();
    const QStringView view(whole);
    return code_point_count(view.first(cursor.selectionStart())) + code_point_count(pasted) +
               code_point_count(view.sliced(cursor.selectionEnd())) >
           limit;
}

// Whether a paste or drop offers plain text. A clipboard that nobody owns, or whose owner has gone
// or does not answer, offers no formats at all, and one that holds only an image or other data
// offers no text. The formats are asked for once first: every question to an owner that does not
// answer waits for it in vain, and a question for one format asks again for all of them while
// none have come.
bool offers_text(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty() && source->hasText();
}

// Shows the vertical scroll bar of `field` while a long text goes in, and lets it hide again
// afterwards if the text fits after all. Otherwise the bar appears only after the text is laid
// out, the viewport narrows and the whole text is laid out a second time.
class ScrollBarHold {
public:
    ScrollBarHold(QPlainTextEdit* field, qsizetype incoming)
        : field_(incoming >= long_text && field->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                     ? field
                     : nullptr) {
        if (field_ != nullptr) {
            field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
    }
    ~ScrollBarHold() {
        if (field_ != nullptr) {
            field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    }
    ScrollBarHold(const ScrollBarHold&) = delete;
    ScrollBarHold& operator=(const ScrollBarHold&) = delete;

private:
    QPlainTextEdit* field_;
};

} // namespace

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
// pasted text and the text within paste_margin of it are scanned (PasteSurroundings), and the
// limit is checked by arithmetic on sizes (over_limit), so a short paste costs the same in any
// field.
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
    const PasteSurroundings around = surroundings_of(document(), cursor);
    const qsizetype paste_start = around.before.size();
    const bool long_run_joined = has_long_run_at(around.before + pasted + around.after, paste_start,
                                                 paste_start + pasted.size());
    if (long_run_joined && wordWrapMode() != QTextOption::WrapAnywhere) {
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
    // Wrapping anywhere may end when the paste cuts or replaces the run that needed it; only then
    // is the whole text looked at again, once the paste is in.
    const bool long_run_cut =
        !long_run_joined && wordWrapMode() == QTextOption::WrapAnywhere &&
        has_long_run_at(around.before + cursor.selectedText() + around.after, paste_start,
                        paste_start + (cursor.selectionEnd() - cursor.selectionStart()));
    {
        const ScrollBarHold hold(this, pasted.size());
        // One edit that builds the paragraphs once; Qt's own paste builds them in a separate
        // document first and then copies them over.
        cursor.insertText(with_grouped_lines(pasted));
        setTextCursor(cursor);
    }
    if (long_run_cut && !has_long_run(text())) {
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    ensureCursorVisible();
}

} // namespace nimbra
