#include "panels.h"

namespace nimbra {

ConverterPanel make_converter_panel(const QString& source_hint, const QString& result_hint,
                                    const FieldLook& look, const QColor& button_fill) {
    ConverterPanel panel;
    panel.source = new TextField(source_hint, look, converter_panel::field_margin);
    panel.result = new TextField(result_hint, look, converter_panel::field_margin);
    panel.convert = new FlatButton(QStringLiteral("CONVERT"), converter_panel::button_font,
                                   button_fill, look.text);
    return panel;
}

std::array<Caption*, 5> make_go_to_column(const std::array<QString, 3>& title_pieces,
                                          const QColor& color, const QString& name_prefix) {
    const std::array<QString, 5> texts{QStringLiteral("GO"), QStringLiteral("TO"),
                                       title_pieces[0], title_pieces[1], title_pieces[2]};
    std::array<Caption*, 5> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = new Caption(texts[i], go_to_column::font, color);
        parts[i]->setObjectName(name_prefix + QChar(u'a' + static_cast<char16_t>(i)));
    }
    return parts;
}

} // namespace nimbra
