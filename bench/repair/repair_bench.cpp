// Throughput of the word-by-word repair on 10 MB of chat text with the cache ready, beside the
// whole-text conversion of the same text (--auto), and how long opening the repair takes from
// the cache.

#include "chat_text.h"
#include "repairer.h"
#include "xkb_keys.h"
#include "varnolite_convertor.h"

#include <benchmark/benchmark.h>

namespace {

using namespace nimbra;

constexpr std::size_t input_bytes = std::size_t{10} << 20;

const repair::KeyboardLayouts& us_ua() {
    static const repair::KeyboardLayouts layouts =
        keyboard::keys_of(keyboard::parse_layout_list("us,ua"));
    return layouts;
}

const std::string& text() {
    static const std::string chat = bench::chat_text(input_bytes);
    return chat;
}

void BM_SmartRepair(benchmark::State& state) {
    const repair::Repairer repairer = repair::Repairer::open(us_ua()); // builds the cache if need be
    for (auto _ : state) {
        benchmark::DoNotOptimize(repairer.repair(text()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_SmartRepair)->Unit(benchmark::kMillisecond);

void BM_WholeTextAuto(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(varnolite_convertor::get_text_utf8(
            text(), varnolite_convertor::detect_direction_utf8(text())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WholeTextAuto)->Unit(benchmark::kMillisecond);

void BM_OpenFromCache(benchmark::State& state) {
    repair::Repairer::open(us_ua()); // the cache is ready from here on
    for (auto _ : state) {
        benchmark::DoNotOptimize(repair::Repairer::open(us_ua()));
    }
}
BENCHMARK(BM_OpenFromCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
