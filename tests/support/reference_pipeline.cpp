#include "support/reference_pipeline.h"
#include "run/start_up.h"

#include "analysis/analyse_line.h"
#include "format/format_line.h"
#include "input/read_line.h"
#include "run/run_state.h"
#include "screens/progress_screen.h"
#include "support/fake_host.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// ---- Reader -------------------------------------------------------------------

unsigned char strip_eighth_bit(unsigned char c) {
    if (c <= 127) return c;
    ++run_state.n_stripped;
    go_to(screen_pos::count_column, screen_pos::stripped_row);
    put_int(run_state.n_stripped);
    return static_cast<unsigned char>(c - 128);
}

void make_room(std::size_t position) {
    auto& buf = run_state.line_buf;
    if (position + 3 > buf.size()) buf.resize(std::max(buf.size() * 2, position + 3), blank);
}

std::size_t read_characters(std::size_t start) {
    auto& s = run_state;
    std::size_t i = start;
    for (;;) {
        if (!s.skipping_blanks) ++i;
        s.ch = strip_eighth_bit(file_read_char(s.filvar_1));
        if (s.ch != blank) s.skipping_blanks = false;
        if (s.skipping_blanks && s.in_text) ++s.lead_blanks;
        make_room(i);
        s.line_buf[i] = s.ch;
        if (s.ch == line_feed || s.ch == end_of_input) return i;
    }
}

bool ends_removal(unsigned char c) {
    return c == line_feed || c == carriage_return || c == end_of_input;
}

// Whether the marker's text, from its character `from` on, stands in line_buf
// from `position` on, compared character by character.
bool marker_text_at(std::size_t position, std::size_t from) {
    for (std::size_t k = from; k < structure_marker.size(); ++k)
        if (run_state.line_buf[position + k - from] !=
            static_cast<unsigned char>(structure_marker[k]))
            return false;
    return true;
}

// An old marker is the marker's text, or at position 1 the text without its
// leading blank, right in front of the line's first CR, LF or 26, and also
// right in front of the 26 that ends the line (where finishing wrote it after
// a last line with a lone CR). Only its characters go: the rest of the line
// up to its end character moves up, one byte at a time, and what lies behind
// the new end stays. The marker's own blank is no leading blank of the line.
// Returns the new end.
std::size_t marker_length_before(std::size_t stop) {
    const std::size_t whole = structure_marker.size();
    if (stop >= whole + 1 && marker_text_at(stop - whole, 0)) return whole;
    if (stop == whole && marker_text_at(1, 1)) {
        // Its blank was dropped with the line's leading blanks.
        if (run_state.lead_blanks > 0) --run_state.lead_blanks;
        return whole - 1;
    }
    return 0;
}

std::size_t first_stop() {
    std::size_t stop = 1;
    while (!ends_removal(run_state.line_buf[stop])) ++stop;
    return stop;
}

std::size_t remove_before(std::size_t stop, std::size_t end) {
    auto& buf = run_state.line_buf;
    const std::size_t length = marker_length_before(stop);
    for (std::size_t p = stop; length > 0 && p <= end; ++p) buf[p - length] = buf[p];
    return end - length;
}

std::size_t remove_old_marker(std::size_t end) {
    end = remove_before(first_stop(), end);
    if (run_state.line_buf[end] == end_of_input && first_stop() < end)
        end = remove_before(end, end);
    return end;
}

void trim_trailing_blanks(std::size_t end) {
    auto& buf = run_state.line_buf;
    if (end < 2 || buf[end] != line_feed || buf[end - 1] != carriage_return ||
        buf[end - 2] != blank)
        return;
    std::size_t p = end - 2;
    while (p > 0 && buf[p] == blank) --p;
    buf[p + 1] = carriage_return;
    buf[p + 2] = line_feed;
}

// ---- Formatter ------------------------------------------------------------------

void classify_line() {
    auto& s = run_state;
    std::size_t first = 240;
    for (std::size_t p = 1; p <= 239; ++p)
        if (s.line_buf[p] == carriage_return || s.line_buf[p] == end_of_input) {
            first = p;
            break;
        }
    s.skip_line = s.line_buf[1] == '*' || s.continued;
    if (first < 41 && !s.continued) s.skip_line = false;
    s.continued = false;
}

void write_blanks(counter n) {
    for (counter k = 0; k < n; ++k) file_write_char(run_state.filvar_2, blank);
}

// The model finds the marker's line by counting the line ends it wrote, not
// by the number of lines taken: every LF written to file.out ends a line.
counter lines_ended = 0;

