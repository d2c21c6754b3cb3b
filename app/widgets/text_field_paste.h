#pragma once
// How texts go into a TextField: long texts in few paragraphs with the right wrapping, pastes and
// drops as plain text within the field's limit, at a cost that does not grow with the field.

#include <QString>
#include <QTextOption>
#include <cstddef>

class QMimeData;
class QTextCursor;
class QTextDocument;

namespace nimbra {

// `text` as it goes into a field. Every paragraph of a document costs Qt a node, a format and a
// layout of its own: a million short lines as a million paragraphs take seconds to go in. So a
// long text (see long_text) goes in as paragraphs of up to 64 lines (or about long_paragraph
// characters), joined inside by line separators, which Qt lays out and shows exactly like
// paragraph breaks and which TextField::text() reads back as '\n'. Line ends are first made
// '\n', as Qt would make them: "\r\n" and a lone '\r' each end one line.
QString with_grouped_lines(const QString& text);

// Whether `text` has a run of more than TextField::long_run units without a place where a line
// may break. Qt wraps such a run anywhere, but only after measuring the whole run again for every
// line it fills, which grows with the square of its length.
bool has_long_run(const QString& text);

// The wrap mode for a field that holds `whole_text`: anywhere when it has a long run, else at
// word boundaries.
QTextOption::WrapMode wrap_for(const QString& whole_text);

// Whether a paste or drop offers plain text. A clipboard that nobody owns, or whose owner has gone
// or does not answer, offers no formats at all, and one that holds only an image or other data
// offers no text. The formats are asked for once first: every question to an owner that does not
// answer waits for it in vain, and a question for one format asks again for all of them while
// none have come.
bool offers_text(const QMimeData* source);

// Whether the document of `cursor` would hold more than `limit` characters (code points) with
// its selection replaced by `pasted`. Code points never outnumber UTF-16 units, so they are
// counted only when the units alone are over the limit.
bool over_limit(QTextDocument* document, const QTextCursor& cursor, const QString& pasted,
                std::size_t limit);

// What replacing the selection of `cursor` by `pasted` does to the wrapping. Only the pasted
// text and the text within twice TextField::long_run units of it are looked at, so a short paste
// costs the same in any field.
struct PasteWrap {
    // A long run reaches into the pasted text: the field wraps anywhere from now on.
    bool joins_long_run = false;
    // The field wraps anywhere and the paste cuts or replaces part of a long run: whether it still
    // needs to is known only from the whole text, once the paste is in.
    bool may_cut_long_run = false;
};
PasteWrap paste_wrap(QTextDocument* document, const QTextCursor& cursor, const QString& pasted,
                     bool wrapping_anywhere);

} // namespace nimbra
