// Micro-benchmark of the in-memory line pipeline: the main loop's read_line
// and format_line (which calls analyse_line) over a generated 16 MiB program,
// with both files in memory and the console a memory screen, so that only the
// per-line work is timed. Beside it, the limit any such pass has: finding each
// line end with memchr and copying the line with memcpy.
#include "prg_source.h"
#include "run/start_up.h"

#include "format/format_line.h"
#include "input/read_line.h"
#include "run/run_state.h"
#include "support/fake_host.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

const std::string& source() {
    static const std::string text = make_prg_source(16u << 20);
    return text;
}

// Fresh run state, the source as filvar_1 and the sink as filvar_2 (memory
// files of the fake host), as a run has them when the main loop starts.
void start_run(std::string& sink) {
    console_start_in_memory("");
    init_run_state();
    fake_source("BENCH.PRG", source());
    fake_sink("file.out", sink);
    file_assign(run_state.filvar_1, "BENCH.PRG");
    file_open_read(run_state.filvar_1);
    file_assign(run_state.filvar_2, "file.out");
    file_create(run_state.filvar_2);
}

void end_run() {
    file_close(run_state.filvar_2);
    file_close(run_state.filvar_1);
    last_io_error();
}

// read_line, analyse_line and format_line over the whole source.
void pipeline(benchmark::State& state) {
    std::string sink;
    sink.reserve(source().size() * 2);
    for (auto _ : state) {
        start_run(sink);
        while (!run_state.input_ended) {
            read_line();
            format_line();
        }
        end_run();
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
    state.counters["out_bytes"] = static_cast<double>(sink.size());
}
BENCHMARK(pipeline)->Unit(benchmark::kMillisecond);

// read_line alone: every line an ordinary one, as continued stays clear.
void reader_only(benchmark::State& state) {
    std::string sink;
    for (auto _ : state) {
        start_run(sink);
        while (!run_state.input_ended) read_line();
        end_run();
        benchmark::DoNotOptimize(run_state.line_buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
}
BENCHMARK(reader_only)->Unit(benchmark::kMillisecond);

// The limit: each line found with memchr and copied with memcpy into an output
// buffer, the least a line-by-line pass over the bytes has to do.
void memchr_memcpy_limit(benchmark::State& state) {
    const std::string& text = source();
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        char* o = out.data();
        while (p < end) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* next = lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
            std::memcpy(o, p, static_cast<std::size_t>(next - p));
            o += next - p;
            p = next;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(memchr_memcpy_limit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
