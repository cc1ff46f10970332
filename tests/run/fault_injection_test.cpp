// Whole runs with a host call made to fail by the fake host, at every step
// where a failure can come: failures root cannot provoke on a real disk. Whatever fails, the
// source's bytes stay whole under its own name or as file.in, and nothing but a complete file.out
// takes its name. (FinishRun.CloseAndRenameFailures in main_flow_test.cpp covers one close or
// rename failure at a time.)
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string source = "IF x\r\ny\r\nENDIF\r\n";
const std::string reformatted = "IF x\r\n   y\r\nENDIF\r\n\x1a\x1a";

// The screen's 2000 cells as code page 437 bytes, row after row, so that a
// text the cursor wrapped over a row end is found whole.
std::string screen_bytes() {
    std::string bytes;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            bytes.push_back(static_cast<char>(console_cell(column, row).ch));
    return bytes;
}

bool on_screen(const std::string& text) {
    return screen_bytes().find(text) != std::string::npos;
}

struct fatal_case {
    const char* what;
    void (*fail)(); // makes the host call fail
    int number;
    std::string source; // the source's content
    std::string report; // the line the fatal error writes
    const char* left;   // the directory afterwards, its names in order
};

void PrintTo(const fatal_case& c, std::ostream* os) {
    *os << c.what;
}

class FatalFailure : public ::testing::TestWithParam<fatal_case> {};

// A fatal failure ends the run at once with its report and number; no file
// changes its name, and an old file.in stays. A failed write of file.out (101)
// takes the incomplete file.out away.
TEST_P(FatalFailure, EndsTheRunAndRenamesNothing) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write("T.PRG", c.source);
    dir.write("file.in", "from an earlier run");
    c.fail();
    EXPECT_EQ(run_whole({"T"}), c.number);
    EXPECT_TRUE(on_screen(c.report)) << "no \"" << c.report << "\" on the screen";
    EXPECT_EQ(dir.read("T.PRG"), c.source);
    EXPECT_EQ(dir.read("file.in"), "from an earlier run");
    EXPECT_EQ(dir.listing(), c.left);
    EXPECT_NE(screen_text(27, 7, 13), "file.in"); // the header fields never filled
    EXPECT_NE(screen_text(54, 7, 14), "T.PRG");
    EXPECT_FALSE(on_screen("No discrepancies found."));
    EXPECT_FALSE(on_screen("Discrepancies found as shown."));
}

// More than the 64 KiB of a file buffer.
std::string large_source() {
    std::string text;
    while (text.size() < 200 * 1024) text += source;
    return text;
}

// More than the few MiB written before file.out is first flushed to the disk
// behind the writes.
std::string source_past_the_first_flush() {
    std::string text;
    while (text.size() < 5 * 1024 * 1024) text += source;
    return text;
}

// An ENDIF on an empty stack is no structure error, but its count is: the
// marker then goes to file.out only at the end, and a disk that is full
// right behind the text keeps it out.
const std::string count_error_only = "ENDIF\r\nx = 1\r\n";

const fatal_case fatal_cases[] = {
    {"creating file.out", [] { fail_host_call(host_call::create_new, "file.out", EACCES); }, 5,
     source, "Runtime error 005 at creating file.out.", "T.PRG file.in"},
    {"reading the source", [] { fail_host_call(host_call::read, "T.prg", EIO); }, 100,
     large_source(), "Runtime error 100 at reading T.PRG.", "T.PRG file.in file.out"},
    {"writing file.out", [] { fail_host_call(host_call::write, "file.out", ENOSPC); }, 101,
     large_source(), "Runtime error 101 at writing file.out.", "T.PRG file.in"},
    {"writing the marker at the end", [] { fill_disk_at("file.out", count_error_only.size()); },
     101, count_error_only, "Runtime error 101 at writing file.out.", "T.PRG file.in"},
    // A source smaller than the buffer reaches the disk only when file.out is
    // closed; a write-out or flush that fails there is the same fatal error.
    {"the last write-out of file.out", [] { fail_host_call(host_call::write, "file.out", ENOSPC); },
     101, source, "Runtime error 101 at writing file.out.", "T.PRG file.in"},
    {"the fsync of file.out", [] { fail_host_call(host_call::sync, "file.out", EIO); }, 101, source,
     "Runtime error 101 at writing file.out.", "T.PRG file.in"},
    {"a flush behind the writes", [] { fail_host_call(host_call::sync_data, "file.out", EIO); },
     101, source_past_the_first_flush(), "Runtime error 101 at writing file.out.", "T.PRG file.in"},
    {"deleting the old file.in", [] { fail_host_call(host_call::unlink, "file.in", EACCES); }, 5,
     source, "Runtime error 005 at deleting file.in.", "T.PRG file.in file.out"},
};

