// The line reader.
//
// read_line stores the source's bytes from position 1 of line_buf (position 0
// on a continuation line, so that the line with its leading blanks again
// starts at 1), and then cleans the line in place. What it leaves behind the
// line's end character belongs to no line, but the formatter's CR search looks
// there, so the leftovers are part of the behaviour and are kept.
#include "input/read_line.h"

#include "format/marker.h"
#include "platform/byte_scan.h"
#include "platform/short_copy.h"
#include "screens/progress_screen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The fast paths' scans stop at every byte from 126 up: the '~', whose rule
// is the reader's (an old marker), a DEL, which is plain and only takes the
// one-byte path, and every byte with the eighth bit.
inline constexpr unsigned scan_stops_from = marker_tilde;
static_assert(scan_stops_from == 126);

// Positions 1 to 240 become blanks for every line; 0 and 241 are left alone.
void reset_line_buf() {
    std::memset(run_state.line_buf.data() + 1, blank, line_reset_end);
}

// The eighth bit goes before any other test sees the character, so a
// stripped 138 ends the line and a stripped 154 ends the input.
unsigned char strip_eighth_bit(unsigned char c) {
    if (c <= 127) return c;
    // The line being read is the one format_line takes next.
    if (run_state.n_stripped == 0) run_state.first_stripped_line = run_state.lines_formatted + 1;
    ++run_state.n_stripped;
    go_to(screen_pos::count_column, screen_pos::stripped_row);
    put_int(run_state.n_stripped);
    return static_cast<unsigned char>(c - 128);
}

// Keeps room for the position being stored and the two after it; the fast
// paths below keep to the same bound, so the buffer grows alike however the
// line is read. The buffer doubles, up to the room for the longest line held;
// a line that would go past it is the runtime error 8.
void make_room(std::size_t position) {
    auto& buf = run_state.line_buf;
    if (position + 3 <= buf.size()) return;
    if (position > line_length_max) file_read_failed(run_state.filvar_1, no_memory_error);
    buf.resize(std::min(std::max(buf.size() * 2, position + 3), line_length_max + 3), blank);
}

// ---- A plain line in one piece ------------------------------------------------
//
// Most lines stand whole in the file's buffer and hold no byte that needs a
// turn of its own (see is_plain): no eighth bit, no '~', no 26, and an LF
// that ends them. Such a line is taken at once: its leading blanks are passed
// over when they are being skipped, and the rest, LF and all, is copied to
// position 1. The turns would leave the same: every blank stored at the start
// position and overwritten by the first character after them, which lands at
// position 1 (on a continuation line too, whose turns start by stepping from
// 0 to 1), the blanks counted inside a TEXT block, the LF the last character.
// A fast path: tests/support/reference_pipeline.cpp (the unit tests and the
// fuzzer) reads the same lines a byte at a time and must agree with it.

// The position of the LF that ends a line of n bytes at src (its LF the
// last), once trim_trailing_blanks has done with it; told from the source's
// bytes, which are not the ones just stored. See trim_trailing_blanks for the
// rule; a line of two bytes, CR LF, would be trimmed only down to itself.
std::size_t trimmed_end(const unsigned char* src, std::size_t n) {
    if (n < 3 || src[n - 2] != carriage_return || src[n - 3] != blank) return n;
    std::size_t kept = n - 3; // bytes in front of the blank that may stay
    while (kept > 0 && src[kept - 1] == blank) --kept;
    return kept + 2;
}

// Puts the line, length bytes at src in the source's read window, into
// positions 1 on, with the rest of positions 1 to 240 blanks, as the reset and
// the turns would leave them. A short line goes in as one short piece (the
// window may be read that far, short_copy.h), and the blanks go in after it,
// the first piece of them right behind the line, over what the piece put
// there past its end.
void store_plain_line(const unsigned char* src, std::size_t length) {
    static_assert(1 + 2 * short_piece <= line_reset_end);
    unsigned char* buf = run_state.line_buf.data();
    if (length <= short_piece) {
        copy_short(buf + 1, src, length);
        std::memset(buf + 1 + length, blank, short_piece);
        std::memset(buf + 1 + short_piece, blank, line_reset_end - short_piece);
        return;
    }
    reset_line_buf();
    std::memcpy(buf + 1, src, length);
}

