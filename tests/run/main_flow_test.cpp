// Whole runs, in-process on a memory console, in scratch directories.
#include "format/format_line.h"
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <string_view>

namespace {

namespace fs = std::filesystem;

const std::string marker(structure_marker);
const std::string two_ends = "\x1a\x1a";

std::vector<std::string> directory_listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MainFlow, MissingSourceTouchesNoFile) {
    scratch_dir dir;
    dir.write("file.out", "old out");
    dir.write("file.in", "old in");
    const auto before = directory_listing();
    EXPECT_EQ(run_whole({"NOPE"}), 0);
    EXPECT_EQ(screen_text(14, 10, 67), "Cannot assign file NOPE.prg - exiting Vorn.");
    EXPECT_EQ(directory_listing(), before);
    EXPECT_EQ(dir.read("file.out"), "old out");
    EXPECT_EQ(dir.read("file.in"), "old in");
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 24);
}

TEST(MainFlow, NoArgumentLooksForDotPrg) {
    scratch_dir dir;
    EXPECT_EQ(run_whole({}), 0);
    EXPECT_EQ(screen_text(14, 10, 67), "Cannot assign file .prg - exiting Vorn.");
    EXPECT_TRUE(directory_listing().empty());
}

TEST(MainFlow, CleanSourceTakesItsPlaceReformatted) {
    scratch_dir dir;
    const std::string source = "IF x\r\n  y = 1\r\nENDIF\r\n";
    dir.write("TEST.PRG", source);
    dir.write("file.out", "stale");
    EXPECT_EQ(run_whole({"TEST.PRG"}), 0);
    EXPECT_EQ(dir.read("file.in"), source);
    EXPECT_EQ(dir.read("TEST.PRG"), "IF x\r\n   y = 1\r\nENDIF\r\n" + two_ends);
    EXPECT_FALSE(dir.exists("file.out"));
    EXPECT_EQ(screen_text(21, 21, 50), "No discrepancies found.");
    EXPECT_EQ(screen_text(14, 20, 60), "");
    EXPECT_EQ(screen_text(27, 7, 13), "file.in");
    EXPECT_EQ(screen_text(54, 7, 14), "TEST.PRG");
    EXPECT_EQ(console_cell(27, 7).attr & 0x7f, 0x70); // inverse field
    EXPECT_EQ(screen_text(56, 9, 24), "");            // no marks
    EXPECT_EQ(screen_text(1, 22, 80).substr(0, 3), "║");
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 24);
}

TEST(MainFlow, EmptySourceIsOneLine) {
    scratch_dir dir;
    dir.write("E.PRG", "");
    EXPECT_EQ(run_whole({"E"}), 0);
    EXPECT_EQ(dir.read("E.PRG"), two_ends);
    EXPECT_EQ(dir.read("file.in"), "");
}

// The argument TEST resolves to TEST.prg; the source found as TEST.PRG must
// be replaced under that spelling, on a host that tells case apart and on one
// that does not, and the screen names that file, the one the user's next
// command must name.
TEST(MainFlow, SourceFoundUnderAnotherSpellingKeepsIt) {
    scratch_dir dir;
    dir.write("TEST.PRG", "x\r\n");
    EXPECT_EQ(run_whole({"test"}), 0);
    EXPECT_EQ(dir.read("TEST.PRG"), "x\r\n" + two_ends);
    // The listing, not a lookup, which finds test.prg on a host that does
    // not tell case apart.
    EXPECT_EQ(directory_listing(), (std::vector<std::string>{"TEST.PRG", "file.in"}));
    EXPECT_EQ(screen_text(54, 7, 14), "TEST.PRG");
}

TEST(MainFlow, OldFileInIsReplaced) {
    scratch_dir dir;
    dir.write("T.PRG", "x\r\n");
    dir.write("file.in", "from an earlier run");
    EXPECT_EQ(run_whole({"T.PRG"}), 0);
    EXPECT_EQ(dir.read("file.in"), "x\r\n");
    EXPECT_EQ(screen_text(21, 21, 50), "No discrepancies found.");
}

struct result_case {
    const char* what;
    std::string source;
    std::vector<std::pair<int, int>> marks; // (column, row) of each mark shown
    std::string output;                     // the new content of the source
};

