// The line formatter: what reaches file.out, byte for byte.
#include "format/format_line.h"

#include "input/read_line.h"
#include "support/pipeline.h"

#include <gtest/gtest.h>

namespace {

// A std::string, so that the expected lines can be joined with +. It is taken from
// structure_marker, so a change to the marker's text needs no change in the expected output.
const std::string marker(structure_marker);

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// The text carries no leading blanks of its own; both blank counts are put in front of it.
// indent_after is a column counted from 1, so a value of 4 means that an ordinary next line gets 3
// blanks.
struct layout_row {
    int source_blanks;
    std::string text;
    int written_blanks;
    counter indent_after;
};

// A program that uses every kind of line, with the indentation each one must
// come out with and the indentation counter after it.
const layout_row report_loop[] = {
    {0, "* Report loop", 0, 1},
    {2, "USE customer", 0, 1},
    {0, "DO WHILE .NOT. EOF()", 0, 4},
    {0, "IF balance > 0", 3, 7},
    {0, "? name", 6, 7},
    {8, "ELSE", 3, 7},
    {0, "SKIP", 6, 7},
    {0, "ENDIF", 3, 4},
    {0, "* short note", 3, 4},
    {0, "DO CASE", 3, 7},
    {0, "CASE type = 'A'", 3, 7},
    {0, "? 'Type A'", 6, 7},
    {2, "OTHERWISE", 3, 7},
    {0, "? 'Other'", 6, 7},
    {0, "ENDCASE", 3, 4},
    {4, "* This comment line is longer than forty characters", 0, 4},
    {0, "REPLACE name WITH 'x',;", 3, 4},
    {8, "city WITH 'y'", 8, 4},
    {0, "SKIP", 3, 4},
    {0, "TEXT", 3, 4},
    {3, "Three blanks kept", 3, 4},
    {1, "One blank dropped", 0, 4},
    {0, "No blanks", 0, 4},
    {0, "ENDTEXT", 3, 4},
    {0, "ENDDO", 0, 1},
};

// The source is built whole first, then the reader and formatter are driven by hand, one pair per
// row, so that indent can be checked after each line and not just at the end.
TEST(FormatLine, ReindentsEveryKindOfLine) {
    scratch_dir dir;
    std::string source, expected;
    for (const auto& row : report_loop) {
        source += blanks(row.source_blanks) + row.text + "\r\n";
        expected += blanks(row.written_blanks) + row.text + "\r\n";
    }
    start_pipeline(source);
    for (const auto& row : report_loop) {
        SCOPED_TRACE(row.text);
        read_line();
        format_line();
        EXPECT_EQ(run_state.indent, row.indent_after);
    }
    // The table ends with indent back at 1, which is why this last pair adds no blanks. With a
    // structure still open it would write some.
    read_line(); // the end-of-input character alone: nothing is written
    format_line();
    EXPECT_TRUE(run_state.input_ended);
    EXPECT_EQ(finish_pipeline(), expected);
    // The table opens and closes each of the four structures once, so a count other than 1 means a
    // line was missed or wrongly taken for a keyword.
    for (counter n :
         {run_state.n_do_while, run_state.n_enddo, run_state.n_if, run_state.n_endif,
          run_state.n_do_case, run_state.n_endcase, run_state.n_text, run_state.n_endtext})
        EXPECT_EQ(n, 1);
    EXPECT_FALSE(run_state.struct_error);
}

// ENDDO finds the IF on top of the stack and gets the marker. ENDIF then finds the DO WHILE, a
// second mismatch, but mark_allowed is already false. Both still lower indent, from 7 to 4 to 1.
TEST(FormatLine, MarkerFollowsTheFirstErroneousLineOnly) {
    scratch_dir dir;
    const auto out =
        format_source(crlf_lines({"DO WHILE .T.", "IF x > 1", "y = 2", "ENDDO", "ENDIF"}));
    EXPECT_EQ(out, crlf_lines({"DO WHILE .T.", "   IF x > 1", "      y = 2", "   ENDDO" + marker,
                               "ENDIF"}));
    EXPECT_EQ(run_state.indent, 1);
    EXPECT_FALSE(run_state.mark_allowed);
}

// The tilde has to come before the faulty ENDDO, since the marker is withdrawn only once the
// tilde's line is analysed. The error itself is still recorded.
TEST(FormatLine, ATildeInTheSourceMeansNoMarker) {
    scratch_dir dir;
    const auto out = format_source(crlf_lines({"x = '~'", "IF x > 1", "ENDDO"}));
    EXPECT_EQ(out, crlf_lines({"x = '~'", "IF x > 1", "ENDDO"}));
    EXPECT_TRUE(run_state.struct_error);
}

// The analysis looks for keywords from position 1 on; the reader has taken the
// blanks in front of them away.
TEST(FormatLine, AKeywordIndentedWithBlanksIsStillAnalysed) {
    scratch_dir dir;
    const auto out = format_source(crlf_lines({"      IF x", "  y"}));
    EXPECT_EQ(run_state.n_if, 1);
    // The IF stays open, so indent is 4 at the end and the end-of-input line leaves three blanks
    // with no line end.
    EXPECT_EQ(out, crlf_lines({"IF x", "   y"}) + "   ");
}

// The field what also becomes the test's name, so two cases must not have the same text once
// punctuation and blanks are replaced.
struct format_case {
    const char* what;
    std::string source;
    std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// format_case. Without it a failure would print the struct's raw bytes.
void PrintTo(const format_case& c, std::ostream* os) {
    *os << c.what;
}

class FormatTable : public ::testing::TestWithParam<format_case> {};

TEST_P(FormatTable, WritesTheLines) {
    scratch_dir dir;
    EXPECT_EQ(format_source(GetParam().source), GetParam().output);
}

// One asterisk and 38 hyphens make 39 characters, the longest comment line that is still indented;
// with one more it goes to column 1.
const std::string stars39 = "*" + std::string(38, '-');
const std::string stars40 = "*" + std::string(39, '-');

// Three blanks added after the last expected line come from the end-of-input line when a structure
// is still open. In the TEXT case, the If raises indent to 4 and ENDTEXT, mismatched, does not
// lower it. After a line ending in a semicolon no blanks are added, because the end-of-input line
// is then a continuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTable,
    ::testing::Values(
        format_case{"asterisk line of 39 is indented",
                    crlf_lines({"DO WHILE x", stars39, stars40, "ENDDO"}),
                    crlf_lines({"DO WHILE x", "   " + stars39, stars40, "ENDDO"})},
        format_case{"semicolon in a comment makes a continuation",
                    crlf_lines({"IF x", "x = 1 && note; more", "  ELSE", "ENDIF"}),
                    crlf_lines({"IF x", "   x = 1 && note; more", "  ELSE", "ENDIF"})},
        format_case{"If inside TEXT is an IF", crlf_lines({"TEXT", "If you agree", "ENDTEXT"}),
                    crlf_lines({"TEXT", "If you agree", "   ENDTEXT" + marker}) + "   "},
        format_case{"open structure at the end", crlf_lines({"DO WHILE x", "y"}),
                    crlf_lines({"DO WHILE x", "   y"}) + "   "},
        format_case{"open structure after a continuation", crlf_lines({"DO WHILE x", "y ;"}),
                    crlf_lines({"DO WHILE x", "   y ;"})},
        format_case{"last line without line end", "IF x\r\nENDDO", "IF x\r\nENDDO" + marker},
        format_case{"marker before a lone LF", "IF x\nENDDO\n", "IF x\nENDDO" + marker + "\n"},
        format_case{"LF-only asterisk lines are never analysed", "DO WHILE x\n* IF y\nENDDO\n",
                    "DO WHILE x\n* IF y\nENDDO\n"},
        format_case{"two structures, one level", crlf_lines({"DO WHILE CASENUM < 10", "x"}),
                    crlf_lines({"DO WHILE CASENUM < 10", "   x"}) + "   "},
        format_case{"ELSE not under IF stays at depth", crlf_lines({"DO WHILE x", "ELSE", "ENDDO"}),
                    crlf_lines({"DO WHILE x", "   ELSE" + marker, "ENDDO"})},
        format_case{"CASE at depth one is not moved past column 1",
                    crlf_lines({"DO CASE", "CASE a", "ENDCASE"}),
                    crlf_lines({"DO CASE", "CASE a", "ENDCASE"})},
        format_case{"tabs and stray bytes pass unchanged", "\tx\x01\x7f\r\n", "\tx\x01\x7f\r\n"},
        format_case{"old marker replaced by a new one", crlf_lines({"IF x", "ENDDO" + marker}),
                    crlf_lines({"IF x", "ENDDO" + marker})},
        format_case{"empty source", "", ""}),
    [](const ::testing::TestParamInfo<format_case>& info) {
        // GoogleTest accepts only letters, digits and underscores here. The cast is needed because
        // isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Formatting Vorn's own output again gives the same text: old markers go as
// the lines are read and come back where the error still is.
TEST(FormatLine, ItsOwnOutputComesBackUnchanged) {
    scratch_dir dir;
    const auto source =
        crlf_lines({"DO WHILE .T.", "  IF a", "DO CASE", "   CASE b", "x = 1", "OTHERWISE",
                    "ENDCASE", "ELSE", "TEXT", "    kept", "ENDTEXT", "ENDDO", "ENDIF", "* done"});
    const auto once = format_source(source);
    // ENDDO closes the IF here, so the first output must hold a marker. Without one, the second
    // pass would not show that old markers are removed and set again.
    EXPECT_NE(once.find(marker), std::string::npos);
    EXPECT_EQ(format_source(once), once);
}

// Each IF raises indent by 3, from 1 to 3001, so the y line gets 3000 blanks. rfind picks the last
// y, and the ASSERT stops the test before npos is used as a position.
TEST(FormatLine, DeepIndentationIsWrittenWhole) {
    scratch_dir dir;
    std::string source;
    for (int i = 0; i < 1000; ++i) source += "IF x\r\n";
    source += "y\r\n";
    const auto out = format_source(source);
    const auto last = out.rfind("y\r\n");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(out.substr(last - 3000, 3000), blanks(3000));
    EXPECT_EQ(out.substr(out.size() - 3000), blanks(3000)); // the end-of-input line
}

// The text is 100006 characters long, far beyond the 240 positions blanked for each line, and must
// come out neither cut nor split.
TEST(FormatLine, LongLinesPassWhole) {
    scratch_dir dir;
    const std::string text = "x = '" + std::string(100000, 'a') + "'";
    EXPECT_EQ(format_source(crlf_lines({"IF x", text, "ENDIF"})),
              crlf_lines({"IF x", "   " + text, "ENDIF"}));
}

} // namespace
