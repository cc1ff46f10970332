// Start-up: the source's name from the command line, and the start value of
// every field of run_state.
#include "run/start_up.h"
#include "run/run_state.h"

#include <string>

namespace {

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

// The start value of every field that a run changes, group by group as the
// record lists them. Start-up's own fields (file_name, the mode and its
// paths) and the files are set where they are made.
void init_run_state() {
    auto& s = run_state;
    // Reader -> formatter
    s.line_buf.assign(line_buf_min_size, 0);
    s.input_ended = false;
    s.lead_blanks = 0;
    s.n_stripped = 0;
    s.first_stripped_line = 0;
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
    s.tag_lines.assign(tag_stack_levels, 0);
    // Analysis -> finishing
    s.n_do_while = s.n_enddo = s.n_do_case = s.n_endcase = 0;
    s.n_if = s.n_endif = s.n_text = s.n_endtext = 0;
    s.case_misplaced = false;
    s.first_error = error_met::none;
    s.first_error_line = s.first_error_block_line = 0;
    s.first_error_keyword = "";
    s.first_error_block = stack_tag::none;
    s.first_orphan_line = 0;
    s.first_orphan_keyword = "";
    s.tilde_line = 0;
    // Finishing's own
    s.count_error = s.bits_stripped = s.name_corrupt = false;
    s.source_spelling.clear();
}
