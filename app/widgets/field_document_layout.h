#pragma once

#include <QPlainTextDocumentLayout>

namespace nimbra {

// Paragraphs at least this long keep their shaped glyphs (see FieldDocumentLayout).
inline constexpr int long_paragraph = 4096;

// Qt's plain-text layout with one change: a long paragraph keeps its shaped glyphs once it is laid
// out. Without them every repaint, cursor move and cursor blink itemizes, shapes and clears the
// buffers of the whole paragraph again, which for a million characters takes a large part of a
// second each time.
class FieldDocumentLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int removed, int added) override;
};

} // namespace nimbra
