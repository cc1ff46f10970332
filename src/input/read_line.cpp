// The line reader.
//
// read_line stores the source's bytes from position 1 of line_buf (position 0
// on a continuation line, so that the line with its leading blanks again
// starts at 1), and then cleans the line in place. What it leaves behind the
// line's end character belongs to no line, but the formatter's CR search looks
// there, so the leftovers are part of the behaviour and are kept.
#include "input/read_line.h"

#include "screens/progress_screen.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char blank = ' ';
constexpr unsigned char line_feed = 10;
constexpr unsigned char carriage_return = 13;

bool ends_removal(unsigned char c) {
    return c == line_feed || c == carriage_return || c == end_of_input;
}

// Positions 1 to 240 become blanks for every line; 0 and 241 are left alone.
void reset_line_buf() {
    auto& buf = run_state.line_buf;
    std::memset(buf.data() + 1, blank, line_reset_end);
    run_state.lead_blanks = 0;
}

// The eighth bit goes before any other test sees the character, so a
// stripped 138 ends the line and a stripped 154 ends the input.
unsigned char strip_eighth_bit(unsigned char c) {
    if (c <= 127) return c;
    ++run_state.n_stripped;
    go_to(screen_pos::count_column, screen_pos::stripped_row);
    put_int(run_state.n_stripped);
    return static_cast<unsigned char>(c - 128);
}

// Keeps room for the position being stored and the two after it, which the
// marker removal may look at.
void make_room(std::size_t position) {
    auto& buf = run_state.line_buf;
    if (position + 3 > buf.size()) buf.resize(std::max(buf.size() * 2, position + 3), blank);
}

// Reads up to and including the line's LF or 26; returns the position of that
// end character. Leading blanks are all stored at the start position and
// overwritten by the next character until the first non-blank arrives.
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

// Takes away the first '~' that has '<' two positions after it, and all that
// follows it, by moving the line's last character and its end character in
// front of it. A marker written by an earlier run thus goes with the blank
// before it, and the line ends where it ended before that run.
//
// A '~' at position 0 is never taken for a marker: the copy would land before
// the buffer. Past the line's end character (reached only when that character
// stands at the start position) there is nothing left to find.
void remove_old_marker(std::size_t start, std::size_t end) {
    auto& buf = run_state.line_buf;
    for (std::size_t k = start;;) {
        if (k >= 1 && buf[k] == '~' && k + 2 <= end && buf[k + 2] == '<') {
            buf[k - 1] = buf[end - 1];
            buf[k] = buf[end];
            return;
        }
        ++k;
        if (k > end || ends_removal(buf[k])) return;
    }
}

// Blanks in front of a CR LF go. The old blanks, CR and LF stay behind the new
// line end. The move back stops at position 0 whatever it holds.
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

} // namespace

void read_line() {
    auto& s = run_state;
    reset_line_buf();
    const std::size_t start = s.continued ? 0 : 1;
    s.skipping_blanks = !s.continued;
    const std::size_t end = read_characters(start);
    if (s.ch == end_of_input) s.input_ended = true;
    remove_old_marker(start, end);
    if (s.ch != end_of_input) trim_trailing_blanks(end);
}