std::string case_name(const ::testing::TestParamInfo<fatal_case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Steps, FatalFailure, ::testing::ValuesIn(fatal_cases), case_name);

// ---- file.out that cannot be made durable --------------------------------------------

// The last steps that put file.out on the disk: the fsync before the swap,
// the flush behind the writes of a source past its first few MiB, and the
// close after every byte went out. The first two are the fatal write error,
// which removes file.out; the close is caught and reported. In every row the
// source keeps its name and bytes, and no file.in appears.
struct durability_case {
    const char* what;
    host_call call;
    std::string source;
    int exit_code;
    std::string report;
};

void PrintTo(const durability_case& c, std::ostream* os) {
    *os << c.what;
}

class FileOutDurability : public ::testing::TestWithParam<durability_case> {};

TEST_P(FileOutDurability, TheSourceStaysWhole) {
    const auto& c = GetParam();
    scratch_dir dir;
    dir.write("T.PRG", c.source);
    fail_host_call(c.call, "file.out", EIO);
    EXPECT_EQ(run_whole({"T"}), c.exit_code);
    // The fatal error stands on the screen; the caught close failure lies
    // under the discrepancy lines there and is told on standard error.
    if (c.exit_code != 0) {
        EXPECT_TRUE(on_screen(c.report)) << "no \"" << c.report << "\" on the screen";
    } else {
        EXPECT_EQ(console_reported_lines(), c.report + "\n");
    }
    EXPECT_EQ(host_failures_waiting(), 0u); // the failure was met
    EXPECT_TRUE(dir.read("T.PRG") == c.source) << "the source changed";
    EXPECT_FALSE(dir.exists("file.in"));
    // The fatal write error takes the incomplete file.out away; after the
    // caught close it keeps its name.
    EXPECT_EQ(dir.exists("file.out"), c.exit_code == 0);
    EXPECT_NE(screen_text(27, 7, 13), "file.in");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FileOutDurability,
    ::testing::Values(durability_case{"the fsync", host_call::sync, source, 101,
                                      "Runtime error 101 at writing file.out."},
                      durability_case{"the flush behind the writes", host_call::sync_data,
                                      source_past_the_first_flush(), 101,
                                      "Runtime error 101 at writing file.out."},
                      durability_case{"the close after every byte", host_call::close, source, 0,
                                      "Cannot close filvar_2"}),
    [](const ::testing::TestParamInfo<durability_case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// A disk that fills up right behind the text ends the run with 101, and the
// incomplete file.out goes with it, freeing the disk; the source stays.
TEST(FaultInjection, FailedMarkerWriteRemovesTheIncompleteFileOut) {
    scratch_dir dir;
    dir.write("T.PRG", count_error_only);
    fill_disk_at("file.out", count_error_only.size());
    EXPECT_EQ(run_whole({"T"}), 101);
    EXPECT_FALSE(dir.exists("file.out"));
    EXPECT_FALSE(dir.exists("file.in"));
    EXPECT_EQ(dir.read("T.PRG"), count_error_only);
}

// A failed deletion of file.in comes after both files were closed: file.out
// is complete, but still nothing changes its name.
TEST(FaultInjection, FailedDeletionComesAfterACompleteFileOut) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    dir.write("file.in", "old");
    fail_host_call(host_call::unlink, "file.in", EACCES);
    EXPECT_EQ(run_whole({"T"}), 5);
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_EQ(dir.read("T.PRG"), source);
}

// An open failure is the ordinary failure path: exit code 0, no file made.
TEST(FaultInjection, FailedOpenOfTheSourceTouchesNothing) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    fail_host_call(host_call::open_read, "T.prg", EMFILE);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(screen_text(14, 10, 66), "Cannot assign file T.prg - exiting Vorn.");
    EXPECT_EQ(dir.listing(), "T.PRG");
    EXPECT_EQ(dir.read("T.PRG"), source);
}

