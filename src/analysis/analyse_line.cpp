// Keyword recognition and the tag stack.
//
// Recognition is positional: the reader has removed the leading blanks, so a
// keyword starts at position 1, and each position is compared with one letter
// in upper or lower case. Nothing is tokenised, so ENDDEFINE is an ENDDO and
// OTHERS = 1 is a CASE line; old programs were checked this way, and their
// authors rely on the counts coming out the same.
#include "analysis/analyse_line.h"

#include "platform/byte_scan.h"
#include "screens/progress_screen.h"

#include <array>
#include <cstdint>
#include <utility>

namespace {

// ---- Looking at the line ---------------------------------------------------

unsigned char at(std::size_t position) {
    return run_state.line_buf[position];
}

// True when the character at the position is the letter in either case.
bool letter_at(std::size_t position, char upper) {
    const unsigned char c = at(position);
    return c == static_cast<unsigned char>(upper) ||
           c == static_cast<unsigned char>(upper + ('a' - 'A'));
}

bool starts_with(const char* word) {
    for (std::size_t i = 0; word[i] != '\0'; ++i)
        if (!letter_at(i + 1, word[i])) return false;
    return true;
}

// A tilde before the line's first CR or LF (or its end-of-input character)
// withdraws the permission to write the structure marker for the rest of the
// run, this line included: the user is told to search the output for '~', and
// a tilde of the program's own would mislead the search.
//
// Most lines need no scan (see analyse_line); kept out of line, the scan does
// not make them pay for the registers it uses.
[[gnu::noinline]] void scan_for_tilde() {
    const unsigned char* line = run_state.line_buf.data() + 1;
    const std::size_t n = run_state.line_buf.size() - 1;
    constexpr unsigned no_bound = 256;
    const std::size_t stop = find_line_stop<no_bound, '~', carriage_return>(line, n);
    if (stop < n && line[stop] == '~') {
        run_state.mark_allowed = false;
        run_state.tilde_line = run_state.lines_formatted;
    }
}

// DO WHILE and DO CASE let the second word follow DO after up to seven
// characters of any kind; only the first W (or C) in positions 3 to 10 is tried.
bool do_followed_by(const char* word) {
    if (!starts_with("DO")) return false;
    std::size_t p = 3;
    while (p < 10 && !letter_at(p, word[0])) ++p;
    for (std::size_t i = 0; i < 4; ++i)
        if (!letter_at(p + i, word[i])) return false;
    return true;
}

// ---- The tag stack ---------------------------------------------------------

stack_tag& top() {
    return tag_at(run_state.stack_level);
}

// The line of the structure at the top; 0 below level 0, where no structure
// ever opened.
counter top_line() {
    const counter level = run_state.stack_level;
    if (level < 0 || static_cast<std::size_t>(level) >= run_state.tag_lines.size()) return 0;
    return run_state.tag_lines[static_cast<std::size_t>(level)];
}

void push(stack_tag tag) {
    auto& s = run_state;
    ++s.stack_level;
    top() = tag;
    if (s.stack_level < 0) return;
    const auto level = static_cast<std::size_t>(s.stack_level);
    if (level >= s.tag_lines.size()) s.tag_lines.resize(level + 1, 0);
    s.tag_lines[level] = s.lines_formatted;
}

// The top goes whatever it held, matching tag or not.
void pop() {
    top() = stack_tag::none;
    --run_state.stack_level;
}

// Sets struct_error; the first time, notes where and what the line met.
void structure_error(error_met met, const char* keyword) {
    auto& s = run_state;
    if (!s.struct_error) {
        s.first_error = met;
        s.first_error_line = s.lines_formatted;
        s.first_error_keyword = keyword;
        s.first_error_block = top();
        s.first_error_block_line = top() == stack_tag::none ? 0 : top_line();
    }
    s.struct_error = true;
}

// A closer is wrong only when another structure is open on top of the stack;
// one that finds none open is noted for the counts' diagnostic.
void check_closer(stack_tag a, stack_tag b, stack_tag c, const char* keyword) {
    const stack_tag t = top();
    if (t == a || t == b || t == c) structure_error(error_met::other_block, keyword);
    if (t == stack_tag::none && run_state.first_orphan_line == 0) {
        run_state.first_orphan_line = run_state.lines_formatted;
        run_state.first_orphan_keyword = keyword;
    }
}

void count(counter& n, int row) {
    ++n;
    go_to(screen_pos::count_column, row);
    put_int(n);
}

// ---- The ten keyword blocks, in the order they run ---------------------------

void try_do_while() {
    if (!do_followed_by("WHIL")) return;
    count(run_state.n_do_while, screen_pos::do_while_row);
    push(stack_tag::do_while);
    run_state.opens_block = true;
}

void try_enddo() {
    if (!starts_with("ENDD")) return;
    check_closer(stack_tag::text, stack_tag::do_case, stack_tag::if_, "ENDDO");
    count(run_state.n_enddo, screen_pos::enddo_row);
    pop();
    run_state.indent -= 3;
}

// IF needs a blank or a CR after it: IF(x) is no IF, nor is an IF ended by a
// lone LF.
void try_if() {
    if (!starts_with("IF")) return;
    if (at(3) != blank && at(3) != carriage_return) return;
    count(run_state.n_if, screen_pos::if_row);
    push(stack_tag::if_);
    run_state.opens_block = true;
}

void try_else() {
    run_state.else_line = false;
    if (!starts_with("ELSE")) return;
    if (top() == stack_tag::if_) {
        run_state.else_line = true;
    } else {
        structure_error(error_met::no_if, "ELSE");
    }
}

void try_endif() {
    if (!starts_with("ENDI")) return;
    check_closer(stack_tag::text, stack_tag::do_case, stack_tag::do_while, "ENDIF");
    count(run_state.n_endif, screen_pos::endif_row);
    pop();
    run_state.indent -= 3;
}

void try_do_case() {
    if (!do_followed_by("CASE")) return;
    count(run_state.n_do_case, screen_pos::do_case_row);
    push(stack_tag::do_case);
    run_state.opens_block = true;
}

// Four letter sets crossed: CASE and OTHErwise, but also CTSE, OASE and the
// like, in either case.
bool is_case_line() {
    return (letter_at(1, 'C') || letter_at(1, 'O')) && (letter_at(2, 'A') || letter_at(2, 'T')) &&
           (letter_at(3, 'S') || letter_at(3, 'H')) && letter_at(4, 'E');
}

void try_case() {
    run_state.case_label = false;
    if (!is_case_line()) return;
    run_state.case_label = true;
    const stack_tag t = top();
    const char* keyword = letter_at(1, 'C') ? "CASE" : "OTHERWISE";
    if (t == stack_tag::if_ || t == stack_tag::do_while) {
        structure_error(error_met::no_do_case, keyword);
    } else if (t != stack_tag::do_case) {
        run_state.case_misplaced = true;
        structure_error(error_met::no_do_case, keyword);
    }
}

void try_endcase() {
    if (!starts_with("ENDC")) return;
    check_closer(stack_tag::text, stack_tag::if_, stack_tag::do_while, "ENDCASE");
    count(run_state.n_endcase, screen_pos::endcase_row);
    pop();
    run_state.indent -= 3;
}

// TEXT opens no indentation: the lines of the block are written as they stand.
void try_text() {
    if (!starts_with("TEXT")) return;
    count(run_state.n_text, screen_pos::text_row);
    push(stack_tag::text);
    run_state.text_opened = true;
}

void try_endtext() {
    if (!starts_with("ENDT")) return;
    check_closer(stack_tag::do_case, stack_tag::if_, stack_tag::do_while, "ENDTEXT");
    count(run_state.n_endtext, screen_pos::endtext_row);
    pop();
    run_state.text_opened = false;
    run_state.in_text = false;
}

// ---- Analysis of a line -----------------------------------------------------

// Every keyword block starts by testing position 1 for its first letter, in
// either case: D (DO WHILE, DO CASE), E (ENDDO, ELSE, ENDIF, ENDCASE, ENDTEXT),
// I (IF), C or O (CASE, OTHERWISE), T (TEXT). So on any line only the blocks
// of its first letter can act; the others only clear else_line (ELSE) and
// case_label (CASE), which every line has done. The blocks of one letter
// still run in their order.
enum class first_letter : unsigned char { none, d, e, i, c_or_o, t };

constexpr std::array<first_letter, 256> first_letters = [] {
    std::array<first_letter, 256> table{};
    for (const auto& [letter, kind] :
         {std::pair{'D', first_letter::d}, std::pair{'E', first_letter::e},
          std::pair{'I', first_letter::i}, std::pair{'C', first_letter::c_or_o},
          std::pair{'O', first_letter::c_or_o}, std::pair{'T', first_letter::t}}) {
        table[static_cast<unsigned char>(letter)] = kind;
        table[static_cast<unsigned char>(letter + ('a' - 'A'))] = kind;
    }
    return table;
}();

// False only when no block can act on the line: its first four characters
// begin none of the keywords. Most lines are no keyword lines, and this tells
// them with one branch that mostly goes the same way, where the first letter
// alone would send a third of them on. The four characters are taken as one
// number, position 1 lowest. Clearing bit 5 of each maps a letter of either
// case to its upper case and no other character to a letter; setting the bits
// in which CASE differs from OTHE lets both patterns (and a few others, which
// the blocks then turn down) come out as one number.
constexpr std::uint32_t four(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

bool may_hold_keyword() {
    const std::uint32_t chars = four(static_cast<char>(at(1)), static_cast<char>(at(2)),
                                     static_cast<char>(at(3)), static_cast<char>(at(4)));
    const std::uint32_t upper = chars & 0xDFDFDFDFu;
    constexpr std::uint32_t two = 0xFFFFu, three = 0xFFFFFFu;
    constexpr std::uint32_t case_bits = four('C' ^ 'O', 'A' ^ 'T', 'S' ^ 'H', 0);
    return (upper & two) == four('D', 'O', 0, 0) || (upper & two) == four('I', 'F', 0, 0) ||
           (upper & three) == four('E', 'N', 'D', 0) || upper == four('E', 'L', 'S', 'E') ||
           upper == four('T', 'E', 'X', 'T') ||
           (upper | case_bits) == (four('C', 'A', 'S', 'E') | case_bits);
}

// The ten blocks act as if every one ran on every line, in their order: each
// sees the stack as the blocks before it on the same line left it, so DO WHILE
// CASENUM < 10 opens two structures. Only the blocks that can act are run.
void analyse_keywords() {
    auto& s = run_state;
    s.else_line = false;
    s.case_label = false;
    if (!may_hold_keyword()) return;
    switch (first_letters[at(1)]) {
    case first_letter::none:
        return;
    case first_letter::d:
        try_do_while();
        try_do_case();
        return;
    case first_letter::e:
        try_enddo();
        try_else();
        try_endif();
        try_endcase();
        try_endtext();
        return;
    case first_letter::i:
        try_if();
        return;
    case first_letter::c_or_o:
        try_case();
        return;
    case first_letter::t:
        try_text();
        return;
    }
}

} // namespace

stack_tag& tag_at(counter level) {
    auto& s = run_state;
    if (level >= 0) {
        const auto index = static_cast<std::size_t>(level);
        if (index >= s.tag_stack.size()) s.tag_stack.resize(index + 1, stack_tag::none);
        return s.tag_stack[index];
    }
    const auto index = static_cast<std::size_t>(-(level + 1));
    if (index >= s.tag_stack_below.size()) s.tag_stack_below.resize(index + 1, stack_tag::none);
    return s.tag_stack_below[index];
}

// A line the reader took in one piece (line_plain) holds no '~' up to its LF,
// which is its first LF: the scan could find nothing there. Once mark_allowed
// is cleared the scan can change nothing either.
void analyse_line() {
    if (!run_state.line_plain && run_state.mark_allowed) scan_for_tilde();
    analyse_keywords();
}
