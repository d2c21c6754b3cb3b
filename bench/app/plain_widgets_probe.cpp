// Start-up probe for the same window built from Qt's own widgets: the baseline for the window's
// own costs. The same tree as the program's window (three screens in a root over a background,
// the text fields, buttons, captions, rule fields, outlines and focus rings, in the same places,
// the same ones hidden), each widget a stock one with the default font and style: QLabel for a
// caption, QPushButton for a button, QPlainTextEdit and QLineEdit for the fields, an empty
// QWidget for a picture, an outline or a focus ring; captions, pictures, outlines and rings take
// no pointer input, as the window's do. No bundled font, no pictures, no window
// icon, no accessibility factory. Same application settings and same first-paint exit as
// nimbra_startup_probe.

#include "bench/app/probe_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <initializer_list>

namespace {

struct Place {
    int x;
    int y;
    int w;
    int h;
};

struct Named {
    const char* text;
    Place place;
};

// Takes no pointer input, as the window's captions, pictures, outlines and focus rings do: the
// pointer reaches the widget beneath them, and shows that widget's cursor.
QWidget* drawing_only(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

// An outline over `target`, and a hidden focus ring when it takes focus.
void decorate(QWidget* target, bool focusable) {
    auto* outline = drawing_only(new QWidget(target));
    outline->setGeometry(target->rect());
    if (focusable) {
        auto* ring = drawing_only(new QWidget(target));
        ring->setGeometry(target->rect());
        ring->hide();
    }
}

QWidget* placed(QWidget* widget, QWidget* parent, const Place& p) {
    widget->setParent(parent);
    widget->setGeometry(p.x, p.y, p.w, p.h);
    return widget;
}

void captions(QWidget* screen, std::initializer_list<Named> list) {
    for (const Named& c : list) {
        placed(drawing_only(new QLabel(QString::fromUtf8(c.text))), screen, c.place);
    }
}

QPushButton* button(QWidget* screen, const char* text, const Place& p, bool outlined) {
    auto* b =
        static_cast<QPushButton*>(placed(new QPushButton(QString::fromUtf8(text)), screen, p));
    if (outlined) {
        decorate(b, true);
    } else {
        auto* ring = drawing_only(new QWidget(b)); // the focus ring alone
        ring->hide();
    }
    return b;
}

void text_fields(QWidget* screen, const char* source_hint, const char* result_hint) {
    for (const auto& [hint, y] : {std::pair{source_hint, 90}, std::pair{result_hint, 342}}) {
        auto* field = new QPlainTextEdit;
        field->setPlaceholderText(QString::fromUtf8(hint));
        placed(field, screen, {320, y, 464, 198});
        decorate(field, true);
    }
    button(screen, "CONVERT", {624, 294, 160, 42}, true);
}

void go_to_column(QWidget* screen, const char* a, const char* b, const char* c) {
    captions(screen, {{"GO", {0, 42, 80, 48}},
                      {"TO", {40, 66, 80, 60}},
                      {a, {3, 102, 90, 60}},
                      {b, {0, 138, 112, 60}},
                      {c, {8, 174, 80, 60}}});
}

QWidget* screen(QWidget* root) {
    auto* s = new QWidget(root);
    s->setGeometry(root->rect());
    return s;
}

void build(QWidget* window) {
    auto* root = new QWidget(window);
    root->setGeometry(window->rect());
    auto* dark_background = drawing_only(new QWidget(root));
    dark_background->hide();
    auto* background = drawing_only(new QWidget(root));
    background->setGeometry(root->rect());

    QWidget* explainer = screen(root);
    text_fields(explainer, "text...", "explanation...");
    captions(explainer, {{"RULE: DEFAULT", {541, 546, 278, 48}},
                         {"LANG: UA", {437, 546, 134, 48}},
                         {"SORVANDINE", {456, 24, 400, 48}}});
    go_to_column(explainer, "VAR", "NO", "LITE");
    button(explainer, "", {8, 546, 56, 42}, false);
    button(explainer, "", {8, 6, 120, 204}, false);
    placed(drawing_only(new QWidget), explainer, {8, 546, 56, 42});
    explainer->hide();

    QWidget* settings = screen(root);
    captions(settings, {{"SETTINGS", {-4, 24, 248, 48}},
                        {"EXPLAIN IN", {-7, 72, 302, 42}},
                        {"RULE", {1, 132, 238, 42}},
                        {"graphics: pelunka", {-1, 507, 186, 48}},
                        {"design: dravosk", {-5, 528, 250, 48}},
                        {"developer: kestravel", {12, 549, 240, 48}}});
    for (const Named& b :
         {Named{"UA", {416, 72, 120, 42}}, Named{"RUS", {536, 72, 120, 42}},
          Named{"ENG", {656, 72, 120, 42}}, Named{"DEFAULT", {456, 132, 160, 42}},
          Named{"CUSTOM", {616, 132, 160, 42}}, Named{"SAVE", {536, 546, 240, 42}}}) {
        button(settings, b.text, b.place, true);
    }
    for (const Named& b : {Named{"", {0, 516, 184, 24}}, Named{"", {0, 540, 240, 24}},
                           Named{"", {0, 564, 264, 24}}}) {
        button(settings, b.text, b.place, false);
    }
    for (int row = 0; row < 5; ++row) {
        for (const int x : {24, 408}) {
            auto* field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("rule..."));
            placed(field, settings, {x, 189 + 54 * row, 368, 45});
            decorate(field, true);
        }
    }
    settings->hide();

    QWidget* converter = screen(root);
    text_fields(converter, "english...", "ukrainian...");
    button(converter, "", {8, 474, 96, 120}, false);
    captions(
        converter,
        {{"ENG", {3, 480, 90, 60}}, {"UA", {0, 534, 80, 60}}, {"VARNOLITE", {464, 24, 400, 48}}});
    go_to_column(converter, "SOR", "VAND", "INE");
    button(converter, "", {8, 6, 120, 204}, false);
    placed(drawing_only(new QWidget), converter, {20, 528, 56, 18});
}

} // namespace

int main(int argc, char* argv[]) {
    return probe::run_plain_window(argc, argv, build);
}
