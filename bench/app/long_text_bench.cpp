// Long texts in the shown window: pasting 1,000,000 characters into the layout converter's source
// field, and CONVERT on them, each until the field is painted, for texts of several shapes; and
// CONVERT in the explainer with five custom rules that would make a text of 11.5 million
// characters. Prints wall and CPU times; the figures go into docs/performance.md.
//
// A paste is Ctrl+V delivered to the focused source field with the text on the clipboard; a
// measurement ends after every posted event has been delivered, which includes the repaint of the
// changed fields. Each shape is measured `runs` times, alternating with the others, and the
// median is printed, with its ratio to the spaced text of the same length (the first shape). Last
// comes the paste of one word at the end of the full field (ms).
//
// nimbra_long_text_bench [runs] [only the shapes whose name holds this] [characters]

#include "app/nimbra_app.h"
#include "app/text_bridge.h"
#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/varnolite_convertor.h"
#include "tests/app/repeated_text.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using nimbra::NIMBRAApp;

qsizetype characters = 1'000'000;

struct Shape {
    const char* name;
    QString text;
};

std::vector<Shape> shapes() {
    const auto repeated = [n = static_cast<std::size_t>(characters)](const QString& unit) {
        return nimbra::testing::repeated(unit, n);
    };
    return {
        {"spaced (Latin words)", repeated(QStringLiteral("ghbdsn zr cghfdb lzre. ljhjuf vbie "))},
        {"one unbroken word", repeated(QStringLiteral("g"))},
        {"short lines", repeated(QStringLiteral("ghb\nzr\nljhjuf)))\n"))},
        {"empty lines", repeated(QStringLiteral("\n"))},
        {"all Cyrillic", repeated(QStringLiteral("привіт як справи дякую дуже "))},
        {"emoji", repeated(QString::fromUcs4(U"\U0001F600\U0001F602\U0001F60D", 3))},
    };
}

struct Clock {
    timespec wall{};
    timespec cpu{};
    static Clock now() {
        Clock c;
        clock_gettime(CLOCK_MONOTONIC, &c.wall);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c.cpu);
        return c;
    }
    static double ms(const timespec& a, const timespec& b) {
        return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
               static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
    }
};

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs `step`, then delivers every posted event (the repaint among them).
template <class Step> Timing timed(Step&& step) {
    const Clock start = Clock::now();
    step();
    QCoreApplication::sendPostedEvents();
    const Clock stop = Clock::now();
    return {Clock::ms(start.wall, stop.wall), Clock::ms(start.cpu, stop.cpu)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void click(nimbra::FlatButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

[[noreturn]] void fail(const char* what, const char* shape) {
    std::fprintf(stderr, "nimbra_long_text_bench: %s left a different text (%s)\n", what, shape);
    std::exit(1);
}

struct Figures {
    std::vector<double> paste_wall, paste_cpu, convert_wall, convert_cpu, word_wall;
};

void measure_shapes(NIMBRAApp& app, int runs, const QString& only) {
    nimbra::TextField* source = app.varnolite_main_screen_base_text_textinput;
    nimbra::TextField* result = app.varnolite_main_screen_converted_text_textinput;
    std::vector<Shape> all = shapes();
    std::erase_if(
        all, [&](const Shape& shape) { return !QString::fromLatin1(shape.name).contains(only); });
    if (all.empty()) {
        return;
    }
    std::vector<QString> expected;
    for (const Shape& shape : all) {
        expected.push_back(nimbra::from_u32(nimbra::varnolite_convertor::get_text(
            nimbra::to_u32(shape.text), nimbra::varnolite_convertor::english_to_ukrainian)));
    }
    std::vector<Figures> figures(all.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            source->clear();
            result->clear();
            QGuiApplication::clipboard()->setText(all[i].text);
            source->setFocus();
            QCoreApplication::sendPostedEvents();

            const Timing paste =
                timed([&] { QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier); });
            if (source->text() != all[i].text) {
                fail("the paste", all[i].name);
            }
            const Timing convert = timed([&] { click(app.varnolite_main_screen_convert_button); });
            if (result->text() != expected[i]) {
                fail("CONVERT", all[i].name);
            }
            // One more word at the end of the full field.
            QGuiApplication::clipboard()->setText(QStringLiteral("cdsn"));
            source->moveCursor(QTextCursor::End);
            QCoreApplication::sendPostedEvents();
            const Timing word =
                timed([&] { QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier); });
            if (source->text().size() != all[i].text.size() + 4) {
                fail("the paste of one word", all[i].name);
            }
            figures[i].word_wall.push_back(word.wall);
            figures[i].paste_wall.push_back(paste.wall);
            figures[i].paste_cpu.push_back(paste.cpu);
            figures[i].convert_wall.push_back(convert.wall);
            figures[i].convert_cpu.push_back(convert.cpu);
        }
    }

    std::printf("%lld characters, VARNOLITE, median of %d (ms; CPU in brackets)\n",
                static_cast<long long>(characters), runs);
    std::printf("%-22s %16s %8s %16s %8s %9s\n", "shape", "paste", "vs spaced", "CONVERT",
                "vs spaced", "+1 word");
    const double spaced_paste = median(figures[0].paste_wall);
    const double spaced_convert = median(figures[0].convert_wall);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const double paste = median(figures[i].paste_wall);
        const double convert = median(figures[i].convert_wall);
        std::printf("%-22s %7.0f (%6.0f) %8.2fx %7.0f (%6.0f) %8.2fx %9.2f\n", all[i].name, paste,
                    median(figures[i].paste_cpu), paste / spaced_paste, convert,
                    median(figures[i].convert_cpu), convert / spaced_convert,
                    median(figures[i].word_wall));
    }
}

