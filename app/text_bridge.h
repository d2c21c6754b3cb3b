#pragma once
// Moving field texts between Qt's UTF-16 and the engines' one-code-point-per-character strings.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra {

// Surrogate pairs become one character; a lone surrogate is kept as it is, so nothing typed is
// lost on the way through an engine and back.
std::u32string to_u32(QStringView text);
QString from_u32(std::u32string_view text);

// Characters as the engines count them: a surrogate pair is one, so is a lone surrogate.
std::size_t code_point_count(QStringView text);

} // namespace nimbra