void write_marker_if_due() {
    auto& s = run_state;
    if (s.struct_error && s.mark_allowed) {
        file_write_text(s.filvar_2, structure_marker);
        s.mark_allowed = false;
        s.marker_line = lines_ended + 1;
    }
}

void write_characters() {
    auto& s = run_state;
    for (std::size_t p = 1;; ++p) {
        const unsigned char c = s.line_buf[p];
        const bool line_end = c == line_feed || c == end_of_input;
        if (line_end || c == carriage_return) write_marker_if_due();
        if (c != end_of_input) file_write_char(s.filvar_2, c);
        if (c == line_feed) ++lines_ended;
        if (c == ';') s.continued = true;
        if (line_end) return;
    }
}

// ---- Analysis ---------------------------------------------------------------------
//
// The ten keyword blocks, every one on every line, in their order, with the
// letters compared one by one, and each count on its row of the progress
// screen, as the screen's layout has them (not taken from the program's
// table of keywords, which this checks).

constexpr int do_while_row = 9;
constexpr int enddo_row = 10;
constexpr int if_row = 11;
constexpr int endif_row = 12;
constexpr int do_case_row = 13;
constexpr int endcase_row = 14;
constexpr int text_row = 15;
constexpr int endtext_row = 16;

bool letter_at(std::size_t position, char upper) {
    const unsigned char c = run_state.line_buf[position];
    return c == static_cast<unsigned char>(upper) ||
           c == static_cast<unsigned char>(upper + ('a' - 'A'));
}

bool starts_with(const char* word) {
    for (std::size_t i = 0; word[i] != '\0'; ++i)
        if (!letter_at(i + 1, word[i])) return false;
    return true;
}

bool do_followed_by(const char* word) {
    if (!starts_with("DO")) return false;
    std::size_t p = 3;
    while (p < 10 && !letter_at(p, word[0])) ++p;
    for (std::size_t i = 0; i < 4; ++i)
        if (!letter_at(p + i, word[i])) return false;
    return true;
}

stack_tag& top() {
    return tag_at(run_state.stack_level);
}

void push(stack_tag tag) {
    ++run_state.stack_level;
    top() = tag;
}

void pop() {
    top() = stack_tag::none;
    --run_state.stack_level;
}

void count(counter& n, int row) {
    ++n;
    go_to(screen_pos::count_column, row);
    put_int(n);
}

// A closer is wrong when one of the three other structures is on top.
void close_structure(stack_tag a, stack_tag b, stack_tag c, counter& n, int row) {
    const stack_tag t = top();
    if (t == a || t == b || t == c) run_state.struct_error = true;
    count(n, row);
    pop();
}

void reference_analyse_line() {
    auto& s = run_state;
    for (std::size_t p = 1;; ++p) {
        const unsigned char c = s.line_buf[p];
        if (c == line_feed || c == carriage_return || c == end_of_input) break;
        if (c == '~') {
            s.mark_allowed = false;
            break;
        }
    }
    if (do_followed_by("WHIL")) {
        count(s.n_do_while, do_while_row);
        push(stack_tag::do_while);
        s.opens_block = true;
    }
    if (starts_with("ENDD")) {
        close_structure(stack_tag::text, stack_tag::do_case, stack_tag::if_, s.n_enddo, enddo_row);
        s.indent -= 3;
    }
    if (starts_with("IF") && (s.line_buf[3] == blank || s.line_buf[3] == carriage_return)) {
        count(s.n_if, if_row);
        push(stack_tag::if_);
        s.opens_block = true;
    }
    s.else_line = false;
    if (starts_with("ELSE")) {
        if (top() == stack_tag::if_) {
            s.else_line = true;
        } else {
            s.struct_error = true;
        }
    }
    if (starts_with("ENDI")) {
        close_structure(stack_tag::text, stack_tag::do_case, stack_tag::do_while, s.n_endif,
                        endif_row);
        s.indent -= 3;
    }
    if (do_followed_by("CASE")) {
        count(s.n_do_case, do_case_row);
        push(stack_tag::do_case);
        s.opens_block = true;
    }
    s.case_label = false;
    if ((letter_at(1, 'C') || letter_at(1, 'O')) && (letter_at(2, 'A') || letter_at(2, 'T')) &&
        (letter_at(3, 'S') || letter_at(3, 'H')) && letter_at(4, 'E')) {
        s.case_label = true;
        if (top() == stack_tag::if_ || top() == stack_tag::do_while) {
            s.struct_error = true;
        } else if (top() != stack_tag::do_case) {
            s.case_misplaced = true;
            s.struct_error = true;
        }
    }
    if (starts_with("ENDC")) {
        close_structure(stack_tag::text, stack_tag::if_, stack_tag::do_while, s.n_endcase,
                        endcase_row);
        s.indent -= 3;
    }
    if (starts_with("TEXT")) {
        count(s.n_text, text_row);
        push(stack_tag::text);
        s.text_opened = true;
    }
    if (starts_with("ENDT")) {
        close_structure(stack_tag::do_case, stack_tag::if_, stack_tag::do_while, s.n_endtext,
                        endtext_row);
        s.text_opened = false;
        s.in_text = false;
    }
}

