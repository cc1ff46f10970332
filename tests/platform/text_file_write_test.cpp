// Unit tests of the text files: creating and writing, the guard that will not
// empty the open source, a full disk.

#include "platform/text_file_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using namespace text_file_tests;

// ---- Writing ---------------------------------------------------------------------

enum class write_way { chars, text, mixed };

struct write_case {
    std::size_t size;
    write_way way;
};

class TextFileWriteTable : public TextFile, public ::testing::WithParamInterface<write_case> {};

TEST_P(TextFileWriteTable, BytesReachTheFileAfterClose) {
    std::string content = pattern(GetParam().size);
    file_assign(a, "file.out");
    file_create(a);
    switch (GetParam().way) {
    case write_way::chars:
        for (char c : content) file_write_char(a, static_cast<unsigned char>(c));
        break;
    case write_way::text:
        file_write_text(a, content);
        break;
    case write_way::mixed:
        for (std::size_t i = 0; i < content.size();) {
            std::size_t part = std::min<std::size_t>(1 + i % 1000, content.size() - i);
            if (i % 3 == 0)
                file_write_char(a, static_cast<unsigned char>(content[i])), part = 1;
            else
                file_write_text(a, std::string_view(content).substr(i, part));
            i += part;
        }
        break;
    }
    file_close(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(dir.read("file.out"), content);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TextFileWriteTable,
    ::testing::Values(write_case{0, write_way::chars}, write_case{1, write_way::chars},
                      write_case{file_buffer_size - 1, write_way::chars},
                      write_case{file_buffer_size, write_way::chars},
                      write_case{file_buffer_size + 1, write_way::chars},
                      write_case{2 * file_buffer_size + 3, write_way::chars},
                      write_case{0, write_way::text},
                      write_case{file_buffer_size - 1, write_way::text},
                      write_case{file_buffer_size, write_way::text},
                      write_case{file_buffer_size + 1, write_way::text},
                      write_case{3 * file_buffer_size + 5, write_way::text},
                      write_case{file_buffer_size + 1, write_way::mixed},
                      write_case{2 * file_buffer_size + 999, write_way::mixed}));

using TextFileWrite = TextFile;

TEST_F(TextFileWrite, EveryByteValueUnchanged) {
    std::string content;
    for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, content);
    for (int i = 0; i < 256; ++i) file_write_char(a, static_cast<unsigned char>(i));
    file_close(a);
    EXPECT_EQ(dir.read("file.out"), content + content);
}

// Big files are flushed to the disk behind the writes, every few MiB, by a
// thread of their own; what reaches the file is the same, and a second big file
// after the first is flushed as well.
TEST_F(TextFileWrite, BigFilesWrittenOneAfterTheOtherReadBackExactly) {
    const std::string content = pattern(13 * 1024 * 1024 + 7);
    for (const char* name : {"file.out", "second.out"}) {
        file_assign(a, name);
        file_create(a);
        for (std::size_t i = 0; i < content.size(); i += 1000)
            file_write_text(a, std::string_view(content).substr(i, 1000));
        file_close(a);
        ASSERT_EQ(last_io_error(), 0) << name;
        EXPECT_TRUE(dir.read(name) == content) << name;
    }
}

// A run that ends while a big file is being written stops the flushing with
// it, and the next file written is flushed afresh.
TEST_F(TextFileWrite, ExitWhileABigFileIsWrittenStopsTheFlushing) {
    const std::string content = pattern(9 * 1024 * 1024);
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, content);
    EXPECT_THROW(exit_run(3), exit_called);
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(dir.read("file.out"), content);
    file_assign(b, "again.out");
    file_create(b);
    file_write_text(b, content);
    file_close(b);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_TRUE(dir.read("again.out") == content);
}

// A write that fails while the file is being flushed behind the writes (it
// may not grow past 6 MiB here) ends the run with the fatal 101, and the
// flushing thread with it.
TEST_F(TextFileWrite, FailedWriteBehindTheRunIsReported) {
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < 6u << 20)
        GTEST_SKIP() << "file size already limited";
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 6u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const std::string chunk = pattern(1000);
    file_assign(a, "file.out");
    file_create(a);
    const int code = exit_code_of([&] {
        for (int i = 0; i < 9000; ++i) file_write_text(a, chunk);
    });
    int close_error = 0;
    if (code == -1) {
        file_close(a);
        close_error = last_io_error();
    }
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(code, 101) << "close gave " << close_error;
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_LE(size_on_disk("file.out"), std::size_t{6} << 20);
}

