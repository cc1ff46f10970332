// Keyword recognition and the tag stack, driven line by line through the
// formatter the way the main loop drives them.
#include "analysis/analyse_line.h"

#include "format/format_line.h"
#include "input/read_line.h"
#include "support/pipeline.h"

#include <gtest/gtest.h>

namespace {

void next_line() {
    read_line();
    format_line();
}

// Feeds the lines (CR LF ended) and stops after the last of them, so the
// per-line flags still describe it.
void feed(std::initializer_list<std::string_view> lines) {
    start_pipeline(crlf_lines(lines));
    for (std::size_t i = 0; i < lines.size(); ++i) next_line();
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
    scratch_dir dir;
    void TearDown() override { finish_pipeline(); }
};

TEST_F(Analysis, IfIsCountedAndPushed) {
    feed({"IF x"});
    EXPECT_EQ(figure(11), "1");
    EXPECT_EQ(tag_at(1), "IF");
    EXPECT_EQ(run_state.indent, 4);
}

TEST_F(Analysis, EnddoOnAnIfIsAnError) {
    feed({"IF x", "ENDDO"});
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_EQ(figure(10), "1");
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_EQ(tag_at(1), "  ");
    EXPECT_EQ(run_state.indent, 1);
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
        feed(c.lines);
        EXPECT_EQ(run_state.else_line, c.else_line);
        EXPECT_EQ(run_state.struct_error, c.error);
        // ELSE neither counts nor pushes nor pops.
        EXPECT_EQ(run_state.stack_level, static_cast<counter>(c.lines.size()) - 1);
        finish_pipeline();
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
        feed(c.lines);
        EXPECT_TRUE(run_state.case_label);
        EXPECT_EQ(run_state.struct_error, c.error);
        EXPECT_EQ(run_state.case_misplaced, c.misplaced);
        finish_pipeline();
    }
    feed({"CASE x", "x = 1"});
    EXPECT_FALSE(run_state.case_label);
}

TEST_F(Analysis, TextPushesItsTagAndOpensTheBlock) {
    feed({"TEXT"});
    EXPECT_EQ(figure(15), "1");
    EXPECT_EQ(tag_at(1), "TE");
    EXPECT_TRUE(run_state.text_opened);
    EXPECT_TRUE(run_state.in_text);
    EXPECT_FALSE(run_state.opens_block);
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
        feed({c.line});
        EXPECT_EQ(run_state.*(c.field), c.expected);
        finish_pipeline();
    }
}

TEST_F(Analysis, BareIfEndedByALoneLfIsNoIf) {
    start_pipeline("IF\nIF \n");
    next_line();
    EXPECT_EQ(run_state.n_if, 0);
    next_line();
    EXPECT_EQ(run_state.n_if, 1);
}

TEST_F(Analysis, BlanksBeforeAKeywordAreNoHindrance) {
    feed({"      IF x"});
    EXPECT_EQ(run_state.n_if, 1);
}

TEST_F(Analysis, EnddefineClosesADoWhileWithoutError) {
    feed({"DO WHILE x", "ENDDEFINE"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(run_state.stack_level, 0);
}

TEST_F(Analysis, ClosingOnAnEmptyStackGoesBelowLevelZero) {
    feed({"ENDIF"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(figure(12), "1");
    EXPECT_EQ(run_state.tag_stack[0], "  ");
    EXPECT_EQ(run_state.stack_level, -1);
    EXPECT_EQ(run_state.indent, -2);
    finish_pipeline();
    feed({"ENDIF", "IF x"});
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_EQ(run_state.tag_stack[0], "IF");
}

TEST_F(Analysis, OneLineCanOpenTwoStructures) {
    feed({"DO WHILE CASENUM < 10"});
    EXPECT_EQ(figure(9), "1");
    EXPECT_EQ(figure(13), "1");
    EXPECT_EQ(run_state.stack_level, 2);
    EXPECT_EQ(tag_at(1), "DW");
    EXPECT_EQ(tag_at(2), "DC");
    EXPECT_EQ(run_state.indent, 4);
    finish_pipeline();
    feed({"DO WHILE CASENUM < 10", "ENDCASE", "ENDDO"});
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(run_state.indent, -2);
}

TEST_F(Analysis, EndcaseInsideTextPopsTheTextButTheBlockGoesOn) {
    feed({"TEXT", "ENDCASE"});
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_EQ(run_state.stack_level, 0);
    EXPECT_TRUE(run_state.text_opened);
    EXPECT_TRUE(run_state.in_text);
    finish_pipeline();
    feed({"TEXT", "If you agree", "ENDTEXT"});
    EXPECT_EQ(run_state.n_if, 1);
    EXPECT_TRUE(run_state.struct_error);
    EXPECT_FALSE(run_state.text_opened);
    EXPECT_FALSE(run_state.in_text);
    EXPECT_EQ(run_state.stack_level, 1);
    EXPECT_EQ(tag_at(1), "TE");
}

TEST_F(Analysis, ATildeWithdrawsTheMarkerForTheRun) {
    feed({"x = 1"});
    EXPECT_TRUE(run_state.mark_allowed);
    finish_pipeline();
    feed({"x = '~'", "y = 2"});
    EXPECT_FALSE(run_state.mark_allowed);
    finish_pipeline();
    // The last line, ended by the end-of-input character, is scanned too.
    start_pipeline("? '~'");
    next_line();
    EXPECT_FALSE(run_state.mark_allowed);
}

TEST_F(Analysis, CountsBeyondSixteenBits) {
    std::string source;
    for (int i = 0; i < 40000; ++i) source += "IF x\r\nENDIF\r\n";
    start_pipeline(source);
    while (!run_state.input_ended) next_line();
    EXPECT_EQ(run_state.n_if, 40000);
    EXPECT_EQ(run_state.n_endif, 40000);
    EXPECT_EQ(figure(11), "40000");
    EXPECT_EQ(figure(12), "40000");
}

TEST_F(Analysis, TheStackServesEveryLevel) {
    std::string source;
    for (int i = 0; i < 300; ++i) source += "DO WHILE x\r\n";
    for (int i = 0; i < 300; ++i) source += "ENDDO\r\n";
    for (int i = 0; i < 5; ++i) source += "ENDIF\r\n";
    source += "IF x\r\nDO CASE\r\nCASE y\r\nENDCASE\r\nENDIF\r\n";
    start_pipeline(source);
    while (!run_state.input_ended) next_line();
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_FALSE(run_state.case_misplaced);
    EXPECT_EQ(run_state.stack_level, -5);
    EXPECT_EQ(run_state.n_do_while, 300);
}

} // namespace