// True when the line was taken; nothing is read otherwise.
bool take_plain_line() {
    auto& s = run_state;
    std::size_t count = 0;
    const unsigned char* bytes = file_read_ahead(s.filvar_1, count);
    const std::size_t lead = s.skipping_blanks ? count_leading(bytes, count, blank) : 0;
    // make_room keeps the line's last position at most at size - 3.
    const std::size_t limit = std::min(count - lead, s.line_buf.size() - 3);
    const unsigned char* src = bytes + lead;
    bool semicolon = false;
    const std::size_t n = find_line_stop_noting<scan_stops_from, ';'>(src, limit, semicolon);
    if (n == limit || src[n] != line_feed) return false;
    store_plain_line(src, n + 1);
    unsigned char* buf = s.line_buf.data();
    const std::size_t end = trimmed_end(src, n + 1);
    if (end != n + 1) {
        buf[end - 1] = carriage_return;
        buf[end] = line_feed;
    }
    file_read_skip(s.filvar_1, lead + n + 1);
    if (s.in_text) s.lead_blanks = static_cast<counter>(lead);
    s.skipping_blanks = false;
    s.ch = line_feed;
    s.line_semicolon = semicolon;
    s.line_end = end;
    return true;
}

// ---- The reading loop ----------------------------------------------------------
//
// reading_turn is the reading loop itself, one byte a turn. In front of it, two
// fast paths take whole runs of bytes straight from the file's buffer when
// every turn for them would do the same simple thing; they stop at the first
// byte that needs more, which then takes its turn byte by byte. The reference
// pipeline (tests/support/reference_pipeline.cpp), which the unit tests and
// the fuzzer compare with, takes every byte as a turn.

// One turn of the reading loop: skip or advance, read, strip, store. True after
// the turn that stored the line's end character. Notes a '~', without which a
// line holds no old marker.
bool reading_turn(std::size_t& i, bool& tilde_read) {
    auto& s = run_state;
    if (!s.skipping_blanks) ++i;
    s.ch = strip_eighth_bit(file_read_char(s.filvar_1));
    if (s.ch != blank) s.skipping_blanks = false;
    if (s.skipping_blanks && s.in_text) ++s.lead_blanks;
    make_room(i);
    s.line_buf[i] = s.ch;
    if (s.ch == marker_tilde) tilde_read = true;
    return s.ch == line_feed || s.ch == end_of_input;
}

// A byte whose turn does nothing but store it (and, while blanks are skipped
// and it is no blank, end the skipping): no eighth bit to strip, no line end,
// no end of input, no '~' to note.
bool is_plain(unsigned char c) {
    return c <= 127 && c != line_feed && c != end_of_input && c != marker_tilde;
}

// Fast path while leading blanks are skipped. Each blank (32 as read; a
// stripped 160 takes its own turn) keeps i, is stored at i and is counted
// inside a TEXT block; the byte after them, when plain and so no blank, is
// stored at i over the last of them and ends the skipping. Taking them at once
// leaves the same line_buf, lead_blanks, skipping_blanks and ch.
void take_leading_blanks(std::size_t i) {
    auto& s = run_state;
    if (i + 3 > s.line_buf.size()) return; // the turn makes the room first
    std::size_t count = 0;
    const unsigned char* bytes = file_read_ahead(s.filvar_1, count);
    std::size_t n = count_leading(bytes, count, blank);
    if (n > 0) {
        if (s.in_text) s.lead_blanks += static_cast<counter>(n);
        s.line_buf[i] = blank;
        s.ch = blank;
    }
    if (n < count && is_plain(bytes[n])) {
        s.ch = bytes[n];
        s.line_buf[i] = s.ch;
        s.skipping_blanks = false;
        ++n;
    }
    file_read_skip(s.filvar_1, n);
}

// Fast path once the blanks are behind. Each plain byte grows i and is stored
// at i, so the run of them is copied behind position i in one piece; a plain
// LF (not a stripped 138) that ends the run is stored after it and ends the
// line, as its turn would. The run stops where line_buf would have to grow;
// the next turn grows it as before. True when the line ended here.
bool copy_plain_run(std::size_t& i) {
    auto& s = run_state;
    if (i + 3 >= s.line_buf.size()) return false;
    std::size_t count = 0;
    const unsigned char* bytes = file_read_ahead(s.filvar_1, count);
    const std::size_t room = s.line_buf.size() - 3 - i; // positions i + 1 to size - 3
    const std::size_t limit = std::min(count, room);
    // Stops at every byte that is not plain, and at a DEL (127), which is.
    const std::size_t n = find_line_stop<scan_stops_from>(bytes, limit);
    const bool line_ended = n < limit && bytes[n] == line_feed;
    const std::size_t taken = line_ended ? n + 1 : n;
    if (taken == 0) return false;
    std::memcpy(s.line_buf.data() + i + 1, bytes, taken);
    file_read_skip(s.filvar_1, taken);
    i += taken;
    s.ch = bytes[taken - 1];
    return line_ended;
}

