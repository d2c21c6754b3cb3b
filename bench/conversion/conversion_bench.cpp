// Throughput of the engines on 10 MB buffers of chat text, each beside a plain copy of the same
// buffer in the same run. Bytes per second count the input buffer: 10 MB of UTF-32 (2.5 million
// characters) for the functions the window calls, 10 MB of UTF-8 for the *_utf8 ones that
// nimbra-text calls; so each figure compares with the copy of its kind. The stream_* ones take
// the UTF-8 buffer as the filter reads it: in pieces of its reading buffer, or a line at a time.

#include "bench/conversion/chat_text.h"
#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_stream.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "conversion/varnolite_stream.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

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

// ---- streamed, what nimbra-text runs over its input ----

// The filter's reading buffer.
constexpr std::size_t piece_bytes = std::size_t{128} << 10;

// `text` cut into whole characters of about `size` bytes, or into lines when `size` is 0.
std::vector<std::string_view> pieces_of(std::string_view text, std::size_t size) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t cut = size == 0 ? std::min(text.find('\n'), text.size() - 1) + 1
                                          : utf8::boundary_before(text, size);
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return pieces;
}

// Both directions' mappers made afresh, as the filter makes them for its first inputs.
void stream_layout_start(benchmark::State& state) {
    for (auto _ : state) {
        varnolite_stream::LayoutMapper to_ukrainian(varnolite_convertor::english_to_ukrainian);
        varnolite_stream::LayoutMapper to_english(varnolite_convertor::ukrainian_to_english);
        benchmark::DoNotOptimize(&to_ukrainian);
        benchmark::DoNotOptimize(&to_english);
    }
}

// A mapper made and run over the buffer in reading-buffer pieces.
void stream_layout_utf8(benchmark::State& state) {
    const std::vector<std::string_view> pieces = pieces_of(text_utf8(), piece_bytes);
    for (auto _ : state) {
        varnolite_stream::LayoutMapper mapper(varnolite_convertor::english_to_ukrainian);
        for (const std::string_view piece : pieces) {
            benchmark::DoNotOptimize(mapper.map(piece).data());
        }
    }
    finish(state, text_utf8());
}

// The explainer with the built-in Ukrainian table over the buffer in pieces of `piece_size` bytes
// (0: a line at a time).
void stream_explain_utf8(benchmark::State& state, std::size_t piece_size) {
    const std::vector<std::string_view> pieces = pieces_of(text_utf8(), piece_size);
    for (auto _ : state) {
        std::size_t written = 0;
        sorvandine_stream::RuleStream stream(
            sorvandine_rules::default_ua(),
            [&written](std::string_view bytes) { written += bytes.size(); });
        for (const std::string_view piece : pieces) {
            stream.write(piece);
        }
        stream.finish();
        benchmark::DoNotOptimize(written);
    }
    finish(state, text_utf8());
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
BENCHMARK(stream_layout_start)->Unit(benchmark::kMicrosecond);
BENCHMARK(stream_layout_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream_explain_utf8, pieces, piece_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream_explain_utf8, lines, 0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
