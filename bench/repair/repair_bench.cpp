// Throughput of the word-by-word repair on 10 MB of chat text with the cache ready, with two
// layouts (us,ua) and three (us,ua,ru), beside the whole-text conversion of the same text
// (--auto); how long opening the repair takes from the cache, and reading the layouts' keys.

#include "bench/conversion/chat_text.h"
#include "conversion/varnolite_convertor.h"
#include "keyboard/layout_names.h"
#include "keyboard/xkb_keys.h"
#include "repair/repairer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace nimbra;

constexpr std::size_t input_bytes = std::size_t{10} << 20;

// The layouts of each benchmark's argument: two (us,ua) or three (us,ua,ru).
const repair::KeyboardLayouts& layouts(std::int64_t count) {
    static const repair::KeyboardLayouts two =
        keyboard::keys_of(keyboard::parse_layout_list("us,ua"));
    static const repair::KeyboardLayouts three =
        keyboard::keys_of(keyboard::parse_layout_list("us,ua,ru"));
    return count == 3 ? three : two;
}

const std::string& text() {
    static const std::string chat = bench::chat_text(input_bytes);
    return chat;
}

void BM_SmartRepair(benchmark::State& state) {
    // builds the cache if need be
    const repair::Repairer repairer = repair::Repairer::open(layouts(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(repairer.repair(text()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_SmartRepair)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WholeTextAuto(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(varnolite_convertor::get_text_utf8(
            text(), varnolite_convertor::detect_direction_utf8(text())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WholeTextAuto)->Unit(benchmark::kMillisecond);

void BM_OpenFromCache(benchmark::State& state) {
    repair::Repairer::open(layouts(state.range(0))); // the cache is ready from here on
    for (auto _ : state) {
        benchmark::DoNotOptimize(repair::Repairer::open(layouts(state.range(0))));
    }
}
BENCHMARK(BM_OpenFromCache)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Reading the layouts' keys from xkeyboard-config, which nimbra-fix and nimbra-text --smart do on
// each start when the X server gives none.
void BM_LayoutsFromXkeyboardConfig(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyboard::keys_of(keyboard::parse_layout_list("us,ua")));
    }
}
BENCHMARK(BM_LayoutsFromXkeyboardConfig)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