// '' -> 16 x a, a -> 16 x b, b -> 16 x c, c -> 16 x d, d -> 16 x e on ten x.
void measure_five_rules(NIMBRAApp& app) {
    const std::array<std::pair<const char*, QString>, 5> rules{{
        {"", QString(16, QLatin1Char('a'))},
        {"a", QString(16, QLatin1Char('b'))},
        {"b", QString(16, QLatin1Char('c'))},
        {"c", QString(16, QLatin1Char('d'))},
        {"d", QString(16, QLatin1Char('e'))},
    }};
    app.sorvandine_go_to_settings_screen(app.sorvandine_main_screen_change_settings_button);
    app.sorvandine_select_custom_rule(app.sorvandine_settings_screen_custom_rule_button);
    for (std::size_t row = 0; row < rules.size(); ++row) {
        app.sorvandine_settings_screen_rule_rows[row].from->setText(
            QString::fromLatin1(rules[row].first));
        app.sorvandine_settings_screen_rule_rows[row].to->setText(rules[row].second);
    }
    app.sorvandine_save_custom(app.sorvandine_settings_screen_save_button);
    const QString source(10, QLatin1Char('x'));
    app.sorvandine_main_screen_original_text_textinput->set_text(source);
    app.sorvandine_main_screen_translated_text_textinput->clear();
    QCoreApplication::sendPostedEvents();

    const std::size_t would_be = nimbra::sorvandine_text_convertor::apply(
                                     nimbra::to_u32(source), nimbra::sorvandine_rules::custom())
                                     .size();
    const Timing convert = timed([&] { click(app.sorvandine_main_screen_convert_button); });
    const QString shown = app.sorvandine_main_screen_translated_text_textinput->text();
    std::printf("\nfive custom rules on ten x (the rules would make %zu characters)\n", would_be);
    std::printf("CONVERT to result shown: %.1f ms (CPU %.1f ms)\n", convert.wall, convert.cpu);
    std::printf("shown: %s\n", qPrintable(shown.left(120)));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt_app(argc, argv);
    // [runs] [only the shapes whose name holds this] [characters]; the five rules run only
    // when no shapes are picked out.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc > 3) {
        characters = std::max(1, std::atoi(argv[3]));
    }
    NIMBRAApp app;
    app.window()->show();
    if (!QTest::qWaitForWindowExposed(app.window())) {
        std::fputs("nimbra_long_text_bench: the window was never exposed\n", stderr);
        return 1;
    }
    measure_shapes(app, runs, only);
    if (only.isEmpty()) {
        app.varnolite_go_to_sorvandine(app.varnolite_main_screen_go_to_sorvandine_button);
        measure_five_rules(app);
    }
    return 0;
}
