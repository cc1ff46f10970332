// Start-up: the source's name from the command line, and the start value of
// every field of run_state.
#include "run/run_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#ifndef VORN_VERSION
#error "VORN_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace {

constexpr std::string_view help_text =
    "Usage: vorn NAME\n"
    "       vorn --check NAME\n"
    "       vorn --help | --version\n"
    "\n"
    "Checks the nesting of DO WHILE, IF, DO CASE and TEXT blocks in the dBASE,\n"
    "FoxBASE or Clipper program NAME, re-indents it by that nesting, strips\n"
    "eighth bits and marks the first structure error with \"~\".\n"
    "\n"
    "NAME is a PRG file in the working directory; \".prg\" is added when it has\n"
    "no extension (TEST reads TEST.prg).\n"
    "\n"
    "What the run does to the files, all in the working directory:\n"
    "  file.out  receives the reformatted text while the run goes on;\n"
    "  file.in   at the end the untouched source is renamed to file.in\n"
    "            (an old file.in is replaced),\n"
    "  NAME      and file.out to NAME: the reformatted text takes its place.\n"
    "\n"
    "Options, only as the first argument:\n"
    "  --check NAME  make the same pass over NAME and write no file: print the\n"
    "                final screen and the line of the first structure error;\n"
    "                exit 0 for no discrepancies, 1 for discrepancies, 2 when\n"
    "                NAME cannot be read or is no PRG name, the error's number\n"
    "                after a runtime error\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "The manual: man vorn\n";

constexpr std::string_view version_text = "vorn " VORN_VERSION "\n";

void cut_file_name() {
    if (run_state.file_name.size() > file_name_max) run_state.file_name.resize(file_name_max);
}

} // namespace

// A name without an extension gets ".prg"; one that ends in its first '.'
// gets "prg". The name is cut to 14 characters before and after, so only a
// '.' within the first 14 characters counts, and an appended extension can
// itself be cut short or cut away.
void resolve_file_name() {
    run_state.file_name = first_argument();
    cut_file_name();
    const auto dot = run_state.file_name.find('.');
    if (dot == std::string::npos) {
        run_state.file_name += ".prg";
    } else if (dot + 1 == run_state.file_name.size()) {
        run_state.file_name += "prg";
    }
    cut_file_name();
}

std::string_view option_answer(std::string_view argument) {
    if (argument == "--help") return help_text;
    if (argument == "--version") return version_text;
    return {};
}

bool check_option(int argc, char** argv) {
    return argc >= 2 && argv != nullptr && argv[1] != nullptr &&
           std::string_view(argv[1]) == "--check";
}

// An answer that cannot be written (a full disk, a closed pipe) is a failure
// like any other: said on standard error, and exit code 1.
int answer_option(int argc, char** argv) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return no_answer;
    const std::string_view answer = option_answer(argv[1]);
    if (answer.empty()) return no_answer;
    if (const int err = write_standard_output(answer); err != 0) {
        const std::string message =
            std::string("vorn: cannot write to standard output: ") + std::strerror(err) + "\n";
        write_standard_error(message);
        return 1;
    }
    return 0;
}

// The start value of every field that a run changes, group by group as the
// record lists them. Start-up's own fields (file_name, check_only) and the
// files are set where they are made.
void init_run_state() {
    auto& s = run_state;
    // Reader -> formatter
    s.line_buf.assign(line_buf_min_size, 0);
    s.input_ended = false;
    s.lead_blanks = 0;
    s.n_stripped = 0;
    s.line_plain = s.line_semicolon = false;
    s.line_end = 0;
    // The reader's own
    s.ch = 0;
    s.skipping_blanks = false;
    // Formatter -> reader
    s.continued = s.in_text = s.skip_line = false;
    // Formatter -> finishing
    s.lines_formatted = 0;
    s.marker_line = 0;
    // Analysis -> formatter
    s.opens_block = s.case_label = s.else_line = s.text_opened = false;
    s.indent = 1;
    s.mark_allowed = true;
    s.struct_error = false;
    // The analysis's own stack
    s.tag_stack.assign(tag_stack_levels, stack_tag::none);
    s.tag_stack_below.clear();
    s.stack_level = 0;
    // Analysis -> finishing
    s.n_do_while = s.n_enddo = s.n_do_case = s.n_endcase = 0;
    s.n_if = s.n_endif = s.n_text = s.n_endtext = 0;
    s.case_misplaced = false;
    // Finishing's own
    s.count_error = s.bits_stripped = s.name_corrupt = false;
    s.source_spelling.clear();
}
