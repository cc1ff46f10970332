// Keyword recognition and the tag stack.
//
// Recognition is positional: the reader has removed the leading blanks, so a
// keyword starts at position 1, and each position is compared with one letter
// in upper or lower case. Nothing is tokenised, so ENDDEFINE is an ENDDO and
// OTHERS = 1 is a CASE line; old programs were checked this way, and their
// authors rely on the counts coming out the same.
#include "analysis/analyse_line.h"

#include "format/marker.h"
#include "platform/byte_scan.h"
#include "run/keywords.h"
#include "screens/progress_screen.h"

#include <array>
#include <cstdint>
#include <cstring>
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
    const std::size_t stop = find_line_stop<no_stop_from, marker_tilde, carriage_return>(line, n);
    if (stop < n && line[stop] == marker_tilde) {
        run_state.mark_allowed = false;
        run_state.tilde_line = run_state.lines_formatted;
    }
}

// DO WHILE and DO CASE let the second word follow DO after up to seven
// characters of any kind; only the first W (or C) in positions 3 to 10 is tried.
bool word_after_do(const char* word) {
    std::size_t p = 3;
    while (p < 10 && !letter_at(p, word[0])) ++p;
    for (std::size_t i = 0; i < 4; ++i)
        if (!letter_at(p + i, word[i])) return false;
    return true;
}

// Four letter sets crossed: CASE and OTHErwise, but also CTSE, OASE and the
// like, in either case.
bool crossed_letters(const char* letters, const char* crossed) {
    for (std::size_t i = 0; letters[i] != '\0'; ++i)
        if (!letter_at(i + 1, letters[i]) && !letter_at(i + 1, crossed[i])) return false;
    return true;
}

