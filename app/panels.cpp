#include "panels.h"

namespace nimbra {

FreeContainer* make_screen(const char* name) {
    auto* screen = new FreeContainer;
    screen->setObjectName(QLatin1String(name));
    return screen;
}

ConverterPanel add_converter_panel(FreeContainer* screen, const ConverterPanelSpec& spec) {
    ConverterPanel panel;
    panel.source = new TextField(spec.source_hint, spec.look, converter_panel::field_margin);
    panel.source->setObjectName(spec.source_name);
    spec.outline(panel.source);
    screen->add_widget(panel.source, converter_panel::source_box);

    panel.result = new TextField(spec.result_hint, spec.look, converter_panel::field_margin);
    panel.result->setObjectName(spec.result_name);
    spec.outline(panel.result);
    screen->add_widget(panel.result, converter_panel::result_box);

    panel.convert = new FlatButton(QStringLiteral("CONVERT"), converter_panel::button_font,
                                   spec.look.fill, spec.look.text);
    panel.convert->setObjectName(spec.convert_name);
    spec.outline(panel.convert);
    screen->add_widget(panel.convert, converter_panel::convert_box);
    return panel;
}

std::array<Caption*, 5> add_go_to_column(FreeContainer* screen,
                                         const std::array<QString, 3>& title_pieces,
                                         const QColor& color, const QString& name_prefix) {
    const std::array<QString, 5> texts{QStringLiteral("GO"), QStringLiteral("TO"), title_pieces[0],
                                       title_pieces[1], title_pieces[2]};
    std::array<Caption*, 5> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = new Caption(texts[i], go_to_column::font, color);
        parts[i]->setObjectName(name_prefix + QChar(u'a' + static_cast<char16_t>(i)));
        screen->add_widget(parts[i], go_to_column::part_boxes[i]);
    }
    return parts;
}

} // namespace nimbra
