// Keyword recognition and the tag stack: analyse_line on lines put into
// line_buf as the reader leaves them.
#include "analysis/analyse_line.h"
#include "run/start_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The run's start: fresh run state and a memory console for the counts.
void start_run() {
    console_start_in_memory("");
    init_run_state();
}

// Puts the bytes, end character included, into line_buf from position 1, with
// the rest of positions 1 to 240 blanks, as read_line leaves a line.
void put_line(std::string_view bytes) {
    auto& buf = run_state.line_buf;
    std::fill(buf.begin() + 1, buf.begin() + 1 + line_reset_end, ' ');
    std::copy(bytes.begin(), bytes.end(), buf.begin() + 1);
}

// Analyses the bytes as one line, with opens_block cleared first as
// format_line clears it.
void analyse_bytes(std::string_view bytes) {
    put_line(bytes);
    run_state.opens_block = false;
    analyse_line();
}

// Analyses the lines in turn, each ended by CR LF; the per-line flags then
// describe the last of them. Only the analysis runs: the formatter's share
// (indent raised after an opening line, in_text set after a TEXT line) does not.
void analyse(std::initializer_list<std::string_view> lines) {
    for (auto line : lines) analyse_bytes(std::string(line) + "\r\n");
}

// The counter's figure as the screen shows it from column 53.
std::string figure(int row) {
    std::string text;
    for (int column = 53; column <= 80; ++column) {
        const auto c = console_cell(column, row).ch;
        if (c == ' ') break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

class Analysis : public ::testing::Test {
  protected:
    void SetUp() override { start_run(); }
};

TEST_F(Analysis, IfIsCountedAndPushed) {
    analyse({"IF x"});
    EXPECT_EQ(figure(11), "1");
    EXPECT_EQ(run_state.stack_level, 1);
    EXPECT_EQ(tag_at(1), stack_tag::if_);
    EXPECT_TRUE(run_state.opens_block);
    EXPECT_EQ(run_state.indent, 1); // an opening line leaves indent to the formatter
}

TEST_F(Analysis, EnddoOnAnIfIsAnError) {
    analyse({"IF x", "ENDDO"});
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_EQ(figure(10), "1");
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_EQ(tag_at(1), stack_tag::none);
    EXPECT_EQ(run_state.indent, -2); // lowered by 3 at once
}

struct else_case {
    const char* what;
    std::initializer_list<std::string_view> lines;
    bool else_line;
    bool error;
};

TEST_F(Analysis, ElseIsAcceptedOnlyDirectlyUnderAnIf) {
    const else_case cases[] = {
        {"empty stack", {"ELSE"}, false, true},
        {"under DO WHILE", {"DO WHILE x", "ELSE"}, false, true},
        {"IF further down", {"IF x", "DO WHILE y", "ELSE"}, false, true},
        {"under IF", {"IF x", "ELSE"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_run();
        analyse(c.lines);
        EXPECT_EQ(run_state.else_line, c.else_line);
        EXPECT_EQ(run_state.struct_error, c.error);
        // ELSE neither counts nor pushes nor pops.
        EXPECT_EQ(run_state.stack_level, static_cast<counter>(c.lines.size()) - 1);
    }
}

struct case_case {
    const char* what;
    std::initializer_list<std::string_view> lines;
    bool error;
    bool misplaced;
};

TEST_F(Analysis, CaseBelongsDirectlyUnderDoCase) {
    const case_case cases[] = {
        {"empty stack", {"CASE x"}, true, true},
        {"under TEXT", {"TEXT", "CASE x"}, true, true},
        {"under IF", {"IF y", "CASE x"}, true, false},
        {"OTHERWISE under DO WHILE", {"DO WHILE y", "OTHERWISE"}, true, false},
        {"an assignment to OTHERS", {"DO WHILE y", "OTHERS = 1"}, true, false},
        {"under DO CASE", {"DO CASE", "CASE x"}, false, false},
        {"mixed case", {"DO CASE", "oThErWiSe"}, false, false},
        {"crossed letter sets", {"DO CASE", "CTHE"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_run();
        analyse(c.lines);
        EXPECT_TRUE(run_state.case_label);
        EXPECT_EQ(run_state.struct_error, c.error);
        EXPECT_EQ(run_state.case_misplaced, c.misplaced);
    }
    start_run();
    analyse({"CASE x", "x = 1"});
    EXPECT_FALSE(run_state.case_label);
}

TEST_F(Analysis, TextPushesItsTagAndOpensTheBlock) {
    analyse({"TEXT"});
    EXPECT_EQ(figure(15), "1");
    EXPECT_EQ(tag_at(1), stack_tag::text);
    EXPECT_TRUE(run_state.text_opened);
    EXPECT_FALSE(run_state.in_text); // set by the formatter once the line is placed
    EXPECT_FALSE(run_state.opens_block);
    EXPECT_EQ(run_state.indent, 1);
}

struct count_case {
    std::string_view line;
    counter run_state_record::*field;
    counter expected;
};

// Which lines count as which keyword.
TEST_F(Analysis, KeywordTests) {
    using r = run_state_record;
    const count_case cases[] = {
        {"IF(x > 1)", &r::n_if, 0},
        {"IF x > 1", &r::n_if, 1},
        {"IF", &r::n_if, 1}, // followed by CR LF
        {"if x", &r::n_if, 1},
        {"IFF x", &r::n_if, 0},
        {"\tIF x", &r::n_if, 0},
        {" IF x", &r::n_if, 0}, // the reader takes the blanks away first
        {"DOWHILE x", &r::n_do_while, 1},
        {"DO       WHILE x", &r::n_do_while, 1},  // W at position 10
        {"DO        WHILE x", &r::n_do_while, 0}, // W at position 11
        {"DO W WHILE x", &r::n_do_while, 0},
        {"Do While x", &r::n_do_while, 1},
        {"DO WHIL", &r::n_do_while, 1},
        {"do case", &r::n_do_case, 1},
        {"DO CASENUM", &r::n_do_case, 1},
        {"DOCASE", &r::n_do_case, 1},
        {"DO CAS", &r::n_do_case, 0},
        {"enddo", &r::n_enddo, 1},
        {"ENDDEFINE", &r::n_enddo, 1},
        {"ENDD", &r::n_enddo, 1},
        {"END", &r::n_enddo, 0},
        {"EndIf", &r::n_endif, 1},
        {"ENDCASE", &r::n_endcase, 1},
        {"TEXT", &r::n_text, 1},
        {"TEXTURE = 1", &r::n_text, 1},
        {"ENDTEXT", &r::n_endtext, 1},
        {"* IF x", &r::n_if, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        start_run();
        analyse({c.line});
        EXPECT_EQ(run_state.*(c.field), c.expected);
    }
}

TEST_F(Analysis, BareIfEndedByALoneLfIsNoIf) {
    analyse_bytes("IF\n");
    EXPECT_EQ(run_state.n_if, 0);
    analyse_bytes("IF \n");
    EXPECT_EQ(run_state.n_if, 1);
}

TEST_F(Analysis, EnddefineClosesADoWhileWithoutError) {
    analyse({"DO WHILE x", "ENDDEFINE"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(run_state.stack_level, 0);
}

TEST_F(Analysis, ClosingOnAnEmptyStackGoesBelowLevelZero) {
    analyse({"ENDIF"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(figure(12), "1");
    EXPECT_EQ(run_state.tag_stack[0], stack_tag::none);
    EXPECT_EQ(run_state.stack_level, -1);
    EXPECT_EQ(run_state.indent, -2);
    start_run();
    analyse({"ENDIF", "IF x"});
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_EQ(run_state.tag_stack[0], stack_tag::if_);
}

TEST_F(Analysis, OneLineCanOpenTwoStructures) {
    analyse({"DO WHILE CASENUM < 10"});
    EXPECT_EQ(figure(9), "1");
    EXPECT_EQ(figure(13), "1");
    EXPECT_EQ(run_state.stack_level, 2);
    EXPECT_EQ(tag_at(1), stack_tag::do_while);
    EXPECT_EQ(tag_at(2), stack_tag::do_case);
    EXPECT_TRUE(run_state.opens_block); // once: the formatter adds 3 once
    start_run();
    analyse({"DO WHILE CASENUM < 10", "ENDCASE", "ENDDO"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(run_state.indent, -5); // each closer lowers by 3
}

TEST_F(Analysis, EndcaseInsideTextPopsTheTextButTheBlockGoesOn) {
    analyse({"TEXT"});
    run_state.in_text = true; // as the formatter sets it after the TEXT line
    analyse({"ENDCASE"});
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_TRUE(run_state.text_opened);
    EXPECT_TRUE(run_state.in_text);
    start_run();
    analyse({"TEXT"});
    run_state.in_text = true;
    analyse({"If you agree", "ENDTEXT"});
    EXPECT_EQ(run_state.n_if, 1);
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_FALSE(run_state.text_opened);
    EXPECT_FALSE(run_state.in_text);
    EXPECT_EQ(run_state.stack_level, 1);
    EXPECT_EQ(tag_at(1), stack_tag::text);
}

struct tilde_case {
    const char* what;
    std::string_view line; // as it stands in line_buf, end character included
    bool mark_allowed;     // after it was analysed
};

TEST_F(Analysis, ATildeBeforeTheLineEndWithdrawsTheMarker) {
    const tilde_case cases[] = {
        {"no tilde", "x = 1\r\n", true},
        {"a tilde in a string", "x = '~'\r\n", false},
        {"a tilde at position 1", "~\r\n", false},
        {"a tilde in front of a lone LF", "x ~\n", false},
        {"the last line, ended by the end-of-input character", "? '~'\x1a", false},
        {"a tilde behind a CR", "x\r~\r\n", true},
        {"a tilde behind the LF belongs to no line", "x\n~\r\n", true},
        {"a tilde on a line that is no keyword line", "? '~' + x\r\n", false},
        {"a tilde on a keyword line", "IF x = '~'\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_run();
        analyse_bytes(c.line);
        EXPECT_EQ(run_state.mark_allowed, c.mark_allowed);
    }
}

TEST_F(Analysis, TheMarkerStaysWithdrawnForTheRun) {
    analyse({"x = '~'", "y = 2", "IF x", "ENDDO"});
    EXPECT_FALSE(run_state.mark_allowed);
    EXPECT_TRUE(run_state.struct_error);
}

TEST_F(Analysis, CountsBeyondSixteenBits) {
    for (int i = 0; i < 40000; ++i) analyse({"IF x", "ENDIF"});
    EXPECT_EQ(run_state.n_if, 40000);
    EXPECT_EQ(run_state.n_endif, 40000);
    EXPECT_EQ(figure(11), "40000");
    EXPECT_EQ(figure(12), "40000");
}

TEST_F(Analysis, TheStackServesEveryLevel) {
    for (int i = 0; i < 300; ++i) analyse({"DO WHILE x"});
    EXPECT_EQ(tag_at(300), stack_tag::do_while);
    for (int i = 0; i < 300; ++i) analyse({"ENDDO"});
    for (int i = 0; i < 5; ++i) analyse({"ENDIF"});
    analyse({"IF x", "DO CASE", "CASE y"});
    EXPECT_EQ(tag_at(-3), stack_tag::do_case);
    EXPECT_TRUE(run_state.case_label);
    analyse({"ENDCASE", "ENDIF"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_FALSE(run_state.case_misplaced);
    EXPECT_EQ(run_state.stack_level, -5);
    EXPECT_EQ(run_state.n_do_while, 300);
}

} // namespace
