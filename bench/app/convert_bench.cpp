// CONVERT on a 1 MB chat text, measured in the shown window: a click on CONVERT until the result
// is painted, against putting the same result into the result field and painting it. The
// difference is what the button itself costs over showing its result: reading the source field,
// the layout mapping and the string conversions around it.
//
// Both sides end with the same paint step: every posted event is delivered, which includes the
// update request that repaints whatever changed and flushes the frame.

#include "app/nimbra_app.h"
#include "conversion/varnolite_convertor.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t source_chars = 1'000'000;
constexpr std::size_t line_chars = 80;

// Ukrainian chat phrases as typed with the English layout active, plus the odd smiley.
QString make_chat_text() {
    static constexpr std::array<const char*, 24> words{
        "ghbdsn", "zr",  "cghfdb",    "lzre.",  "ljhjuf", "vbie",   "cmjujlys", "pfdnhf",
        "ds",     "nfr", "yt",        "pyf.",   "rjkb",   "ghjcnj", "lfdfq",    "e",
        "vtyt",   "lj",  "pecnhsyts", "lhepsd", "jr",     "ojcm",   "hfpjv",    "nfv"};
    static constexpr std::array<const char*, 6> tails{"", ",", "?", "!", " )))", "."};
    std::uint32_t state = 20240601;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u; // fixed sequence on every machine
        return (state >> 8) % bound;
    };
    QString text;
    text.reserve(static_cast<qsizetype>(source_chars + line_chars));
    QString line;
    while (static_cast<std::size_t>(text.size()) < source_chars) {
        line.clear();
        while (static_cast<std::size_t>(line.size()) < line_chars - 12) {
            if (!line.isEmpty()) {
                line += u' ';
            }
            line += QLatin1String(words[next(words.size())]);
            if (next(5) == 0) {
                line += QLatin1String(tails[next(tails.size())]);
            }
        }
        text += line;
        text += u'\n';
    }
    text.truncate(static_cast<qsizetype>(source_chars));
    return text;
}

// Counts paint events of one widget, to check that a paint step really painted the result.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Fixture {
    nimbra::NIMBRAApp app;
    QString source;
    QString expected;
    PaintCounter result_paints;

    Fixture() {
        app.window()->show();
        if (!QTest::qWaitForWindowExposed(app.window())) {
            std::fputs("nimbra_convert_bench: the window was never exposed\n", stderr);
        }
        source = make_chat_text();
        app.varnolite_main_screen_base_text_textinput->set_text(source);
        expected = QString::fromStdU32String(nimbra::varnolite_convertor::get_text(
            source.toStdU32String(), nimbra::varnolite_convertor::english_to_ukrainian));
        app.varnolite_main_screen_converted_text_textinput->viewport()->installEventFilter(
            &result_paints);
        paint_step();
    }

    // The common end of both measurements.
    void paint_step() { QCoreApplication::sendPostedEvents(); }

    // Starts each measurement from an empty result field, outside the timed part.
    void reset() {
        app.varnolite_main_screen_converted_text_textinput->clear();
        paint_step();
    }

    void click_convert() {
        auto* button = app.varnolite_main_screen_convert_button;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    void set_result_only() {
        app.varnolite_main_screen_converted_text_textinput->set_text(expected);
    }

    // Runs one step and checks it left the expected result on screen.
    bool check(void (Fixture::*step)(), const char* what) {
        reset();
        const int before = result_paints.count;
        (this->*step)();
        paint_step();
        bool ok = true;
        if (app.varnolite_main_screen_converted_text_textinput->text() != expected) {
            std::fprintf(stderr, "nimbra_convert_bench: %s left a different result\n", what);
            ok = false;
        }
        if (result_paints.count == before) {
            std::fprintf(stderr, "nimbra_convert_bench: %s did not repaint the result\n", what);
            ok = false;
        }
        return ok;
    }
};

std::unique_ptr<Fixture> fixture;

void timed_steps(benchmark::State& state, void (Fixture::*step)()) {
    for (auto _ : state) {
        fixture->reset();
        const auto start = std::chrono::steady_clock::now();
        ((*fixture).*step)();
        fixture->paint_step();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.counters["chars"] = static_cast<double>(fixture->source.size());
}

void BM_ClickConvertToResultShown(benchmark::State& state) {
    timed_steps(state, &Fixture::click_convert);
}

void BM_SetResultTextAlone(benchmark::State& state) {
    timed_steps(state, &Fixture::set_result_only);
}

// The pieces the click adds, one by one, to see where an overhead comes from.
void BM_Part_ReadSourceField(benchmark::State& state) {
    for (auto _ : state) {
        std::u32string text =
            fixture->app.varnolite_main_screen_base_text_textinput->text().toStdU32String();
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_Part_LayoutMapping(benchmark::State& state) {
    const std::u32string source = fixture->source.toStdU32String();
    for (auto _ : state) {
        std::u32string result = nimbra::varnolite_convertor::get_text(
            source, nimbra::varnolite_convertor::english_to_ukrainian);
        benchmark::DoNotOptimize(result.data());
    }
}

void BM_Part_ResultToQString(benchmark::State& state) {
    const std::u32string result = fixture->expected.toStdU32String();
    for (auto _ : state) {
        QString text = QString::fromStdU32String(result);
        benchmark::DoNotOptimize(text.data());
    }
}

// Each click and each set is one repetition of one iteration, so the reported median is the
// median of single measurements. Repetitions of the two run interleaved in random order (see
// main), so a change in machine load hits both sides alike.
constexpr int measurements = 30;
BENCHMARK(BM_ClickConvertToResultShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(measurements)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_SetResultTextAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(measurements)
    ->DisplayAggregatesOnly();

constexpr int part_iterations = 10;
constexpr int part_repetitions = 5;
BENCHMARK(BM_Part_ReadSourceField)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(part_iterations)
    ->Repetitions(part_repetitions)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_Part_LayoutMapping)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(part_iterations)
    ->Repetitions(part_repetitions)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_Part_ResultToQString)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(part_iterations)
    ->Repetitions(part_repetitions)
    ->DisplayAggregatesOnly();

// The console report, followed by the click's overhead over setting the text alone, from the
// medians of the repetitions.
class OverheadReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved report stays plain text.
    OverheadReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto click = medians_.find("BM_ClickConvertToResultShown");
        const auto alone = medians_.find("BM_SetResultTextAlone");
        if (click == medians_.end() || alone == medians_.end() || alone->second <= 0) {
            return;
        }
        const double overhead = (click->second / alone->second - 1.0) * 100.0;
        std::printf("\nmedian click to result shown: %.1f ms\n", click->second);
        std::printf("median set result text alone: %.1f ms\n", alone->second);
        std::printf(
            "click overhead over setting the text alone: %+.1f %% (target: at most +50 %%)\n",
            overhead);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt_app(argc, argv);
    // Interleaved repetitions unless the command line says otherwise (later flags win).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) {
        return 1;
    }

    fixture = std::make_unique<Fixture>();
    if (!fixture->check(&Fixture::click_convert, "clicking CONVERT") ||
        !fixture->check(&Fixture::set_result_only, "setting the result")) {
        return 1;
    }

    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}
