// The diagnostics a headless run writes: the line of the structure error with
// a note that says what the error met, and the line of the first stripped
// eighth bit.
#include "run/run_state.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct findings_case {
    const char* what;
    std::string source;
    std::string lines; // what the log gets
};

void PrintTo(const findings_case& c, std::ostream* os) {
    *os << c.what;
}

class Findings : public ::testing::TestWithParam<findings_case> {};

TEST_P(Findings, SayWhereAndWhatTheErrorMet) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write("T.PRG", c.source);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(), c.lines);
}

const std::string error = ": error: structure error at or above this line\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, Findings,
    ::testing::Values(
        findings_case{"clean", "IF x\r\nENDIF\r\n", ""},
        findings_case{"a_closer_meets_another_block", "DO WHILE x\r\nIF y\r\nENDDO\r\n",
                      "T.PRG:3" + error + "T.PRG:2: note: the IF opened here is still open\n"},
        findings_case{"an_else_with_no_block", "ELSE\r\n",
                      "T.PRG:1" + error + "T.PRG:1: note: this ELSE has no IF around it\n"},
        findings_case{"an_else_in_another_block",
                      "IF a\r\nDO WHILE x\r\nELSE\r\nENDDO\r\nENDIF\r\n",
                      "T.PRG:3" + error +
                          "T.PRG:2: note: the ELSE on line 3 is inside the DO WHILE opened here, "
                          "not directly in an IF\n"},
        findings_case{"a_case_with_no_block", "CASE x = 1\r\n",
                      "T.PRG:1" + error + "T.PRG:1: note: this CASE has no DO CASE around it\n"},
        findings_case{"an_otherwise_in_an_if", "IF x\r\nOTHERWISE\r\nENDIF\r\n",
                      "T.PRG:2" + error +
                          "T.PRG:1: note: the OTHERWISE on line 2 is inside the IF opened here, "
                          "not directly in a DO CASE\n"},
        // No error on the way: the counts tell at the end, and the marker
        // stands on the last line.
        findings_case{"a_closer_with_no_block", "x = 1\r\nENDIF\r\ny = 2\r\n",
                      "T.PRG:4" + error +
                          "T.PRG:2: note: the ENDIF here closes no open structure\n"},
        findings_case{"a_block_never_closed", "DO WHILE x\r\nIF y\r\nENDIF\r\n",
                      "T.PRG:4" + error +
                          "T.PRG:1: note: the DO WHILE opened here is never closed\n"},
        findings_case{"a_text_never_closed", "TEXT\r\nHello\r\n",
                      "T.PRG:3" + error + "T.PRG:1: note: the TEXT opened here is never closed\n"},
        // A '~' before the error withdraws the marker, which the error line
        // says; one after the marker's line changes nothing.
        findings_case{"a_tilde_before_the_error", "x = '~'\r\nELSE\r\n",
                      "T.PRG:2: error: structure error at or above this line (no marker was "
                      "written: the ~ on line 1 withdrew it)\n"
                      "T.PRG:2: note: this ELSE has no IF around it\n"},
        findings_case{"a_tilde_after_the_error", "ELSE\r\nx = '~'\r\n",
                      "T.PRG:1" + error + "T.PRG:1: note: this ELSE has no IF around it\n"},
        findings_case{"eighth_bits", "a = 1\r\nb\xe1\r\nc\xe1\xe1\r\n",
                      "T.PRG:2: error: 3 bytes with the eighth bit set, the first on this line\n"},
        findings_case{"one_eighth_bit_and_an_error", "\xc1 = 1\r\nENDDO\r\n",
                      "T.PRG:3" + error +
                          "T.PRG:2: note: the ENDDO here closes no open structure\n"
                          "T.PRG:1: error: 1 byte with the eighth bit set, on this line\n"}),
    [](const ::testing::TestParamInfo<findings_case>& info) { return info.param.what; });

} // namespace
