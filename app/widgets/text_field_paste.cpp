#include "app/widgets/text_field_paste.h"

#include "app/text_bridge.h"
#include "app/widgets/field_document_layout.h"
#include "app/widgets/scroll_bar_hold.h"
#include "app/widgets/text_field.h"

#include <QMimeData>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace nimbra {

namespace {

// A long text's lines go in as paragraphs of up to this many lines, joined inside by line
// separators (see with_grouped_lines).
constexpr int lines_per_paragraph = 64;

// How far on either side of a paste its runs are looked at. A paste changes only the runs that
// reach it, and one that reaches it from further away than this is a long run in any case.
constexpr int paste_margin = 2 * static_cast<int>(TextField::long_run);

// Whether `text` has a long run (see has_long_run) that overlaps or touches the units from..to.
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

// The document's text from `from` to `to` (positions), paragraph breaks included.
QString text_between(QTextDocument* document, int from, int to) {
    QTextCursor range(document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText();
}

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

} // namespace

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

bool has_long_run(const QString& text) {
    return has_long_run_at(text, 0, text.size());
}

QTextOption::WrapMode wrap_for(const QString& whole_text) {
    return has_long_run(whole_text) ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

bool offers_text(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty() && source->hasText();
}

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

PasteWrap paste_wrap(QTextDocument* document, const QTextCursor& cursor, const QString& pasted,
                     bool wrapping_anywhere) {
    const PasteSurroundings around = surroundings_of(document, cursor);
    const qsizetype paste_start = around.before.size();
    PasteWrap wrap;
    wrap.joins_long_run = has_long_run_at(around.before + pasted + around.after, paste_start,
                                          paste_start + pasted.size());
    wrap.may_cut_long_run =
        !wrap.joins_long_run && wrapping_anywhere &&
        has_long_run_at(around.before + cursor.selectedText() + around.after, paste_start,
                        paste_start + (cursor.selectionEnd() - cursor.selectionStart()));
    return wrap;
}

} // namespace nimbra