TEST_F(TextFileWrite, BlanksAcrossTheBufferBoundary) {
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, "x");
    file_write_blanks(a, file_buffer_size + 10);
    file_write_blanks(a, 0);
    file_write_text(a, "y");
    file_close(a);
    EXPECT_EQ(dir.read("file.out"), "x" + std::string(file_buffer_size + 10, ' ') + "y");
}

TEST_F(TextFileWrite, WritesAreBufferedNotOneSystemCallPerByte) {
    file_assign(a, "file.out");
    file_create(a);
    for (int i = 0; i < 100; ++i) file_write_char(a, 'a');
    EXPECT_EQ(size_on_disk("file.out"), 0u);
    for (std::size_t i = 100; i < file_buffer_size + 1; ++i) file_write_char(a, 'a');
    EXPECT_EQ(size_on_disk("file.out"), file_buffer_size);
    file_close(a);
    EXPECT_EQ(size_on_disk("file.out"), file_buffer_size + 1);
}

TEST_F(TextFileWrite, CreateEmptiesAnExistingFile) {
    dir.write("file.out", "old content");
    file_assign(a, "file.out");
    file_create(a);
    EXPECT_EQ(size_on_disk("file.out"), 0u);
    file_write_text(a, "new");
    file_close(a);
    EXPECT_EQ(dir.read("file.out"), "new");
}

// The user's own FILE.OUT is another file.
TEST_F(TextFileWrite, CreateLeavesAFileOfAnotherCaseAlone) {
    dir.write("FILE.OUT", "old content");
    file_assign(a, "file.out");
    file_create(a);
    EXPECT_EQ(a.host_name, "file.out");
    file_write_text(a, "new");
    file_close(a);
    EXPECT_EQ(dir.read("FILE.OUT"), "old content");
    EXPECT_EQ(dir.read("file.out"), "new");
}

// Whatever entry bears the name, the file written is a new regular file of
// its own, and what the entry led to is left as it was.
struct old_entry_case {
    const char* what;
    void (*make)();      // makes the entry "file.out"
    const char* outside; // a file the entry leads to, which must keep "keep"; or none
};

void PrintTo(const old_entry_case& c, std::ostream* os) {
    *os << c.what;
}

void write_keep(const char* name) {
    std::FILE* f = std::fopen(name, "w");
    std::fputs("keep", f);
    std::fclose(f);
}

const old_entry_case old_entry_cases[] = {
    {"regular file", [] { write_keep("file.out"); }, nullptr},
    {"symbolic link to a file elsewhere",
     [] {
         fs::create_directory("elsewhere");
         write_keep("elsewhere/target");
         ASSERT_EQ(::symlink("elsewhere/target", "file.out"), 0);
     },
     "elsewhere/target"},
    {"dangling symbolic link", [] { ASSERT_EQ(::symlink("nowhere", "file.out"), 0); }, nullptr},
    {"hard link of another file",
     [] {
         write_keep("other");
         ASSERT_EQ(::link("other", "file.out"), 0);
     },
     "other"},
    {"symbolic link to /dev/null", [] { ASSERT_EQ(::symlink("/dev/null", "file.out"), 0); },
     nullptr},
    // No reader: an open for writing would wait for ever.
    {"FIFO", [] { ASSERT_EQ(::mkfifo("file.out", 0600), 0); }, nullptr},
    {"socket", [] { make_socket("file.out"); }, nullptr},
};

class TextFileCreateOverEntry : public TextFile,
                                public ::testing::WithParamInterface<old_entry_case> {};