// Reads up to and including the line's LF or 26; returns the position of that
// end character. Leading blanks are all stored at the start position and
// overwritten by the next character until the first non-blank arrives.
std::size_t read_characters(std::size_t start, bool& tilde_read) {
    std::size_t i = start;
    for (;;) {
        if (run_state.skipping_blanks) take_leading_blanks(i);
        if (!run_state.skipping_blanks && copy_plain_run(i)) return i;
        if (reading_turn(i, tilde_read)) return i;
    }
}

// ---- Cleaning the line -------------------------------------------------------------
//
// Vorn writes its structure marker right in front of a line's first CR, LF or
// end-of-input character. The marker that finishing writes at the very end of
// file.out stands in front of the 26 of its last line once the file is read
// again, after indentation blanks that the reader drops. An old marker is
// taken out exactly there and nowhere else, so that a run on Vorn's own
// output gives that output again; a '~' anywhere else is the program's own
// and stays (and withdraws the marker, see analyse_line).

// The position of the line's first CR, LF or 26; the line's end character at
// end is one of them, so the search ends there at the latest.
std::size_t first_line_stop(std::size_t end) {
    return 1 + find_line_stop<no_stop_from, carriage_return>(run_state.line_buf.data() + 1, end);
}

bool text_at(std::size_t position, std::string_view text) {
    return std::memcmp(run_state.line_buf.data() + position, text.data(), text.size()) == 0;
}

// The length of the old marker that ends right in front of position stop, 0
// when none does: the whole marker text, starting at position 1 or later, or
// the text without its blank, starting at position 1. That blank was dropped
// with the line's leading blanks, but it is the marker's: inside a TEXT block
// it is not given back with them.
std::size_t old_marker_before(std::size_t stop) {
    if (stop > structure_marker.size() && text_at(stop - structure_marker.size(), structure_marker))
        return structure_marker.size();
    if (stop == 1 + marker_at_line_start.size() && text_at(1, marker_at_line_start)) {
        if (run_state.lead_blanks > 0) --run_state.lead_blanks;
        return marker_at_line_start.size();
    }
    return 0;
}

// Takes the old marker that ends right in front of position stop out of the
// line: what follows it, up to and including the line's end character at
// end, moves up by the marker's length. Positions behind the new end keep
// what they held. Returns the new position of the end.
std::size_t remove_marker_before(std::size_t stop, std::size_t end) {
    const std::size_t length = old_marker_before(stop);
    if (length == 0) return end;
    unsigned char* buf = run_state.line_buf.data();
    std::memmove(buf + stop - length, buf + stop, end - stop + 1);
    return end - length;
}

// The old markers of the line. The marker finishing wrote after the last
// line's text stands in front of the 26 even when a lone CR comes before it
// in that line (a lone CR ends no line), so the 26 that ends the input is
// looked at as well, after the line's first stop.
std::size_t remove_old_marker(std::size_t end) {
    end = remove_marker_before(first_line_stop(end), end);
    if (run_state.line_buf[end] == end_of_input && first_line_stop(end) < end)
        end = remove_marker_before(end, end);
    return end;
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
    s.lead_blanks = 0;
    const std::size_t start = s.continued ? 0 : 1;
    s.skipping_blanks = !s.continued;
    s.line_plain = take_plain_line();
    if (s.line_plain) return;
    reset_line_buf();
    bool tilde_read = false;
    std::size_t end = read_characters(start, tilde_read);
    if (s.ch == end_of_input) s.input_ended = true;
    // An old marker holds a '~' between position 1 and the line's end
    // character, and every one of those positions was stored by this call:
    // when it stored no '~', there is no marker to look for. The trim then
    // looks at the line's end as the removal left it.
    if (tilde_read) end = remove_old_marker(end);
    if (s.ch != end_of_input) trim_trailing_blanks(end);
}
