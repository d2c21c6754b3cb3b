// Throughput of the engines on 10 MB buffers of chat text, each beside a plain copy of the same
// buffer in the same run. Bytes per second count the input buffer: 10 MB of UTF-32 (2.5 million
// characters) for the functions the window calls, 10 MB of UTF-8 for the *_utf8 ones that
// nimbra-text calls; so each figure compares with the copy of its kind.

#include "chat_text.h"
#include "sorvandine_rules.h"
#include "sorvandine_text_convertor.h"
#include "utf8.h"
#include "varnolite_convertor.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace nimbra;

constexpr std::size_t input_bytes = 10'000'000;

const std::string& text_utf8() {
    static const std::string text = bench::chat_text(input_bytes);
    return text;
}

const std::u32string& text_u32() {
    static const std::u32string text = [] {
        std::u32string all = utf8::decode(text_utf8());
        all.resize(all.rfind(U'\n', input_bytes / sizeof(char32_t)) + 1); // whole lines
        return all;
    }();
    return text;
}

// Five custom rules, one of them the empty pattern.
const sorvandine_rules::RuleTable& custom_table() {
    static const sorvandine_rules::RuleTable table =
        sorvandine_rules::build_custom(sorvandine_rules::CustomRows{{{U":)", U"🙂"},
                                                                     {U")))", U"!"},
                                                                     {U"lol", U"laughing out loud"},
                                                                     {U"привіт", U"hi"},
                                                                     {U"", U"|"}}});
    return table;
}

template <class Text> void finish(benchmark::State& state, const Text& input) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size() * sizeof(input[0])));
}

template <class Text, class Function>
void run(benchmark::State& state, const Text& input, Function function) {
    for (auto _ : state) {
        auto result = function(input);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    finish(state, input);
}

// ---- UTF-32, what the window calls ----

void copy_u32(benchmark::State& state) {
    run(state, text_u32(), [](const std::u32string& t) { return std::u32string(t); });
}

void get_text_u32(benchmark::State& state) {
    run(state, text_u32(),
        [](const std::u32string& t) { return varnolite_convertor::get_text(t, "0"); });
}

void convert_default_u32(benchmark::State& state) {
    run(state, text_u32(), [](const std::u32string& t) {
        return sorvandine_text_convertor::convert(t, "ua", "default");
    });
}

void apply_custom_u32(benchmark::State& state) {
    run(state, text_u32(), [](const std::u32string& t) {
        return sorvandine_text_convertor::apply(t, custom_table());
    });
}

// ---- UTF-8, what nimbra-text calls ----

void copy_utf8(benchmark::State& state) {
    run(state, text_utf8(), [](const std::string& t) { return std::string(t); });
}

void validate_utf8(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8::find_invalid(text_utf8()));
    }
    finish(state, text_utf8());
}

void get_text_utf8(benchmark::State& state) {
    run(state, text_utf8(),
        [](const std::string& t) { return varnolite_convertor::get_text_utf8(t, "0"); });
}

void convert_default_utf8(benchmark::State& state) {
    run(state, text_utf8(), [](const std::string& t) {
        return sorvandine_text_convertor::convert_utf8(t, "ua", "default");
    });
}

void apply_custom_utf8(benchmark::State& state) {
    run(state, text_utf8(), [](const std::string& t) {
        return sorvandine_text_convertor::apply_utf8(t, custom_table());
    });
}

void count_letters_utf8(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(varnolite_convertor::count_letters_utf8(text_utf8()));
    }
    finish(state, text_utf8());
}

void decode_utf8(benchmark::State& state) {
    run(state, text_utf8(), [](const std::string& t) { return utf8::decode(t); });
}

void encode_utf8(benchmark::State& state) {
    run(state, text_u32(), [](const std::u32string& t) { return utf8::encode(t); });
}

} // namespace

BENCHMARK(copy_u32)->Unit(benchmark::kMillisecond);
BENCHMARK(get_text_u32)->Unit(benchmark::kMillisecond);
BENCHMARK(convert_default_u32)->Unit(benchmark::kMillisecond);
BENCHMARK(apply_custom_u32)->Unit(benchmark::kMillisecond);
BENCHMARK(copy_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(validate_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(get_text_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(convert_default_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(apply_custom_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(count_letters_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(encode_utf8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
