// The line formatter.
//
// Every character of the line as the reader left it reaches file.out, its
// line end included; only the run of blanks in front of the line is written
// anew, and the end-of-input character is left to finishing.
#include "format/format_line.h"

#include "analysis/analyse_line.h"

namespace {

constexpr unsigned char line_feed = 10;
constexpr unsigned char carriage_return = 13;

// An asterisk line whose CR stands at position 41 or later (40 characters and
// more) is neither analysed nor indented; a shorter one is treated as code.
constexpr std::size_t long_line_position = 41;
constexpr std::size_t cr_search_end = 239;

// The first of positions 1 to 239 holding CR or the end-of-input character,
// else 240. An LF does not stop the search: on a line ended by a lone LF it
// runs on over what lies behind the line.
std::size_t first_cr_or_end() {
    const auto& buf = run_state.line_buf;
    for (std::size_t p = 1; p <= cr_search_end; ++p)
        if (buf[p] == carriage_return || buf[p] == end_of_input) return p;
    return cr_search_end + 1;
}

void classify_line() {
    auto& s = run_state;
    s.skip_line = s.line_buf[1] == '*' || s.continued;
    if (first_cr_or_end() < long_line_position && !s.continued) s.skip_line = false;
    s.continued = false;
}

void write_blanks(counter n) {
    if (n > 0) file_write_blanks(run_state.filvar_2, static_cast<std::size_t>(n));
}

// ELSE, CASE and OTHERWISE stand one level back, at the depth of their IF or
// DO CASE; the lowering lasts for this line only.
void write_indentation() {
    auto& s = run_state;
    counter depth = s.indent;
    if ((s.case_label || s.else_line) && depth > 3) depth -= 3;
    write_blanks(depth - 1);
}

// The TEXT line itself is still indented; the lines after it keep their own
// leading blanks instead.
void analyse_and_indent() {
    auto& s = run_state;
    analyse_line();
    if (s.in_text) return;
    if (s.text_opened) s.in_text = true;
    write_indentation();
}

void write_marker_if_due() {
    auto& s = run_state;
    if (s.struct_error && s.mark_allowed) {
        file_write_text(s.filvar_2, structure_marker);
        s.mark_allowed = false;
    }
}

// The marker goes in front of the line end of the first line on which a
// structure error shows: before the CR of a CR LF, before a lone LF, or right
// after the text of a last line without a line end.
void write_characters() {
    auto& s = run_state;
    for (std::size_t p = 1;; ++p) {
        const unsigned char c = s.line_buf[p];
        const bool line_end = c == line_feed || c == end_of_input;
        if (line_end || c == carriage_return) write_marker_if_due();
        if (c != end_of_input) file_write_char(s.filvar_2, c);
        if (c == ';') s.continued = true;
        if (line_end) return;
    }
}

} // namespace

void format_line() {
    auto& s = run_state;
    s.opens_block = false;
    classify_line();
    if (!s.skip_line) analyse_and_indent();
    // Inside a TEXT block a line gets back the leading blanks the reader took,
    // but only when there were more than one: a single one is dropped.
    if (s.in_text && s.lead_blanks > 1) write_blanks(s.lead_blanks);
    write_characters();
    if (s.opens_block) s.indent += 3;
}
