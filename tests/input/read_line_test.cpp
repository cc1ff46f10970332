// The line reader: what one read_line call leaves in line_buf.
#include "input/read_line.h"

#include "format/format_line.h"
#include "support/pipeline.h"

#include <gtest/gtest.h>

namespace {

const std::string marker(structure_marker);

enum class before { ordinary, continuation, in_text, continuation_in_text };

struct read_case {
    const char* what;
    std::string input;
    before condition;
    std::string line; // line_buf from position 1 through its end character
    int lead_blanks;  // after the call
    bool input_ended; // after the call
    int stripped;     // n_stripped after the call
};

void PrintTo(const read_case& c, std::ostream* os) {
    *os << c.what;
}

class ReadLineTable : public ::testing::TestWithParam<read_case> {};

TEST_P(ReadLineTable, LeavesTheCleanedLine) {
    const auto& c = GetParam();
    scratch_dir dir;
    start_pipeline(c.input);
    run_state.continued =
        c.condition == before::continuation || c.condition == before::continuation_in_text;
    run_state.in_text =
        c.condition == before::in_text || c.condition == before::continuation_in_text;
    read_line();
    EXPECT_EQ(current_line(), c.line);
    EXPECT_EQ(run_state.lead_blanks, c.lead_blanks);
    EXPECT_EQ(run_state.input_ended, c.input_ended);
    EXPECT_EQ(run_state.n_stripped, c.stripped);
    finish_pipeline();
}

const std::string cr_lf = "\r\n";
const std::string eoi = "\x1a";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTable,
    ::testing::Values(
        read_case{"empty line", "\r\n", before::ordinary, "\r\n", 0, false, 0},
        read_case{"blank line", "   \r\n", before::ordinary, "\r\n", 0, false, 0},
        read_case{"blank line in text", "   \r\n", before::in_text, "\r\n", 3, false, 0},
        read_case{"blank continuation", "    \r\n", before::continuation, "\r\n", 0, false, 0},
        // The trim moves back past position 1 to position 0, which holds no blank.
        read_case{"one blank continuing", " \r\n", before::continuation, "\r\n", 0, false, 0},
        read_case{"continuation keeps leading blanks", "   x = 1  \r\n", before::continuation,
                  "   x = 1\r\n", 0, false, 0},
        read_case{"continuation in text counts nothing", "   x\r\n", before::continuation_in_text,
                  "   x\r\n", 0, false, 0},
        read_case{"both ends", "  x = 1   \r\n", before::ordinary, "x = 1\r\n", 0, false, 0},
        read_case{"lone LF is never trimmed", "x = 1   \n", before::ordinary, "x = 1   \n", 0,
                  false, 0},
        read_case{"tab before CR stops the trim", "x = 1\t\r\n", before::ordinary, "x = 1\t\r\n", 0,
                  false, 0},
        read_case{"tab stops the move back", "x = 1\t \r\n", before::ordinary, "x = 1\t\r\n", 0,
                  false, 0},
        read_case{"tab is not skipped", "\tIF x\r\n", before::ordinary, "\tIF x\r\n", 0, false, 0},
        read_case{"text line", "    Hello\r\n", before::in_text, "Hello\r\n", 4, false, 0},
        read_case{"text line with tab", "  \tHello\r\n", before::in_text, "\tHello\r\n", 2, false,
                  0},
        read_case{"marker before CR LF", "ENDDO" + marker + cr_lf, before::ordinary, "ENDDO\r\n", 0,
                  false, 0},
        read_case{"marker before LF", "ENDDO" + marker + "\n", before::ordinary, "ENDDO\n", 0,
                  false, 0},
        read_case{"marker before end of input", "ENDDO" + marker + eoi, before::ordinary,
                  "ENDDO" + eoi, 0, true, 0},
        // The trim looks at the line's end once the marker is out.
        read_case{"blanks before a marker go with the trim", "ENDDO   " + marker + cr_lf,
                  before::ordinary, "ENDDO\r\n", 0, false, 0},
        read_case{"blanks before a marker and a lone LF stay", "ENDDO   " + marker + "\n",
                  before::ordinary, "ENDDO   \n", 0, false, 0},
        // The removal comes first: a marker that only the trim brings to the
        // line end stays.
        read_case{"blanks after a marker go, the marker stays", "ENDDO" + marker + "  " + cr_lf,
                  before::ordinary, "ENDDO" + marker + cr_lf, 0, false, 0},
        read_case{"marker before the first CR", "x" + marker + "\ry\r\n", before::ordinary,
                  "x\ry\r\n", 0, false, 0},
        read_case{"marker before a later CR stays", "x\ry" + marker + cr_lf, before::ordinary,
                  "x\ry" + marker + cr_lf, 0, false, 0},
        read_case{"marker followed by text stays", "ENDDO" + marker + " x" + cr_lf,
                  before::ordinary, "ENDDO" + marker + " x" + cr_lf, 0, false, 0},
        read_case{"of two markers the one at the end goes", "A" + marker + marker + cr_lf,
                  before::ordinary, "A" + marker + cr_lf, 0, false, 0},
        // Alone on its line after indentation, the marker has lost its blank
        // with the leading blanks: at position 1 it is taken without it.
        read_case{"marker alone at the end", marker + eoi, before::ordinary, eoi, 0, true, 0},
        read_case{"marker alone after indentation", "      " + marker + "\n", before::ordinary,
                  "\n", 0, false, 0},
        read_case{"marker without its blank at position 1", marker.substr(1) + cr_lf,
                  before::ordinary, "\r\n", 0, false, 0},
        read_case{"marker without its blank elsewhere stays", "ENDDO" + marker.substr(1) + cr_lf,
                  before::ordinary, "ENDDO" + marker.substr(1) + cr_lf, 0, false, 0},
        // A continuation line keeps its blanks, the marker's own among them.
        read_case{"marker alone continuing", marker + eoi, before::continuation, eoi, 0, true, 0},
        read_case{"marker after blanks continuing", "   " + marker + "\n", before::continuation,
                  "   \n", 0, false, 0},
        read_case{"marker with a stripped tilde",
                  "ENDDO \xfe <---- Structure error at or above this point." + eoi,
                  before::ordinary, "ENDDO" + eoi, 0, true, 1},
        read_case{"a tilde with < two later stays", "? 'a~b<c'\r\n", before::ordinary,
                  "? 'a~b<c'\r\n", 0, false, 0},
        read_case{"a string of operators stays", "cOps := \"+-*/%#=~^<>$!\"\n", before::ordinary,
                  "cOps := \"+-*/%#=~^<>$!\"\n", 0, false, 0},
        read_case{"cut-short markers stay", "A ~ <B ~ <\r\n", before::ordinary, "A ~ <B ~ <\r\n", 0,
                  false, 0},
        read_case{"a marker with another last character stays",
                  "ENDDO ~ <---- Structure error at or above this point!\r\n", before::ordinary,
                  "ENDDO ~ <---- Structure error at or above this point!\r\n", 0, false, 0},
        read_case{"last line without line end", "ENDDO", before::ordinary, "ENDDO" + eoi, 0, true,
                  0},
        read_case{"empty source", "", before::ordinary, eoi, 0, true, 0},
        read_case{"26 in the data ends the input", "x = 1\x1ay = 2\r\n", before::ordinary,
                  "x = 1" + eoi, 0, true, 0},
        read_case{"stripped 138 ends the line",
                  "AB\x8a"
                  "CD\r\n",
                  before::ordinary, "AB\n", 0, false, 1},
        read_case{"stripped 154 ends the input",
                  "AB\x9a"
                  "CD\r\n",
                  before::ordinary, "AB" + eoi, 0, true, 1},
        read_case{"stripped 141 is a CR",
                  "AB\x8d"
                  "CD\r\n",
                  before::ordinary, "AB\rCD\r\n", 0, false, 1},
        read_case{"stripped 160 is a blank", "\xa0\xa0IF x\r\n", before::in_text, "IF x\r\n", 2,
                  false, 2},
        read_case{"twelve stripped letters", std::string(12, '\xc1') + cr_lf, before::ordinary,
                  std::string(12, 'A') + cr_lf, 0, false, 12}),
    [](const ::testing::TestParamInfo<read_case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ReadLine, EndOfDataGivesALastLineOfTheEndCharacterAlone) {
    scratch_dir dir;
    start_pipeline("X\r\n");
    read_line();
    EXPECT_EQ(current_line(), "X\r\n");
    EXPECT_FALSE(run_state.input_ended);
    read_line();
    EXPECT_EQ(current_line(), eoi);
    EXPECT_TRUE(run_state.input_ended);
    finish_pipeline();
}

TEST(ReadLine, StrippedCountIsShownAtItsPlace) {
    scratch_dir dir;
    start_pipeline(std::string(12, '\xc1') + cr_lf);
    read_line();
    EXPECT_EQ(console_row_text(17), std::string(52, ' ') + "12");
    finish_pipeline();
}

// The removal moves only what follows the marker: position 0, which no line
// includes, keeps what it held, also when the marker starts at position 1.
TEST(ReadLine, MarkerAtPositionOneLeavesPositionZero) {
    scratch_dir dir;
    start_pipeline(marker + eoi);
    const unsigned char before = run_state.line_buf[0];
    read_line();
    EXPECT_EQ(current_line(), eoi);
    EXPECT_EQ(run_state.line_buf[0], before);
    finish_pipeline();
}

// What the trim and the marker removal leave behind the new line end is kept:
// the formatter's CR search looks there.
TEST(ReadLine, LeftoversStayBehindTheLineEnd) {
    scratch_dir dir;
    start_pipeline("x = 1  \r\n");
    read_line();
    const std::string behind(run_state.line_buf.begin() + 6, run_state.line_buf.begin() + 10);
    EXPECT_EQ(behind, "\r\n\r\n");
    finish_pipeline();
}

TEST(ReadLine, LongLinesAreHeldWhole) {
    scratch_dir dir;
    const std::string text = "? '" + std::string(5000, 'x') + "'";
    start_pipeline(text + "   \r\n" + text + marker + "\r\n" + "  " + text);
    read_line();
    EXPECT_EQ(current_line(), text + "\r\n");
    read_line();
    EXPECT_EQ(current_line(), text + "\r\n");
    read_line();
    EXPECT_EQ(current_line(), text + eoi);
    EXPECT_TRUE(run_state.input_ended);
    finish_pipeline();
}

// A '~' at position 1 that starts no marker leaves its line whole and
// position 0 alone, so the lone LF of the next line is read as itself.
TEST(ReadLine, TildeAtPositionOneStartingNoMarker) {
    scratch_dir dir;
    start_pipeline("~ <x\r\n\n");
    const unsigned char before = run_state.line_buf[0];
    read_line();
    EXPECT_EQ(current_line(), "~ <x\r\n");
    EXPECT_EQ(run_state.line_buf[0], before);
    read_line();
    EXPECT_EQ(current_line(), "\n");
    finish_pipeline();
}

// Behind the line's new end the removal leaves what stood there: the tail of
// the marker and the old CR LF, none of it reset.
TEST(ReadLine, RemovedMarkerLeavesItsTailBehindTheLineEnd) {
    scratch_dir dir;
    start_pipeline("ENDDO" + marker + cr_lf);
    read_line();
    EXPECT_EQ(current_line(), "ENDDO\r\n");
    const auto* behind = run_state.line_buf.data() + 8; // right after the new LF at 7
    EXPECT_EQ(std::string(behind, behind + marker.size()), marker.substr(2) + cr_lf);
    finish_pipeline();
}

} // namespace
