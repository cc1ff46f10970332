// Vorn run on its own output gives that output again: the reader takes the
// old marker out where the last run wrote it, and the run writes it there
// anew, on every kind of line end and at the very end of the file.
#include "format/format_line.h"
#include "run/run_state.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string marker(structure_marker);
const std::string two_ends = "\x1a\x1a";

struct rerun_case {
    const char* what;
    std::string source;
};

void PrintTo(const rerun_case& c, std::ostream* os) {
    *os << c.what;
}

class RerunTable : public ::testing::TestWithParam<rerun_case> {};

// The output of a whole run on T.PRG holding the bytes given.
std::string run_on(const scratch_dir& dir, const std::string& source) {
    dir.write("T.PRG", source);
    EXPECT_EQ(run_whole({"T"}), 0);
    return dir.read("T.PRG");
}

TEST_P(RerunTable, OwnOutputComesBackUnchanged) {
    const auto& c = GetParam();
    scratch_dir dir;
    const std::string first = run_on(dir, c.source);
    const counter first_marker_line = run_state.marker_line;
    ASSERT_NE(first.find(marker), std::string::npos) << "the source draws no marker";
    ASSERT_EQ(first.substr(first.size() - two_ends.size()), two_ends);
    // The reader stops at the first 26: the two end characters make no line.
    EXPECT_EQ(run_on(dir, first), first);
    EXPECT_EQ(run_state.marker_line, first_marker_line);
    const std::string without_ends = first.substr(0, first.size() - two_ends.size());
    EXPECT_EQ(run_on(dir, without_ends), first);
    EXPECT_EQ(run_state.marker_line, first_marker_line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RerunTable,
    ::testing::Values(
        rerun_case{"cr_lf", "DO WHILE x\r\nIF y\r\n? 1\r\nENDDO\r\nENDIF\r\n"},
        rerun_case{"lf_only", "DO WHILE x\nIF y\n? 1\nENDDO\nENDIF\n"},
        rerun_case{"no_final_line_end", "IF y\r\n? 1\r\nENDDO"},
        rerun_case{"no_final_line_end_lf", "IF y\n? 1\nENDDO"},
        // A structure left open puts the marker at the very end, after the
        // indentation written for the last, empty line.
        rerun_case{"at_the_end_after_indentation", "DO WHILE x\r\n"},
        rerun_case{"at_the_end_after_indentation_lf", "DO WHILE x\n  IF y\n  ENDIF\n"},
        rerun_case{"at_the_end_after_text", "IF x\r\n  y"},
        rerun_case{"at_the_end_of_a_continuation", "IF x ;\r\n"},
        rerun_case{"at_the_end_without_indentation", "ENDDO\r\n"},
        // Blanks in front of a lone LF stay, and the marker goes after them.
        rerun_case{"blanks_before_a_lone_lf", "IF x\nENDDO   \n"},
        rerun_case{"before_a_lone_cr", "IF x\r\nENDDO\ry\r\n"},
        // A lone CR ends no line: the marker at the very end follows it.
        rerun_case{"at_the_end_after_a_lone_cr", "ENDIF\r"},
        rerun_case{"at_the_end_of_lone_cr_lines", "IF a\r? 1\rENDIF\r"},
        rerun_case{"at_the_end_after_cr_lf_and_lone_cr", "IF a\r\n? 1\rx\r"},
        rerun_case{"inside_text", "TEXT\r\nDo while you can\r\nENDTEXT\r\n"},
        // A TEXT block left open ends in blanks that are its own; the marker's
        // blank after them is not counted among them.
        rerun_case{"at_the_end_of_an_open_text", "TEXT\r\n  "},
        rerun_case{"at_the_end_of_an_open_text_line", "TEXT\r\n   x\r\n    "},
        // A '~' of the program's own after the marker's line stays as it is.
        rerun_case{"tilde_after_the_error", "IF x\nENDDO\ncOps := \"+-*/%#=~^<>$!\"\n? 'a~b<c'\n"}),
    [](const ::testing::TestParamInfo<rerun_case>& info) { return info.param.what; });

// A line with a marker in both places, in front of its first CR and in
// front of the closing 26 after a lone CR: each goes in the one reading, so
// that the output is stable from the first run on.
TEST(Rerun, BothMarkersOfALastLineGo) {
    scratch_dir dir;
    const std::string first = run_on(dir, "? 1" + marker + "\rx" + marker);
    EXPECT_EQ(first, "? 1\rx" + two_ends);
    EXPECT_EQ(run_on(dir, first), first);
}

// A '~' line of the program's own comes out as it went in (the runs after the
// first keep it too: see tilde_after_the_error above).
TEST(Rerun, AProgramsOwnTildeLineSurvives) {
    scratch_dir dir;
    const std::string line = "cOps := \"+-*/%#=~^<>$!\"";
    const std::string first = run_on(dir, "IF x\nENDDO\n" + line + "\n");
    EXPECT_EQ(first, "IF x\nENDDO" + marker + "\n" + line + "\n" + two_ends);
}

} // namespace
