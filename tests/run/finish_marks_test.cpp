// What finishing writes beside the counts and in its messages: a mark that a
// long count would reach stands right after the number, and every message
// names the source as it is spelled on disk.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

struct mark_case {
    const char* what;
    std::string source;
    int row;
    std::string from_column_53; // the count and its mark
};

void PrintTo(const mark_case& c, std::ostream* os) {
    *os << c.what;
}

class SummaryMark : public ::testing::TestWithParam<mark_case> {};

TEST_P(SummaryMark, StandsAfterTheCountItWouldCover) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write("T.PRG", c.source);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(screen_text(53, c.row, 27), c.from_column_53);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SummaryMark,
    ::testing::Values(
        // Three digits end in column 55: the mark keeps column 56.
        mark_case{"three_digits",
                  "IF x\r\n" + repeated("IF x\r\nENDIF\r\n", 122) + "ENDIF\r\nIF y\r\n", 12,
                  "123<----- Error"},
        mark_case{"four_digits", "IF y\r\n" + repeated("IF x\r\nENDIF\r\n", 1233), 12,
                  "1233<----- Error"},
        mark_case{"five_digits", "DO WHILE y\r\n" + repeated("DO WHILE x\r\nENDDO\r\n", 12345), 10,
                  "12345<----- Error"},
        mark_case{"stripped_bits", repeated("\xe1", 12345) + "\r\n", 17,
                  "12345<----- Bits stripped"},
        // The CASE mark stands one column further left: a count of three
        // digits reaches it.
        mark_case{"case_mark_after_two_digits",
                  "CASE x\r\n" + repeated("DO CASE\r\nENDCASE\r\n", 12), 13,
                  "12<- CASE out of structure"},
        mark_case{"case_mark_after_three_digits",
                  "CASE x\r\n" + repeated("DO CASE\r\nENDCASE\r\n", 123), 13,
                  "123<- CASE out of structure"}),
    [](const ::testing::TestParamInfo<mark_case>& info) { return info.param.what; });

// The source found as CLEAN.PRG for the name "clean": the messages give that
// spelling, as the screen's File out and Search lines do.
TEST(Messages, NameTheSourceAsSpelledOnDisk) {
    const struct {
        const char* what;
        host_call call;
        const char* file;
        const char* line;
    } cases[] = {
        {"the close of the source", host_call::close, "CLEAN.PRG",
         "Cannot close filvar_1, filename CLEAN.PRG"},
        {"the replace", host_call::rename_exchange, "file.out",
         "Cannot rename filvar_2 to CLEAN.PRG"},
        {"a read", host_call::read, "CLEAN.PRG", "Runtime error 100 at reading CLEAN.PRG."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("CLEAN.PRG", "x = 1\r\n");
        fail_host_call(c.call, c.file, EIO);
        run_whole({"clean"});
        const std::string reported = console_reported_lines();
        EXPECT_EQ(reported.substr(0, reported.find('\n')), c.line);
    }
}

} // namespace