// ---- Whole passes -------------------------------------------------------------------

const char* tag_text(stack_tag tag) {
    switch (tag) {
    case stack_tag::none:
        return "";
    case stack_tag::do_while:
        return "DW";
    case stack_tag::if_:
        return "IF";
    case stack_tag::do_case:
        return "DC";
    case stack_tag::text:
        return "TE";
    }
    return "?";
}

std::string state_text() {
    const auto& s = run_state;
    std::ostringstream out;
    out << "do_while " << s.n_do_while << " enddo " << s.n_enddo << " do_case " << s.n_do_case
        << " endcase " << s.n_endcase << " if " << s.n_if << " endif " << s.n_endif << " text "
        << s.n_text << " endtext " << s.n_endtext << " stripped " << s.n_stripped << "\n"
        << "indent " << s.indent << " level " << s.stack_level << " lead " << s.lead_blanks
        << " ch " << int{s.ch} << " lines " << s.lines_formatted << " marker line " << s.marker_line
        << "\n"
        << "flags " << s.skip_line << s.struct_error << s.opens_block << s.case_label << s.else_line
        << s.text_opened << s.in_text << s.count_error << s.bits_stripped << s.continued
        << s.mark_allowed << s.case_misplaced << s.input_ended << s.skipping_blanks << "\n";
    for (const stack_tag tag : s.tag_stack_below) out << "'" << tag_text(tag) << "'";
    out << " |";
    for (const stack_tag tag : s.tag_stack) out << "'" << tag_text(tag) << "'";
    // The whole line buffer: position 0 and what lies beyond position 240 are
    // never reset, so a later line can see them.
    out << "\nline_buf " << std::string(s.line_buf.begin(), s.line_buf.end()) << "\n";
    return out.str();
}

pipeline_result run_pipeline(std::string_view source, void (*read)(), void (*format)()) {
    console_start_in_memory("");
    init_run_state();
    lines_ended = 0;
    pipeline_result result;
    fake_source("memory.prg", source);
    fake_sink("memory.out", result.output);
    file_assign(run_state.filvar_1, "memory.prg");
    file_open_read(run_state.filvar_1);
    file_assign(run_state.filvar_2, "memory.out");
    file_create(run_state.filvar_2);
    while (!run_state.input_ended) {
        read();
        format();
    }
    file_close(run_state.filvar_2);
    const int output_error = last_io_error();
    file_close(run_state.filvar_1);
    const int source_error = last_io_error();
    result.close_error = output_error != 0 ? output_error : source_error;
    clear_fake_files();
    result.state = state_text();
    result.screen = console_dump();
    return result;
}

} // namespace

void reference_read_line() {
    auto& s = run_state;
    std::memset(s.line_buf.data() + 1, blank, line_reset_end);
    s.lead_blanks = 0;
    const std::size_t start = s.continued ? 0 : 1;
    s.skipping_blanks = !s.continued;
    const std::size_t read_end = read_characters(start);
    if (s.ch == end_of_input) s.input_ended = true;
    const std::size_t end = remove_old_marker(read_end);
    if (s.ch != end_of_input) trim_trailing_blanks(end);
}

void reference_format_line() {
    auto& s = run_state;
    ++s.lines_formatted;
    s.opens_block = false;
    classify_line();
    if (!s.skip_line) {
        reference_analyse_line();
        if (!s.in_text) {
            if (s.text_opened) s.in_text = true;
            counter depth = s.indent;
            if ((s.case_label || s.else_line) && depth > 3) depth -= 3;
            write_blanks(depth - 1);
        }
    }
    if (s.in_text && s.lead_blanks > 1) write_blanks(s.lead_blanks);
    write_characters();
    if (s.opens_block) s.indent += 3;
}

pipeline_result run_program_pipeline(std::string_view source) {
    return run_pipeline(source, read_line, format_line);
}

pipeline_result run_reference_pipeline(std::string_view source) {
    return run_pipeline(source, reference_read_line, reference_format_line);
}
