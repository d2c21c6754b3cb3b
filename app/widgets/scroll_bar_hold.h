#pragma once

#include <QtGlobal>

class QPlainTextEdit;

namespace nimbra {

// Texts at least this long (UTF-16 units) go in with the vertical scroll bar held (see
// ScrollBarHold) and with their lines grouped (see with_grouped_lines).
inline constexpr qsizetype long_text = 4096;

// Shows the vertical scroll bar of `field` while a long text goes in, and lets it hide again
// afterwards if the text fits after all. Otherwise the bar appears only after the text is laid
// out, the viewport narrows and the whole text is laid out a second time.
class ScrollBarHold {
public:
    ScrollBarHold(QPlainTextEdit* field, qsizetype incoming);
    ~ScrollBarHold();
    ScrollBarHold(const ScrollBarHold&) = delete;
    ScrollBarHold& operator=(const ScrollBarHold&) = delete;

private:
    QPlainTextEdit* field_;
};

} // namespace nimbra