// Both closes fail: both messages are written at (21,21), the second over
// the first; the source's name stays visible past column 61 from the first
// message (its tenth character on), and nothing is renamed because file.out
// may be incomplete.
TEST(FaultInjection, BothClosesFail) {
    scratch_dir dir;
    dir.write("ABCDEFGHIJ.PRG", source);
    fail_host_call(host_call::close, "ABCDEFGHIJ.PRG", EACCES);
    fail_host_call(host_call::close, "file.out", EIO);
    EXPECT_EQ(run_whole({"ABCDEFGHIJ.PRG"}), 0);
    EXPECT_EQ(screen_text(62, 21, 18), "J.PRG");
    EXPECT_EQ(screen_text(14, 20, 66), "Discrepancies found as shown. Search file ABCDEFGHIJ.PRG");
    EXPECT_EQ(dir.read("ABCDEFGHIJ.PRG"), source);
    EXPECT_EQ(dir.read("file.out"), reformatted); // the close fails after writing it out
    EXPECT_EQ(dir.listing(), "ABCDEFGHIJ.PRG file.out");
    EXPECT_EQ(screen_text(27, 7, 13), "");
    EXPECT_EQ(screen_text(54, 7, 14), "");
}

// Both renames fail: the second message covers the first, the discrepancy
// lines cover both; the source keeps its name and the text stays in file.out.
TEST(FaultInjection, BothRenamesFail) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    fail_host_call(host_call::link, "T.PRG", EACCES);
    fail_host_call(host_call::link, "file.out", EACCES);
    EXPECT_EQ(run_whole({"T.PRG"}), 0);
    EXPECT_EQ(screen_text(14, 20, 66), "Discrepancies found as shown. Search file T.PRG");
    EXPECT_EQ(screen_text(14, 21, 66), "for \"~\" character. Error occurs above that mark.");
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_EQ(dir.listing(), "T.PRG file.out");
}

// The reformatted text cannot take the source's place: the second name
// given to the source goes again, and the folder is as before the swap, with
// file.out beside the source.
TEST(FaultInjection, AFailedReplaceIsUndone) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    fail_host_call(host_call::rename_exchange, "file.out", EXDEV);
    EXPECT_EQ(run_whole({"T.PRG"}), 0);
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_EQ(dir.listing(), "T.PRG file.out");
    EXPECT_EQ(screen_text(27, 7, 13), "");
    EXPECT_EQ(screen_text(54, 7, 14), "");
    EXPECT_EQ(screen_text(14, 20, 66), "Discrepancies found as shown. Search file T.PRG");
}

// A break requested in the middle of the swap is held back to its end: the
// swap is done whole, the screen shows it, and the run ends as it would
// have. When the swap is refused instead, the break ends the run with 255
// once the refusal is shown: nothing was renamed.
TEST(FaultInjection, ABreakDuringTheSwapWaitsForItsEnd) {
    {
        scratch_dir dir;
        dir.write("T.PRG", source);
        after_host_call(host_call::link, "T.PRG", [] { console_request_break(); });
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(dir.read("T.PRG"), reformatted);
        EXPECT_EQ(dir.read("file.in"), source);
        EXPECT_EQ(dir.listing(), "T.PRG file.in");
        EXPECT_EQ(screen_text(27, 7, 13), "file.in");
        EXPECT_EQ(screen_text(54, 7, 14), "T.PRG");
    }
    clear_host_failures();
    {
        scratch_dir dir;
        dir.write("T.PRG", source);
        after_host_call(host_call::link, "T.PRG", [] { console_request_break(); });
        fail_host_call(host_call::rename_exchange, "file.out", EXDEV);
        EXPECT_EQ(run_whole({"T"}), 255);
        EXPECT_EQ(dir.listing(), "T.PRG file.out");
        EXPECT_EQ(dir.read("T.PRG"), source);
        EXPECT_EQ(console_reported_lines(), "Cannot rename filvar_2 to T.PRG\n");
        EXPECT_EQ(screen_text(27, 7, 13), "");
    }
}

// The same run without the break: the screen shows both renames.
TEST(FaultInjection, SwapShowsBothHeaderFields) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(screen_text(27, 7, 13), "file.in");
    EXPECT_EQ(screen_text(54, 7, 14), "T.PRG");
    EXPECT_EQ(screen_text(21, 21, 23), "No discrepancies found.");
}

} // namespace
