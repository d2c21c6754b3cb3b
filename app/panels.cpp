#include "app/panels.h"

#include "app/nimbra_app.h"
#include "app/widgets/thin_scroll_bar_style.h"

#include <QEvent>
#include <QKeyEvent>

namespace nimbra {

namespace {

bool is_enter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Ctrl+Enter in either field of a panel works CONVERT as a click does: its press handler when
// Enter goes down, its release handler when Enter comes up (Ctrl may be let go first), its
// cancel handler when the field loses focus in between. The field gets no line break. Whether
// Enter is held is the button's own key state: while a field has focus, only these keys can hold
// it.
class ConvertKeys : public QObject {
public:
    ConvertKeys(FlatButton* convert, std::initializer_list<QWidget*> fields)
        : QObject(convert), convert_(convert) {
        for (QWidget* field : fields) {
            field->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (is_enter(key->key()) && (key->modifiers() & Qt::ControlModifier)) {
                if (!key->isAutoRepeat()) {
                    convert_->key_down();
                }
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (is_enter(key->key()) && convert_->key_held()) {
                if (!key->isAutoRepeat()) {
                    convert_->key_up();
                }
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            convert_->key_abort();
            break;
        default:
            break;
        }
        return false;
    }

private:
    FlatButton* convert_;
};

} // namespace

FreeContainer* make_screen(const char* name, const QString& title) {
    auto* screen = new FreeContainer;
    screen->setObjectName(QLatin1String(name));
    screen->setAccessibleName(title);
    return screen;
}

ConverterPanel add_converter_panel(FreeContainer* screen, const ConverterPanelSpec& spec) {
    const auto add_field = [&](const char* name, const QString& hint, const QString& label,
                               const Box& box) {
        auto* field = screen->add_named(
            new TextField(hint, spec.look, converter_panel::field_margin), name, box);
        field->setAccessibleName(label);
        spec.outline(field);
        return field;
    };
    ConverterPanel panel;
    panel.source = add_field(spec.source_name, spec.source_hint, spec.source_label,
                             converter_panel::source_box);
    panel.result = add_field(spec.result_name, spec.result_hint, spec.result_label,
                             converter_panel::result_box);
    panel.convert = screen->add_named(
        new FlatButton(QStringLiteral("CONVERT"), text_size::body, spec.look.fill, spec.look.text),
        spec.convert_name, converter_panel::convert_box);
    spec.outline(panel.convert);

    TextField* const result = panel.result;
    for (TextField* field : {panel.source, panel.result}) {
        use_thin_scroll_bars(field);
        field->set_length_limit(text_limit);
        QObject::connect(field, &TextField::paste_refused, result, [result] {
            result->set_text(QString::fromLatin1(text_too_long_message));
        });
    }
    new ConvertKeys(panel.convert, {panel.source, panel.result});
    QObject::connect(panel.convert, &FlatButton::press, spec.app, spec.on_press);
    QObject::connect(panel.convert, &FlatButton::release, spec.app, spec.on_release);
    QObject::connect(panel.convert, &FlatButton::cancel, spec.app, spec.on_cancel);
    return panel;
}

std::array<Caption*, 5> add_go_to_column(FreeContainer* screen,
                                         const std::array<QString, 3>& title_pieces,
                                         const QColor& color, const QString& name_prefix) {
    const std::array<QString, 5> texts{QStringLiteral("GO"), QStringLiteral("TO"), title_pieces[0],
                                       title_pieces[1], title_pieces[2]};
    std::array<Caption*, 5> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = screen->add_named(new Caption(texts[i], text_size::side, color),
                                     name_prefix + QChar(u'a' + static_cast<char16_t>(i)),
                                     go_to_column::part_boxes[i]);
        parts[i]->set_decorative(true); // the hotspot above them is read by its name
    }
    return parts;
}

} // namespace nimbra