TEST_P(TextFileCreateOverEntry, TheEntryGoesAndANewFileIsMade) {
    GetParam().make();
    file_assign(a, "file.out");
    file_create(a);
    ASSERT_EQ(a.state, file_state::writing);
    file_write_text(a, "new");
    file_close(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_TRUE(is_plain_file("file.out"));
    EXPECT_EQ(dir.read("file.out"), "new");
    if (GetParam().outside != nullptr) {
        EXPECT_EQ(dir.read(GetParam().outside), "keep");
    }
    struct stat null_device;
    ASSERT_EQ(::stat("/dev/null", &null_device), 0);
    EXPECT_TRUE(S_ISCHR(null_device.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Entries, TextFileCreateOverEntry, ::testing::ValuesIn(old_entry_cases),
                         [](const ::testing::TestParamInfo<old_entry_case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Until it is given the source's permissions, a new file is the user's
// alone, whatever the umask would let others have.
TEST_F(TextFileWrite, CreatedFileIsTheUsersAlone) {
    mode_t old = ::umask(0);
    file_assign(a, "file.out");
    file_create(a);
    ::umask(old);
    file_close(a);
    struct stat st;
    ASSERT_EQ(::stat("file.out", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TextFileWrite, WritingAClosedOrReadingVariableIsFatal) {
    file_assign(a, "file.out");
    EXPECT_EQ(exit_code_of([&] { file_write_char(a, 'x'); }), 103);
    EXPECT_EQ(exit_code_of([&] { file_write_text(a, "x"); }), 103);
    EXPECT_EQ(exit_code_of([&] { file_write_blanks(a, 1); }), 103);
    dir.write("in.prg", "abc");
    file_assign(b, "in.prg");
    file_open_read(b);
    EXPECT_EQ(exit_code_of([&] { file_write_char(b, 'x'); }), 105);
    file_open_read(b);
    EXPECT_EQ(exit_code_of([&] { file_write_text(b, "x"); }), 105);
    file_open_read(b);
    EXPECT_EQ(exit_code_of([&] { file_write_blanks(b, 3); }), 105);
    EXPECT_EQ(dir.read("in.prg"), "abc");
}

TEST_F(TextFileWrite, CreateInAMissingDirectoryIsFatal3) {
    file_assign(a, "nodir/file.out");
    EXPECT_EQ(exit_code_of([&] { file_create(a); }), 3);
    EXPECT_EQ(console_row_text(1), "Runtime error 003 at creating nodir/file.out.");
}

TEST_F(TextFileWrite, CreateOverADirectoryIsFatal5) {
    fs::create_directory("file.out");
    dir.write("file.out/keep", "k");
    file_assign(a, "file.out");
    EXPECT_EQ(exit_code_of([&] { file_create(a); }), 5);
    EXPECT_EQ(dir.read("file.out/keep"), "k");
}

// A write fails where the buffer is written out. A full disk (101) takes the
// file away, so that its space is free at once; after another failure the
// bytes of the buffers before it are kept, those of the failed one are not.
TEST_F(TextFileWrite, InjectedCreateAndWriteFailuresAreFatal) {
    fail_host_call(host_call::create_new, "FILE.OUT", EMFILE);
    file_assign(a, "file.out");
    EXPECT_EQ(exit_code_of([&] { file_create(a); }), 4);
    EXPECT_FALSE(dir.exists("file.out"));
    for (const auto& [error, number, left] :
         {std::tuple{ENOSPC, 101, false}, std::tuple{EBADF, 6, true}}) {
        SCOPED_TRACE(number);
        file_create(a);
        const std::string kept = pattern(file_buffer_size);
        file_write_text(a, kept);
        file_write_text(a, pattern(file_buffer_size)); // writes out the first buffer
        fail_host_call(host_call::write, "file.out", error);
        EXPECT_EQ(exit_code_of([&] { file_write_text(a, "lost"); }), number);
        EXPECT_EQ(a.state, file_state::closed); // the end of the run closed it
        EXPECT_EQ(dir.exists("file.out"), left);
        if (left) {
            EXPECT_EQ(dir.read("file.out"), kept);
        }
    }
}

// The file the run removes after a full disk is its own only: another that
// took the name meanwhile stays.
TEST_F(TextFileWrite, AFullDiskRemovesOnlyTheRunsOwnFile) {
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, pattern(file_buffer_size));
    fs::rename("file.out", "moved.out");
    dir.write("file.out", "someone else's");
    fail_host_call(host_call::write, "file.out", ENOSPC);
    EXPECT_EQ(exit_code_of([&] { file_write_text(a, "x"); }), 101);
    EXPECT_EQ(dir.read("file.out"), "someone else's");
    EXPECT_TRUE(dir.exists("moved.out"));
}

// ---- Refusing to empty the open source ----------------------------------------------

using TextFileCreateGuard = TextFile;

TEST_F(TextFileCreateGuard, RefusesToEmptyTheFileOpenForReading) {
    dir.write("TEST.PRG", "source");
    file_assign_any_case(a, "test.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    file_assign(b, "TEST.PRG");
    EXPECT_EQ(exit_code_of([&] { file_create(b); }), 5);
    EXPECT_EQ(dir.read("TEST.PRG"), "source");
    // Another spelling is another name: a new file beside the source.
    file_open_read(a); // the end of the run closed it
    file_assign(b, "test.prg");
    file_create(b);
    file_close(b);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(dir.read("TEST.PRG"), "source");
    EXPECT_EQ(dir.read("test.prg"), "");
}

TEST_F(TextFileCreateGuard, RefusesThroughASymlinkOrHardLink) {
    dir.write("test.prg", "source");
    ASSERT_EQ(::symlink("test.prg", "file.out"), 0);
    ASSERT_EQ(::link("test.prg", "other.out"), 0);
    file_assign(a, "test.prg");
    file_open_read(a);
    for (const char* name : {"file.out", "other.out"}) {
        file_assign(b, name);
        EXPECT_EQ(exit_code_of([&] { file_create(b); }), 5) << name;
        EXPECT_EQ(dir.read("test.prg"), "source");
        file_open_read(a);
    }
    // Refused before anything was removed.
    EXPECT_TRUE(fs::is_symlink("file.out"));
    EXPECT_EQ(dir.read("other.out"), "source");
}

TEST_F(TextFileCreateGuard, AClosedSourceMayBeRecreated) {
    dir.write("test.prg", "source");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_close(a);
    file_assign(b, "test.prg");
    file_create(b);
    file_close(b);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(dir.read("test.prg"), "");
}

// ---- Disk full -----------------------------------------------------------------------
//
// A write past the file-size limit fails with EFBIG, which is a full disk (101)
// like ENOSPC and EDQUOT.

using TextFileDiskFull = TextFile;

TEST_F(TextFileDiskFull, WritingPastTheBufferIsFatal101) {
    file_size_limit limit(1000);
    if (!limit.active) GTEST_SKIP() << "file size already limited";
    file_assign(a, "file.out");
    file_create(a);
    go_to(5, 3);
    int code = exit_code_of([&] {
        for (std::size_t i = 0; i <= file_buffer_size; ++i) file_write_char(a, 'x');
    });
    limit.lift();
    EXPECT_EQ(code, 101);
    EXPECT_EQ(console_row_text(3), "    Runtime error 101 at writing file.out.");
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 4);
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_FALSE(dir.exists("file.out")); // the disk's space is free again
}

// The report is also a line of the run's log (standard error when headless).
TEST_F(TextFileDiskFull, ReportAlsoGoesToTheLog) {
    file_size_limit limit(1000);
    if (!limit.active) GTEST_SKIP() << "file size already limited";
    file_assign(a, "file.out");
    file_create(a);
    int code = exit_code_of([&] { file_write_text(a, std::string(file_buffer_size + 1, 'x')); });
    limit.lift();
    EXPECT_EQ(code, 101);
    EXPECT_EQ(console_reported_lines(), "Runtime error 101 at writing file.out.\n");
}

// A file smaller than the buffer reaches the disk only when it is closed:
// the failure there is the same fatal write error, not a caught close.
TEST_F(TextFileDiskFull, TheLastWriteOutOnCloseIsFatal101) {
    file_size_limit limit(3);
    if (!limit.active) GTEST_SKIP() << "file size already limited";
    file_assign(a, "file.out");
    file_create(a);
    file_write_text(a, "short");
    const int code = exit_code_of([&] { file_close(a); });
    limit.lift();
    EXPECT_EQ(code, 101);
    EXPECT_EQ(console_row_text(1), "Runtime error 101 at writing file.out.");
    EXPECT_EQ(last_io_error(), 0); // nothing left to be caught
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_FALSE(dir.exists("file.out"));
}

} // namespace
