// libFuzzer target: the line pipeline (read_line, analyse_line, format_line)
// over arbitrary bytes, with the source and file.out in memory, the way the
// main loop runs it. Besides the sanitizers' own checks it asks, after every
// input, that no byte was lost or invented (tests/support/pipeline_oracle.h), that the
// reader counted every eighth bit it stripped, and that the structure marker
// stands in the output exactly when a structure error was found, on the line
// marker_line names. And it runs the byte-at-a-time model of the pipeline
// (tests/support/reference_pipeline) over the same bytes, which must give the
// same file.out, state and screen.
//
// Built with -DVORN_FUZZ=ON by clang; fuzz/run.sh builds and runs it.
#include "format/format_line.h"
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/pipeline_oracle.h"
#include "support/reference_pipeline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A fatal file error cannot happen in memory; if one does, it is a finding.
[[noreturn]] void exit_is_a_finding(int exit_code) {
    std::fprintf(stderr, "vorn_fuzz: the run ended with exit code %d\n", exit_code);
    std::abort();
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "vorn_fuzz: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_exit_hook(exit_is_a_finding);
    return 0;
}

// The model runs first, so that run_state is the program's for the checks
// after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const pipeline_result model = run_reference_pipeline(source);
    const pipeline_result program = run_program_pipeline(source);
    if (program.close_error != 0)
        finding("closing the memory files gave error " + std::to_string(program.close_error));
    if (program.output != model.output) finding("file.out differs from the model's");
    if (program.state != model.state)
        finding("the state differs from the model's:\n" + program.state + "model:\n" + model.state);
    if (program.screen != model.screen) finding("the screen differs from the model's");
    const std::string& output = program.output;

    const long long stripped = pipeline_oracle::high_bytes_read(source);
    if (run_state.n_stripped != stripped)
        finding("n_stripped is " + std::to_string(run_state.n_stripped) + ", the source has " +
                std::to_string(stripped) + " bytes with the eighth bit set");

    if (!pipeline_oracle::applies(source)) return 0;
    if (std::string problem = pipeline_oracle::check(source, output, structure_marker);
        !problem.empty())
        finding(problem);
    const bool marked = output.find('~') != std::string::npos;
    if (marked != run_state.struct_error)
        finding(marked ? "a structure marker without a structure error"
                       : "a structure error without its marker");
    if (run_state.marker_line != pipeline_oracle::marker_line(output, structure_marker))
        finding("marker_line is " + std::to_string(run_state.marker_line) +
                ", the marker stands on line " +
                std::to_string(pipeline_oracle::marker_line(output, structure_marker)));
    return 0;
}
