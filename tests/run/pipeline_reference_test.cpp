// The line pipeline against the byte-at-a-time model (support/reference_pipeline):
// the same file.out, the same state and the same screen for sources built to
// hit the bytes the fast paths stop at, near and across the edges they care
// about (position 240, the 64 KiB file buffer, runs of eight bytes).
#include "support/reference_pipeline.h"

#include "format/format_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

std::string shown(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            text += "\\" + std::to_string(int{c}) + ".";
        }
    }
    return text.size() > 2000 ? text.substr(0, 2000) + "..." : text;
}

void expect_same_as_model(const std::string& source) {
    const pipeline_result program = run_program_pipeline(source);
    const pipeline_result model = run_reference_pipeline(source);
    const std::string where = "source: " + shown(source);
    ASSERT_EQ(program.close_error, 0) << where;
    ASSERT_EQ(shown(program.output), shown(model.output)) << where;
    ASSERT_EQ(shown(program.state), shown(model.state)) << where;
    ASSERT_EQ(program.screen, model.screen) << where;
}

// Pieces a source is drawn from: keywords, the bytes with a rule of their own
// (blank, CR, LF, 26, ';', '~', '<', '*', eighth-bit bytes among them the ones
// that strip to LF, CR, 26 and blank), the structure marker with and without
// its blank, and runs of blanks and plain text.
const std::string_view pieces[] = {"DO WHILE .T.",
                                   "DO  CASE",
                                   "do while x",
                                   "ENDDO",
                                   "enddefine",
                                   "IF x",
                                   "IF(x)",
                                   "IF",
                                   "ELSE",
                                   "ENDIF",
                                   "CASE 1",
                                   "OTHERWISE",
                                   "OTHERS = 1",
                                   "ENDCASE",
                                   "TEXT",
                                   "ENDTEXT",
                                   "* ",
                                   "*",
                                   "&& note",
                                   " ",
                                   "   ",
                                   "        ",
                                   "\r\n",
                                   "\r\n",
                                   "\n",
                                   "\r",
                                   ";",
                                   "~",
                                   "~ <",
                                   " ~ <",
                                   "<",
                                   structure_marker,
                                   structure_marker.substr(1),
                                   "\x1a",
                                   "\x8a",
                                   "\x8d",
                                   "\x9a",
                                   "\xa0",
                                   "\xc1",
                                   "\x7f",
                                   "x = 1",
                                   "abcdefgh",
                                   "? \"a;b\"",
                                   "STORE 0 TO n",
                                   "\t",
                                   "0123456789012345678901234567890123456789"};

std::string random_source(std::mt19937& rng, std::size_t piece_count) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string source;
    for (std::size_t k = 0; k < piece_count; ++k) source += pieces[pick(rng)];
    return source;
}

TEST(PipelineAgainstModel, HandPickedSources) {
    const std::string long_line(300, 'x');
    const std::string marker(structure_marker);
    const std::string cases[] = {
        "",
        "\x1a",
        "   \r\n",
        "    x   \r\n   y\r\n",
        "x;\r\n   y   \r\n",
        "DO WHILE .T.\r\nIF x\r\nELSE\r\nENDIF\r\nENDDO\r\n",
        "ENDIF\r\nabc\r\n",
        "ENDIF\nabc\n",
        "ENDDO\r\nx ~ <\r\n",
        "x ~ < old\r\n",
        "~~<\r\n",
        "* comment with a CR at position 45 ......................\r\nIF x\r\n",
        "* short\nIF x\n",
        "TEXT\r\n    keep   \r\n  two\r\n one\r\nENDTEXT\r\n",
        "a\x8a"
        "b\x9a"
        "c",
        "\xa0\xa0 x\r\n",
        long_line + "\r\n" + long_line + " ~ <\r\n" + long_line + "   \r\n",
        std::string(500, ' ') + "\r\n",
        "no line end",
        "ends in blanks   ",
        // Old markers, where Vorn writes them and where it does not.
        "ENDDO" + marker + "\r\n",
        "ENDDO" + marker + "\n",
        "ENDDO" + marker,
        "ENDDO   " + marker + "\r\n",
        "ENDDO" + marker + "  \r\n",
        "IF x\r\n   " + marker + "\x1a\x1a",
        "x ;\r\n" + marker + "\r\n",
        "   " + marker.substr(1) + "\r\nx" + marker.substr(1) + "\r\n",
        "x" + marker + "\ry" + marker + "\r\n",
        "A" + marker + marker + "\n",
        "cOps := \"+-*/%#=~^<>$!\"\n",
        long_line + marker + "\r\n" + long_line + marker + "\n",
    };
    for (const std::string& source : cases) expect_same_as_model(source);
}

TEST(PipelineAgainstModel, RandomShortSources) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 4000; ++round) {
        expect_same_as_model(random_source(rng, 1 + static_cast<std::size_t>(round % 60)));
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Long enough to cross the file buffer's edge many times, with long lines and
// long runs of blanks among the pieces.
TEST(PipelineAgainstModel, RandomLongSources) {
    std::mt19937 rng(4);
    for (int round = 0; round < 6; ++round) {
        std::string source;
        while (source.size() < 200'000) {
            source += random_source(rng, 40);
            if (rng() % 8 == 0) source += std::string(rng() % 700, rng() % 2 ? ' ' : 'y');
        }
        expect_same_as_model(source);
        if (testing::Test::HasFatalFailure()) return;
    }
}

} // namespace
