#include "app/text_bridge.h"

namespace nimbra {

std::u32string to_u32(QStringView text) {
    std::u32string out;
    out.resize(static_cast<std::size_t>(text.size()));
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    std::size_t used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            out[used++] = QChar::surrogateToUcs4(unit, in[i + 1]);
            ++i;
        } else {
            out[used++] = unit;
        }
    }
    out.resize(used);
    return out;
}

std::size_t code_point_count(QStringView text) {
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    std::size_t pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (QChar::isHighSurrogate(in[i]) && QChar::isLowSurrogate(in[i + 1])) {
            ++pairs;
            ++i;
        }
    }
    return static_cast<std::size_t>(n) - pairs;
}

QString from_u32(std::u32string_view text) {
    qsizetype units = static_cast<qsizetype>(text.size());
    for (const char32_t c : text) {
        units += (c > 0xFFFF && c <= 0x10FFFF) ? 1 : 0;
    }
    QString out(units, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (const char32_t c : text) {
        if (c > 0xFFFF && c <= 0x10FFFF) {
            *dst++ = QChar::highSurrogate(c);
            *dst++ = QChar::lowSurrogate(c);
        } else if (c > 0x10FFFF) {
            *dst++ = QChar::ReplacementCharacter; // not a code point; engines never make these
        } else {
            *dst++ = static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace nimbra
