// The line formatter.
//
// Every character of the line as the reader left it reaches file.out, its
// line end included; only the run of blanks in front of the line is written
// anew, and the end-of-input character is left to finishing.
#include "format/format_line.h"

#include "analysis/analyse_line.h"
#include "platform/byte_scan.h"
#include "platform/short_copy.h"

namespace {

// An asterisk line whose CR stands at position 41 or later (40 characters and
// more) is neither analysed nor indented; a shorter one is treated as code.
constexpr std::size_t long_line_position = 41;

// Whether the first of positions 1 to 239 holding CR or the end-of-input
// character stands before position 41. An LF does not stop the search, so on
// a line ended by a lone LF it runs on over what lies behind the line. Only
// positions 1 to 40 can answer yes, so the search looks no further.
bool cr_or_end_before_long_line() {
    return holds_either<long_line_position - 1>(run_state.line_buf.data() + 1, carriage_return,
                                                end_of_input);
}

// The CR search can only clear skip_line, and only when continued is clear:
// it matters for an asterisk line alone, and only there is it run. On every
// other line skip_line is already what the search would leave.
void classify_line() {
    auto& s = run_state;
    s.skip_line = s.line_buf[1] == '*' || s.continued;
    if (s.skip_line && !s.continued && cr_or_end_before_long_line()) s.skip_line = false;
    s.continued = false;
}

// Asked to be inlined: left to itself, GCC splits it off as a function of its
// own, a call on every indented line.
inline void write_blanks(counter n) {
    if (n > 0) file_write_blanks(run_state.filvar_2, static_cast<std::size_t>(n));
}

// ELSE, CASE and OTHERWISE stand one level back, at the depth of their IF or
// DO CASE; the lowering lasts for this line only.
void write_indentation() {
    auto& s = run_state;
    counter depth = s.indent;
    if ((s.case_label || s.else_line) && depth > indent_step) depth -= indent_step;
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
        s.marker_line = s.lines_formatted;
    }
}

// ---- Fast paths: the reference pipeline (tests/support/reference_pipeline.cpp)
// writes every character on its own, and the unit tests and the fuzzer ask
// both for the same file.out. ---------------------------------------------------

// The length of the run of bytes from p that write_characters only writes.
// The bytes it does more with: LF and 26 (the end), ';' (continued), and CR
// while the marker is due (it goes in front of a CR).
std::size_t written_run(const unsigned char* p, std::size_t n, bool marker_due) {
    if (marker_due) return find_line_stop<no_stop_from, ';', carriage_return>(p, n);
    return find_line_stop<no_stop_from, ';'>(p, n);
}

// A plain line, positions 1 to line_end, goes into file.out's buffer as one
// short piece when it fits there: line_buf holds at least 241 positions from
// position 1, which the piece may read.
void write_plain_line() {
    auto& s = run_state;
    static_assert(short_piece <= line_buf_min_size - 1);
    std::size_t room = 0;
    unsigned char* to = file_write_room(s.filvar_2, room);
    if (s.line_end <= room) {
        copy_short(to, s.line_buf.data() + 1, s.line_end);
        file_write_commit(s.filvar_2, s.line_end);
        return;
    }
    file_write_chars(s.filvar_2, s.line_buf.data() + 1, s.line_end);
}

// The marker goes in front of the line end of the first line on which a
// structure error shows: before the CR of a CR LF, before a lone LF, or right
// after the text of a last line without a line end.
void write_characters() {
    auto& s = run_state;
    // A line the reader took in one piece is only written unless the marker
    // is due: its semicolon, if any, the reader has noted.
    if (s.line_plain && !(s.struct_error && s.mark_allowed)) {
        write_plain_line();
        if (s.line_semicolon) s.continued = true;
        return;
    }
    const unsigned char* buf = s.line_buf.data();
    const std::size_t size = s.line_buf.size();
    for (std::size_t p = 1; p < size; ++p) {
        const bool marker_due = s.struct_error && s.mark_allowed;
        const std::size_t run = written_run(buf + p, size - p, marker_due);
        // An LF that ends the run while the marker is not due is only written,
        // and ends the line: it goes out with the run.
        if (!marker_due && p + run < size && buf[p + run] == line_feed) {
            file_write_chars(s.filvar_2, buf + p, run + 1);
            return;
        }
        file_write_chars(s.filvar_2, buf + p, run);
        p += run;
        if (p == size) return; // no line end in the buffer: never left by read_line
        const unsigned char c = buf[p];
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
    ++s.lines_formatted;
    s.opens_block = false;
    classify_line();
    if (!s.skip_line) analyse_and_indent();
    // Inside a TEXT block a line gets back the leading blanks the reader took,
    // but only when there were more than one: a single one is dropped.
    if (s.in_text && s.lead_blanks > 1) write_blanks(s.lead_blanks);
    write_characters();
    if (s.opens_block) s.indent += indent_step;
}
