// Start-up: the source's name from the command line, and the start value of
// every field of run_state.
#include "run/run_state.h"

#include <algorithm>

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

void init_run_state() {
    auto& s = run_state;
    s.tag_stack.assign(tag_stack_levels, stack_tag::none);
    s.tag_stack_below.clear();
    s.source_spelling.clear();
    s.line_buf.assign(line_buf_min_size, 0);

    s.n_do_while = s.n_enddo = s.n_do_case = s.n_endcase = 0;
    s.n_if = s.n_endif = s.n_text = s.n_endtext = 0;
    s.n_stripped = 0;
    s.indent = 1;
    s.stack_level = 0;
    s.lead_blanks = 0;
    s.ch = 0;

    s.skip_line = s.struct_error = s.opens_block = s.case_label = false;
    s.else_line = s.text_opened = s.in_text = s.count_error = false;
    s.bits_stripped = s.continued = s.case_misplaced = s.name_corrupt = false;
    s.input_ended = s.skipping_blanks = false;
    s.line_plain = s.line_semicolon = false;
    s.line_end = 0;
    s.mark_allowed = true;
}
