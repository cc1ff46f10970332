// Unit tests of the text files: closing, and the end of the run.

#include "platform/text_file_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using namespace text_file_tests;

// ---- Closing -------------------------------------------------------------------------

using TextFileClose = TextFile;

TEST_F(TextFileClose, ReleasesEverything) {
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, "abc");
    file_close(a);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(dir.read("file.out"), "abc");
}

// The write-out of the last buffer and the flush to the disk fail as a write
// does, with the number of the failure, whatever the buffer holds (an empty
// one has nothing to write out, so only its flush can fail).
TEST_F(TextFileClose, FailedFlushOrSyncIsTheFatalWriteError) {
    struct close_case {
        host_call call;
        int error;
        const char* text;
        int number;
    };
    const close_case cases[] = {
        {host_call::write, ENOSPC, "out", 101}, {host_call::sync, EIO, "", 101},
        {host_call::sync, EIO, "out", 101},     {host_call::sync, EBADF, "", 6},
        {host_call::sync, EBADF, "out", 6},
    };
    for (const close_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.error));
        console_start_in_memory("");
        file_assign(a, "file.out");
        file_create(a);
        file_write_text(a, c.text);
        fail_host_call(c.call, "FILE.OUT", c.error);
        const int code = exit_code_of([&] { file_close(a); });
        EXPECT_EQ(code, c.number);
        EXPECT_EQ(console_row_text(1), c.number == 6 ? "Runtime error 006 at writing file.out."
                                                     : "Runtime error 101 at writing file.out.");
        EXPECT_EQ(last_io_error(), 0);
        EXPECT_EQ(a.state, file_state::closed);
        EXPECT_EQ(a.fd, -1);
    }
}

// A flush behind the writes that failed, remembered while the writes went
// on, is reported by the close as the fatal write error.
TEST_F(TextFileClose, FailedFlushBehindTheWritesIsFatalAtClose) {
    file_assign(a, "file.out");
    file_create(a);
    fail_host_call(host_call::sync_data, "file.out", EIO);
    const std::string content = pattern(9u << 20); // past two steps of the flushing
    file_write_text(a, content);
    file_write_text(a, "end");
    EXPECT_EQ(exit_code_of([&] { file_close(a); }), 101);
    EXPECT_EQ(host_failures_waiting(), 0u); // taken by a flush behind the writes
    EXPECT_EQ(host_calls_made(host_call::sync, "file.out"), 0); // and none at the close
    EXPECT_EQ(console_row_text(1), "Runtime error 101 at writing file.out.");
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileClose, InjectedFailureStillClosesTheFile) {
    dir.write("test.prg", "src");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_assign(b, "file.out");
    file_create(b);
    file_write_text(b, "out");
    fail_host_call(host_call::close, "TEST.PRG", EBADF);
    fail_host_call(host_call::close, "file.out", EIO);
    file_close(a);
    EXPECT_EQ(last_io_error(), 6);
    EXPECT_EQ(a.state, file_state::closed);
    file_close(b);
    EXPECT_EQ(last_io_error(), 101);
    EXPECT_EQ(b.state, file_state::closed);
    EXPECT_EQ(b.fd, -1);
    EXPECT_EQ(dir.read("file.out"), "out"); // the buffer was still written out
    file_close(b);
    EXPECT_EQ(last_io_error(), 103);
}
// ---- The end of the run --------------------------------------------------------------

using TextFileExitRun = TextFile;

TEST_F(TextFileExitRun, WritesOutBufferedBytesAndCallsTheHook) {
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, "pending");
    EXPECT_EQ(exit_code_of([] { exit_run(7); }), 7);
    EXPECT_EQ(dir.read("file.out"), "pending");
    EXPECT_EQ(a.state, file_state::closed);
}

TEST_F(TextFileExitRun, AFatalFailureWritesOutTheOtherFiles) {
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, "written");
    file_assign(b, "file.in");
    EXPECT_EQ(exit_code_of([&] { file_delete(b); }), 2);
    EXPECT_EQ(dir.read("file.out"), "written");
}

} // namespace
