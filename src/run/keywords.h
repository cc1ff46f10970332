// The block keywords, in one table: how each is recognised, what it does to
// the stack of open structures, its counter with its row and label on the
// progress screen, and its partner at the other end of its structure. The
// analysis tries them on a line in the table's order; the progress screen
// draws their labels; finishing compares each opener's count with its
// partner's; the diagnostics name them.
#pragma once

#include "run/run_state.h"

#include <array>
#include <cstddef>

// What a keyword does.
enum class keyword_role : unsigned char {
    opens,  // pushes its tag (DO WHILE, IF, DO CASE, TEXT)
    closes, // pops the top, and is wrong when another structure is on top
    else_,  // continues an IF: wrong when the top is no IF
    case_,  // a label of a DO CASE: wrong when the top is no DO CASE
};

struct keyword_rule {
    const char* name; // as the diagnostics name it
    // The letters at positions 1 on, each in either case. A DO WHILE or DO
    // CASE continues with `word`, tried at the first of positions 3 to 10 that
    // holds its first letter; a CASE line may have, at each position, the
    // letter of `crossed` instead (OTHERWISE).
    const char* letters;
    const char* word;    // nullptr but for DO WHILE and DO CASE
    const char* crossed; // nullptr but for CASE
    bool blank_after;    // the letters must be followed by a blank or a CR (IF)
    keyword_role role;
    // The structure it opens or closes; for ELSE and CASE the one they stand
    // in.
    stack_tag tag;
    // Opening it deepens the lines after it, closing it takes them back (not
    // so for TEXT and ENDTEXT).
    bool indents;
    // Its count, shown on its row of the progress screen from count_column
    // (the label from label_column); none for ELSE and CASE, which are
    // checked but not counted. A CASE out of structure is marked on its
    // DO CASE's row.
    counter run_state_record::*count;
    int row;
    int label_column;
    const char* label;
};

inline constexpr std::array<keyword_rule, 10> keyword_rules = {{
    {"DO WHILE", "DO", "WHIL", nullptr, false, keyword_role::opens, stack_tag::do_while, true,
     &run_state_record::n_do_while, 9, 25, "Total Number of DO WHILEs - 0"},
    {"ENDDO", "ENDD", nullptr, nullptr, false, keyword_role::closes, stack_tag::do_while, true,
     &run_state_record::n_enddo, 10, 28, "Total Number of ENDDOs - 0"},
    {"IF", "IF", nullptr, nullptr, true, keyword_role::opens, stack_tag::if_, true,
     &run_state_record::n_if, 11, 31, "Total Number of IFs - 0"},
    {"ELSE", "ELSE", nullptr, nullptr, false, keyword_role::else_, stack_tag::if_, false, nullptr,
     0, 0, nullptr},
    {"ENDIF", "ENDI", nullptr, nullptr, false, keyword_role::closes, stack_tag::if_, true,
     &run_state_record::n_endif, 12, 28, "Total Number of ENDIFs - 0"},
    {"DO CASE", "DO", "CASE", nullptr, false, keyword_role::opens, stack_tag::do_case, true,
     &run_state_record::n_do_case, 13, 26, "Total Number of DO CASEs - 0"},
    {"CASE", "CASE", nullptr, "OTHE", false, keyword_role::case_, stack_tag::do_case, false,
     nullptr, 0, 0, nullptr},
    {"ENDCASE", "ENDC", nullptr, nullptr, false, keyword_role::closes, stack_tag::do_case, true,
     &run_state_record::n_endcase, 14, 26, "Total Number of ENDCASEs - 0"},
    {"TEXT", "TEXT", nullptr, nullptr, false, keyword_role::opens, stack_tag::text, false,
     &run_state_record::n_text, 15, 29, "Total Number of TEXTs - 0"},
    {"ENDTEXT", "ENDT", nullptr, nullptr, false, keyword_role::closes, stack_tag::text, false,
     &run_state_record::n_endtext, 16, 26, "Total Number of ENDTEXTs - 0"},
}};

// The keyword at the other end of the rule's structure: an opener's closer
// and a closer's opener; for ELSE and CASE, the opener of the structure they
// stand in.
constexpr const keyword_rule& partner_of(const keyword_rule& rule) {
    const keyword_role wanted =
        rule.role == keyword_role::opens ? keyword_role::closes : keyword_role::opens;
    for (const keyword_rule& other : keyword_rules)
        if (other.tag == rule.tag && other.role == wanted) return other;
    return rule;
}

// Every structure has its opener and its closer, each counted on a row of its
// own, and ELSE and CASE stand in a structure that has both.
constexpr bool every_structure_has_its_pair() {
    for (const keyword_rule& rule : keyword_rules) {
        const keyword_rule& other = partner_of(rule);
        if (&other == &rule || other.count == nullptr) return false;
        if (rule.count != nullptr && (rule.row == other.row || rule.label == nullptr)) return false;
    }
    return true;
}
static_assert(every_structure_has_its_pair());

// The rule that opens the structure a tag stands for; nullptr for none.
constexpr const keyword_rule* opener_of(stack_tag tag) {
    for (const keyword_rule& rule : keyword_rules)
        if (rule.role == keyword_role::opens && rule.tag == tag) return &rule;
    return nullptr;
}

// The name of the structure a tag stands for: its opener's.
constexpr const char* structure_name(stack_tag tag) {
    const keyword_rule* opener = opener_of(tag);
    return opener != nullptr ? opener->name : "";
}