void PrintTo(const result_case& c, std::ostream* os) {
    *os << c.what;
}

class FinishTable : public ::testing::TestWithParam<result_case> {};

TEST_P(FinishTable, MarksAndResult) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write("T.PRG", c.source);
    EXPECT_EQ(run_whole({"T"}), 0);
    for (int row = 9; row <= 17; ++row) {
        bool marked = false;
        for (auto [column, mark_row] : c.marks) marked |= mark_row == row;
        SCOPED_TRACE(row);
        EXPECT_EQ(screen_text(55, row, 25).empty(), !marked);
    }
    for (auto [column, row] : c.marks) EXPECT_EQ(console_cell(column, row).ch, '<');
    EXPECT_EQ(screen_text(14, 20, 66), "Discrepancies found as shown. Search file T.PRG");
    EXPECT_EQ(screen_text(14, 21, 66), "for \"~\" character. Error occurs above that mark.");
    EXPECT_EQ(dir.read("T.PRG"), c.output);
    EXPECT_EQ(dir.read("file.in"), c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishTable,
    ::testing::Values(
        result_case{"unclosed DO WHILE",
                    "DO WHILE x\r\ny\r\n",
                    {{56, 10}},
                    "DO WHILE x\r\n   y\r\n   " + marker + two_ends},
        result_case{"ENDIF with no IF", "ENDIF\r\n", {{56, 11}}, "ENDIF\r\n" + marker + two_ends},
        result_case{"more DO CASEs than ENDCASEs",
                    "DO CASE\r\n",
                    {{56, 14}},
                    "DO CASE\r\n   " + marker + two_ends},
        result_case{"CASE out of structure over the ENDCASE mark",
                    "CASE x\r\nENDCASE\r\n",
                    {{55, 13}},
                    "CASE x" + marker + "\r\nENDCASE\r\n" + two_ends},
        result_case{"TEXT without ENDTEXT",
                    "TEXT\r\n hi\r\n",
                    {{56, 16}},
                    "TEXT\r\nhi\r\n" + marker + two_ends},
        result_case{"only stripped bits", "x = '\xe9'\r\n", {{56, 17}}, "x = 'i'\r\n" + two_ends},
        result_case{"a tilde withholds the marker",
                    "x = '~'\r\nIF y\r\n",
                    {{56, 12}},
                    "x = '~'\r\nIF y\r\n   " + two_ends}),
    [](const ::testing::TestParamInfo<result_case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(FinishRun, CaseMarkCoversTheErrorMarkOnItsRow) {
    scratch_dir dir;
    dir.write("T.PRG", "CASE x\r\nENDCASE\r\n");
    run_whole({"T"});
    EXPECT_EQ(screen_text(53, 13, 27), "0 <- CASE out of structure");
}

struct name_test_case {
    const char* name;
    bool passes;
};

TEST(FinishRun, FileNameTest) {
    const name_test_case cases[] = {
        {"TEST.PRG", true},        {"TEST.P", true},   {"TEST.XRX", true},
        {"TEST.ABG", true},        {"test.prg", true}, {"TEST.TXT", false},
        {"ABCDEFGHIJKLM.", false}, // the '.' is last, the positions after it blank
        {"ABCDEFGHIJKLMN", false}, // no '.' at all
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // Windows drops a '.' at the end of a name: the file written would be
        // ABCDEFGHIJKLM, which the Windows host does not give the name with
        // its '.' (tests/host/win32/host_calls_win32_test.cpp).
        if (std::string_view(c.name).back() == '.') continue;
#endif
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write(c.name, "IF x\r\n");
        EXPECT_EQ(run_whole({c.name}), 0);
        EXPECT_EQ(screen_text(21, 22, 40) == "Filename corruption - abort", !c.passes);
        EXPECT_EQ(dir.exists("file.in"), c.passes);
        if (!c.passes) {
            // Nothing renamed or deleted; file.out keeps what was written, without end marks.
            EXPECT_EQ(dir.read(c.name), "IF x\r\n");
            EXPECT_EQ(dir.read("file.out"), "IF x\r\n   ");
            EXPECT_EQ(screen_text(14, 20, 66), "");
            EXPECT_EQ(screen_text(21, 21, 50), "");
        }
    }
}

TEST(FinishRun, FirstDotDecidesTheNameTest) {
    scratch_dir dir;
    fs::create_directory("sub");
    dir.write("sub/TEST.PRG", "x\r\n");
    EXPECT_EQ(run_whole({"./sub/TEST.PRG"}), 0);
    EXPECT_EQ(screen_text(21, 22, 40), "Filename corruption - abort");
    EXPECT_EQ(dir.read("sub/TEST.PRG"), "x\r\n");
}

// A file.in that cannot be opened (a directory serves) is not deleted; both
// renames then fail and the source stays where it was.
TEST(FinishRun, FileInThatCannotBeOpened) {
    scratch_dir dir;
    dir.write("T.PRG", "IF x\r\nENDIF\r\n");
    fs::create_directory("file.in");
    EXPECT_EQ(run_whole({"T.PRG"}), 0);
    EXPECT_TRUE(fs::is_directory("file.in"));
    EXPECT_EQ(dir.read("T.PRG"), "IF x\r\nENDIF\r\n");
    EXPECT_EQ(dir.read("file.out"), "IF x\r\nENDIF\r\n" + two_ends);
    // The second message covered the first; the discrepancy line covers both
    // up to column 61.
    EXPECT_EQ(screen_text(14, 21, 66), "for \"~\" character. Error occurs above that mark.");
    EXPECT_EQ(screen_text(14, 20, 66), "Discrepancies found as shown. Search file T.PRG");
    EXPECT_EQ(screen_text(27, 7, 13), "");
    EXPECT_EQ(screen_text(54, 7, 14), "");
}

struct injected_case {
    const char* what;
    host_call call;
    const char* file;
    std::string message; // what stays visible of row 21 past column 61
    bool source_renamed;
    bool output_renamed;
};

// Failures root cannot provoke through permissions, made by the fake host.
TEST(FinishRun, CloseAndRenameFailures) {
    const injected_case cases[] = {
        {"closing the source", host_call::close, "ABCDEFGHIJ.PRG", "J.PRG", true, true},
        // An incomplete file.out must not take the source's place: nothing is renamed.
        {"closing file.out", host_call::close, "file.out", "", false, false},
        // A step of the swap that fails undoes those before it.
        {"keeping the source as file.in", host_call::link, "ABCDEFGHIJ.PRG", "", false, false},
        {"putting file.out in its place", host_call::rename_exchange, "file.out", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("ABCDEFGHIJ.PRG", "x\r\n");
        fail_host_call(c.call, c.file, EACCES);
        EXPECT_EQ(run_whole({"ABCDEFGHIJ.PRG"}), 0);
        EXPECT_EQ(screen_text(62, 21, 18), c.message);
        EXPECT_EQ(screen_text(14, 20, 66),
                  "Discrepancies found as shown. Search file ABCDEFGHIJ.PRG");
        EXPECT_EQ(dir.exists("file.in"), c.source_renamed);
        EXPECT_EQ(dir.exists("file.out"), !c.output_renamed);
        // Whatever failed, the source's bytes are still there under one of its names.
        EXPECT_EQ(dir.read(c.source_renamed ? "file.in" : "ABCDEFGHIJ.PRG"), "x\r\n");
    }
}

// ---- The pointer to the marker ------------------------------------------------------

struct pointer_case {
    const char* what;
    std::string name;    // the source's name on disk, also the argument
    std::string source;  // its bytes
    bool file_in_taken;  // a directory named file.in refuses the swap
    std::string keys;    // typed at the waits
    std::string pointer; // what report_line was given
};

void PrintTo(const pointer_case& c, std::ostream* os) {
    *os << c.what;
}

class MarkerPointer : public ::testing::TestWithParam<pointer_case> {};

// The diagnostics are the last lines reported (finishing failures, such as
// the refused swap, come before them). The line named by the error must hold
// the marker in the file named, when a marker was written.
TEST_P(MarkerPointer, NamesTheFileAndLineOfTheMarker) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write(c.name, c.source);
    if (c.file_in_taken) fs::create_directory("file.in");
    EXPECT_EQ(run_whole({c.name}, c.keys), 0);
    const std::string reported = console_reported_lines();
    if (c.pointer.empty()) {
        // Nothing to point at: no diagnostic at all, not only none at the end.
        EXPECT_EQ(reported.find(": error: "), std::string::npos) << reported;
        EXPECT_EQ(reported.find(": note: "), std::string::npos) << reported;
        return;
    }
    ASSERT_GE(reported.size(), c.pointer.size()) << reported;
    EXPECT_EQ(reported.substr(reported.size() - c.pointer.size()), c.pointer) << reported;
    if (c.pointer.find("no marker") != std::string::npos) return;
    const std::string file = c.pointer.substr(0, c.pointer.find(':'));
    const std::size_t line = std::stoul(c.pointer.substr(file.size() + 1));
    std::string text = dir.read(file);
    std::size_t start = 0;
    for (std::size_t k = 1; k < line; ++k) start = text.find('\n', start) + 1;
    const std::string marked = text.substr(start, text.find('\n', start) - start);
    EXPECT_NE(marked.find(marker), std::string::npos) << "line " << line << ": " << marked;
}

const std::string pointed = ": error: structure error at or above this line";

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerPointer,
    ::testing::Values(
        pointer_case{"error_in_the_middle", "T.PRG", "IF x\r\n? 1\r\nENDDO\r\nENDIF\r\n", false, "",
                     "T.PRG:3" + pointed + "\nT.PRG:1: note: the IF opened here is still open\n"},
        pointer_case{"lone_line_feeds", "T.PRG", "* a\nIF x\nENDDO\n", false, "",
                     "T.PRG:3" + pointed + "\nT.PRG:2: note: the IF opened here is still open\n"},
        // Byte 138 strips to an LF: the output has one line more than the source.
        pointer_case{"stripped_byte_splits_a_line", "T.PRG", "DO WHILE x\x8aIF y\r\nENDDO\r\n",
                     false, "",
                     "T.PRG:3" + pointed +
                         "\nT.PRG:2: note: the IF opened here is still open\n"
                         "T.PRG:1: error: 1 byte with the eighth bit set, on this line\n"},
        pointer_case{"marker_at_the_very_end", "T.PRG", "DO WHILE x\r\n? 1\r\n", false, "",
                     "T.PRG:3" + pointed +
                         "\nT.PRG:1: note: the DO WHILE opened here is never closed\n"},
        pointer_case{"clean_source", "T.PRG", "IF x\r\nENDIF\r\n", false, "", ""},
        pointer_case{"a_tilde_withdraws_the_marker", "T.PRG", "x = '~'\r\nIF y\r\nENDDO\r\n", false,
                     "",
                     "T.PRG:3" + pointed +
                         " (no marker was written: the ~ on line 1 withdrew it)\n"
                         "T.PRG:2: note: the IF opened here is still open\n"},
        pointer_case{"swap_refused", "T.PRG", "IF x\r\nENDDO\r\n", true, "",
                     "file.out:2" + pointed +
                         "\nfile.out:1: note: the IF opened here is still open\n"},
        pointer_case{"file_name_abort", "T.TXT", "IF x\r\nENDDO\r\n", false, "\nq",
                     "file.out:2" + pointed +
                         "\nfile.out:1: note: the IF opened here is still open\n"}),
    [](const ::testing::TestParamInfo<pointer_case>& info) { return info.param.what; });

TEST(MarkerLine, CountsEveryLineFormatted) {
    scratch_dir dir;
    dir.write("T.PRG", "a\r\nb\r\nc\r\n");
    run_whole({"T"});
    EXPECT_EQ(run_state.lines_formatted, 4); // the last one holds only the end character
    EXPECT_EQ(run_state.marker_line, 0);
}

TEST(FinishRun, FailedDeletionOfFileInIsFatal) {
    scratch_dir dir;
    dir.write("T.PRG", "x\r\n");
    dir.write("file.in", "old");
    fail_host_call(host_call::unlink, "file.in", EACCES);
    EXPECT_EQ(run_whole({"T.PRG"}), 5);
    EXPECT_EQ(dir.read("T.PRG"), "x\r\n");
    EXPECT_EQ(dir.read("file.in"), "old");
    EXPECT_EQ(dir.read("file.out"), "x\r\n" + two_ends);
}

} // namespace