// IF needs a blank or a CR after it: IF(x) is no IF, nor is an IF ended by a
// lone LF.
[[gnu::always_inline]] inline bool recognised(const keyword_rule& rule) {
    if (rule.crossed != nullptr) return crossed_letters(rule.letters, rule.crossed);
    if (!starts_with(rule.letters)) return false;
    if (rule.word != nullptr) return word_after_do(rule.word);
    if (rule.blank_after) {
        const unsigned char after = at(std::strlen(rule.letters) + 1);
        return after == blank || after == carriage_return;
    }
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

void count(const keyword_rule& rule) {
    counter& n = run_state.*rule.count;
    ++n;
    go_to(screen_pos::count_column, rule.row);
    put_int(n);
}

// True for the structures whose lines are indented (not TEXT).
bool indenting(stack_tag tag) {
    const keyword_rule* opener = opener_of(tag);
    return opener != nullptr && opener->indents;
}

// ---- What a keyword does ---------------------------------------------------

// DO WHILE, IF and DO CASE deepen the lines after them (the formatter does,
// after the line); TEXT opens no indentation: the lines of the block are
// written as they stand.
void open(const keyword_rule& rule) {
    count(rule);
    push(rule.tag);
    if (rule.indents) {
        run_state.opens_block = true;
    } else {
        run_state.text_opened = true;
    }
}

// A closer is wrong only when another structure is open on top of the stack;
// one that finds none open is noted for the counts' diagnostic. The closing
// line itself stands at the outer depth again.
void close(const keyword_rule& rule) {
    auto& s = run_state;
    const stack_tag t = top();
    if (t != stack_tag::none && t != rule.tag) structure_error(error_met::other_block, rule.name);
    if (t == stack_tag::none && s.first_orphan_line == 0) {
        s.first_orphan_line = s.lines_formatted;
        s.first_orphan_keyword = rule.name;
    }
    count(rule);
    pop();
    if (rule.indents) {
        s.indent -= indent_step;
    } else {
        s.text_opened = false;
        s.in_text = false;
    }
}

void else_in(const keyword_rule& rule) {
    if (top() == rule.tag) {
        run_state.else_line = true;
    } else {
        structure_error(error_met::no_if, rule.name);
    }
}

// Under another indenting structure a CASE is only a structure error; under a
// TEXT, or with nothing open, it is out of structure as well.
void case_in(const keyword_rule& rule) {
    auto& s = run_state;
    s.case_label = true;
    const stack_tag t = top();
    if (t == rule.tag) return;
    const char* name = letter_at(1, rule.letters[0]) ? rule.name : "OTHERWISE";
    if (!indenting(t)) s.case_misplaced = true;
    structure_error(error_met::no_do_case, name);
}

[[gnu::always_inline]] inline void act(const keyword_rule& rule) {
    switch (rule.role) {
    case keyword_role::opens:
        open(rule);
        return;
    case keyword_role::closes:
        close(rule);
        return;
    case keyword_role::else_:
        else_in(rule);
        return;
    case keyword_role::case_:
        case_in(rule);
        return;
    }
}

// ---- Analysis of a line -----------------------------------------------------
//
// Every keyword is tested first on its first letter at position 1, in either
// case. So on any line only the rules of its first letter can act: the
// others only clear else_line (ELSE) and case_label (CASE), which every line
// has done. The rules of one letter still run in the table's order.

using rule_set = std::uint16_t; // bit i: keyword_rules[i]
static_assert(keyword_rules.size() <= 16);

constexpr std::array<rule_set, 256> rules_by_first_letter = [] {
    std::array<rule_set, 256> table{};
    auto add = [&table](char upper, std::size_t rule) {
        const auto bit = static_cast<rule_set>(1u << rule);
        table[static_cast<unsigned char>(upper)] |= bit;
        table[static_cast<unsigned char>(upper + ('a' - 'A'))] |= bit;
    };
    for (std::size_t i = 0; i < keyword_rules.size(); ++i) {
        add(keyword_rules[i].letters[0], i);
        if (keyword_rules[i].crossed != nullptr) add(keyword_rules[i].crossed[0], i);
    }
    return table;
}();

// The fast path in front of the rules, checked against the reference
// (tests/support/reference_pipeline.cpp) by the unit tests and the fuzzer:
// false only when no rule can act on the line, its first four characters
// beginning none of the keywords. Most lines are no keyword lines, and this
// tells them with one branch that mostly goes the same way, where the first
// letter alone would send a third of them on. The four characters are taken
// as one number, position 1 lowest. Clearing bit 5 of each maps a letter of
// either case to its upper case and no other character to a letter; setting
// the bits in which CASE differs from OTHE lets both patterns (and a few
// others, which the rules then turn down) come out as one number.
constexpr std::uint32_t four(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

constexpr bool may_begin_keyword(std::uint32_t chars) {
    const std::uint32_t upper = chars & 0xDFDFDFDFu;
    constexpr std::uint32_t two = 0xFFFFu, three = 0xFFFFFFu;
    constexpr std::uint32_t case_bits = four('C' ^ 'O', 'A' ^ 'T', 'S' ^ 'H', 0);
    return (upper & two) == four('D', 'O', 0, 0) || (upper & two) == four('I', 'F', 0, 0) ||
           (upper & three) == four('E', 'N', 'D', 0) || upper == four('E', 'L', 'S', 'E') ||
           upper == four('T', 'E', 'X', 'T') ||
           (upper | case_bits) == (four('C', 'A', 'S', 'E') | case_bits);
}

// A keyword the fast path above leaves out would never be recognised: every
// rule's letters, in either case and crossed where they may be, must pass it.
constexpr bool passes(const char* letters, std::size_t crossed_mask, const char* crossed,
                      bool lower) {
    char c[4] = {'X', 'X', 'X', 'X'};
    for (std::size_t i = 0; i < 4 && letters[i] != '\0'; ++i) {
        c[i] = (crossed_mask >> i & 1u) != 0 ? crossed[i] : letters[i];
        if (lower) c[i] = static_cast<char>(c[i] + ('a' - 'A'));
    }
    return may_begin_keyword(four(c[0], c[1], c[2], c[3]));
}

constexpr bool every_rule_passes_the_fast_path() {
    for (const keyword_rule& rule : keyword_rules) {
        const std::size_t masks = rule.crossed != nullptr ? 16 : 1;
        for (std::size_t mask = 0; mask < masks; ++mask)
            for (const bool lower : {false, true})
                if (!passes(rule.letters, mask, rule.crossed, lower)) return false;
    }
    return true;
}
static_assert(every_rule_passes_the_fast_path(),
              "may_begin_keyword would hide a keyword of keyword_rules");

bool may_hold_keyword() {
    return may_begin_keyword(four(static_cast<char>(at(1)), static_cast<char>(at(2)),
                                  static_cast<char>(at(3)), static_cast<char>(at(4))));
}

// One rule, tried as its own function, with its letters known to the
// compiler: recognised and act are inlined into it, so that each test is the
// few compares of that keyword alone.
template <std::size_t I> void try_rule() {
    constexpr const keyword_rule& rule = keyword_rules[I];
    if (recognised(rule)) act(rule);
}

template <std::size_t... I> void try_rules(rule_set rules, std::index_sequence<I...>) {
    ((void)((rules & (1u << I)) != 0 && (try_rule<I>(), true)), ...);
}

// The rules act as if every one ran on every line, in their order: each sees
// the stack as the rules before it on the same line left it, so DO WHILE
// CASENUM < 10 opens two structures.
void analyse_keywords() {
    auto& s = run_state;
    s.else_line = false;
    s.case_label = false;
    if (!may_hold_keyword()) return;
    try_rules(rules_by_first_letter[at(1)], std::make_index_sequence<keyword_rules.size()>{});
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
