/*
 * Runs a source through read_line and format_line until the input ends, either over real files in
 * the current directory or over memory files. Everything works on the shared run_state, so one
 * pipeline runs at a time. start_pipeline comes first, then the read and format steps, then
 * finish_pipeline, which hands back the output.
 */
#include "support/pipeline.h"
#include "run/start_up.h"

#include "format/format_line.h"
#include "input/read_line.h"
#include "support/fake_host.h"

#include <fstream>

namespace {
// Closes whatever is still open; closing a closed file only sets an error
// number, which is dropped.
void finish_pipeline_files() {
    if (run_state.filvar_2.state != file_state::closed) file_close(run_state.filvar_2);
    if (run_state.filvar_1.state != file_state::closed) file_close(run_state.filvar_1);
    last_io_error();
}

// Unwinds out of the pipeline to the test, so both files can still be open; the next start closes
// them.
[[noreturn]] void throw_run_ended(int exit_code) {
    throw run_ended{exit_code};
}
} // namespace

void install_throwing_exit_hook() {
    set_exit_hook(throw_run_ended);
}

void start_pipeline(std::string_view source) {
    install_throwing_exit_hook();
    // Comes before the leftover files are closed, so that a failure set by an earlier test cannot
    // fire there.
    clear_host_failures();
    console_start_in_memory("");
    finish_pipeline_files();
    {
        // The block ends the stream's life, which puts the bytes in the file before it is opened
        // for reading.
        std::ofstream out("SRC.PRG", std::ios::binary);
        out.write(source.data(), static_cast<std::streamsize>(source.size()));
    }
    init_run_state();
    run_state.file_name = "SRC.PRG";
    file_assign(run_state.filvar_1, "SRC.PRG");
    file_open_read(run_state.filvar_1);
    if (last_io_error() != 0) throw std::runtime_error("cannot open SRC.PRG");
    file_assign(run_state.filvar_2, "file.out");
    file_create(run_state.filvar_2);
}

std::string current_line() {
    std::string line;
    for (std::size_t p = 1; p < run_state.line_buf.size(); ++p) {
        const unsigned char c = run_state.line_buf[p];
        line.push_back(static_cast<char>(c));
        // The end character is part of the result.
        if (c == '\n' || c == end_of_input) break;
    }
    return line;
}

std::string finish_pipeline() {
    finish_pipeline_files();
    std::ifstream in("file.out", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string format_source(std::string_view source) {
    start_pipeline(source);
    // The line that ends the input is still formatted, as the flag is tested only before the next
    // read.
    while (!run_state.input_ended) {
        read_line();
        format_line();
    }
    return finish_pipeline();
}

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text += line;
        // "A" and "B" give "A\r\nB\r\n"; an empty list gives an empty text.
        text += "\r\n";
    }
    return text;
}

std::string format_in_memory(std::string_view source) {
    install_throwing_exit_hook();
    console_start_in_memory("");
    finish_pipeline_files();
    init_run_state();
    std::string output;
    fake_source("memory.prg", source);
    fake_sink("memory.out", output);
    file_assign(run_state.filvar_1, "memory.prg");
    file_open_read(run_state.filvar_1);
    file_assign(run_state.filvar_2, "memory.out");
    file_create(run_state.filvar_2);
    while (!run_state.input_ended) {
        read_line();
        format_line();
    }
    // Closing comes before the memory files are forgotten and the output is returned, so that the
    // output is complete.
    finish_pipeline_files();
    clear_fake_files();
    return output;
}
