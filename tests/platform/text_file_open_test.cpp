// Unit tests of the text files: assigning a name, the command line, opening
// (the case-blind lookup and its failures), reading, the pending error number.

#include "platform/text_file_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace text_file_tests;

// ---- Assignment and the command line ------------------------------------------

using TextFileAssign = TextFile;

TEST_F(TextFileAssign, BindsTheNameCutTo79CharactersAndTouchesNoFile) {
    std::string long_name(100, 'x');
    file_assign(a, long_name);
    EXPECT_EQ(a.name, std::string(79, 'x'));
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_FALSE(dir.exists(std::string(79, 'x')));
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileAssign, ReassigningAnOpenVariableLeavesItClosed) {
    dir.write("x.prg", "abc");
    file_assign(a, "x.prg");
    file_open_read(a);
    ASSERT_EQ(a.state, file_state::reading);
    // No file_close comes first: assigning a new name to an open variable closes it, so the old
    // descriptor is not lost.
    file_assign(a, "y.prg");
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
    EXPECT_EQ(a.name, "y.prg");
    EXPECT_EQ(dir.read("x.prg"), "abc");
}

struct command_line_case {
    std::vector<std::string> args;
    std::string first;
};

class TextFileCommandLine : public ::testing::TestWithParam<command_line_case> {};

TEST_P(TextFileCommandLine, FirstArgumentAsGiven) {
    // The first slot is the program name, which first_argument must pass over; with no further
    // arguments the result is the empty string.
    std::vector<std::string> storage = {"vorn"};
    for (auto& arg : GetParam().args) storage.push_back(arg);
    std::vector<char*> argv;
    // The pointers are taken only once storage is full, since a later push_back could move the
    // strings and leave the pointers dangling.
    for (auto& s : storage) argv.push_back(s.data());
    // The argv of a C program ends with a null pointer that argc does not count, so the size
    // passed below is that of storage, not of argv.
    argv.push_back(nullptr);
    set_command_line(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(first_argument(), GetParam().first);
}

// The shell has split the command line already: the first argument is one
// name, blanks and all, and the rest are ignored, even when it is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileCommandLine,
    ::testing::Values(command_line_case{{}, ""}, command_line_case{{"test.prg"}, "test.prg"},
                      command_line_case{{"TEST", "more"}, "TEST"},
                      command_line_case{{"MY FILE.PRG"}, "MY FILE.PRG"},
                      command_line_case{{"MY FILE.PRG", "OTHER.PRG"}, "MY FILE.PRG"},
                      command_line_case{{"", "X"}, ""}, command_line_case{{"  x  y"}, "  x  y"},
                      command_line_case{{" "}, " "}, command_line_case{{"", ""}, ""},
                      command_line_case{{"a\tb"}, "a\tb"}));

// ---- Reading ---------------------------------------------------------------------

struct read_case {
    std::string content;
    std::string expected; // the bytes before the endless 26s
};

class TextFileReadTable : public TextFile, public ::testing::WithParamInterface<read_case> {};

TEST_P(TextFileReadTable, GivesEveryByteThen26ForEver) {
    dir.write("in.prg", GetParam().content);
    file_assign(a, "in.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    // The loop variable is unsigned char so that byte 255 compares as 255 and not as -1.
    for (unsigned char expected : GetParam().expected) EXPECT_EQ(file_read_char(a), expected);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(file_read_char(a), 26);
    file_close(a);
    EXPECT_EQ(last_io_error(), 0);
}

// A byte 26 inside the content comes back as data and does not end the reading: 65, 26, 66 gives
// those three and then the endless 26s. The empty file gives 26 from the first read.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileReadTable,
    ::testing::Values(read_case{bytes_of({65, 26, 66}), bytes_of({65, 26, 66})}, read_case{"", ""},
                      read_case{bytes_of({13, 10, 26, 0, 255}), bytes_of({13, 10, 26, 0, 255})},
                      read_case{"x", "x"}));

using TextFileRead = TextFile;

TEST_F(TextFileRead, FileLargerThanTheBufferReadsBackExactly) {
    // The sizes lie about the refill: one byte short of a buffer, exactly full, one byte over, and
    // three full buffers with 17 bytes more.
    for (std::size_t size : {file_buffer_size - 1, file_buffer_size, file_buffer_size + 1,
                             3 * file_buffer_size + 17}) {
        // Neighbouring bytes of the pattern differ by 7 or 8, so a byte lost or doubled at a
        // refill shows in the comparison.
        std::string content = pattern(size);
        dir.write("big.prg", content);
        file_assign(a, "big.prg");
        file_open_read(a);
        ASSERT_EQ(last_io_error(), 0);
        std::string got;
        for (std::size_t i = 0; i < size; ++i) got += static_cast<char>(file_read_char(a));
        EXPECT_EQ(got, content) << size;
        EXPECT_EQ(file_read_char(a), 26);
        EXPECT_EQ(file_read_char(a), 26);
        file_close(a);
        EXPECT_EQ(last_io_error(), 0);
    }
}

TEST_F(TextFileRead, ReadingAClosedOrWritingVariableIsFatal) {
    file_assign(a, "none.prg");
    // The two wrong states have their own numbers: 103 for a variable that is not open, 104 for
    // one open for writing.
    EXPECT_EQ(exit_code_of([&] { file_read_char(a); }), 103);
    file_assign(b, "out.txt");
    file_create(b);
    file_write_text(b, "abc");
    EXPECT_EQ(exit_code_of([&] { file_read_char(b); }), 104);
}

TEST_F(TextFileRead, ReadingAfterCloseIsFatal) {
    dir.write("in.prg", "abc");
    file_assign(a, "in.prg");
    file_open_read(a);
    EXPECT_EQ(file_read_char(a), 'a');
    file_close(a);
    EXPECT_EQ(exit_code_of([&] { file_read_char(a); }), 103);
}

TEST_F(TextFileRead, InjectedReadFailureIsFatal) {
    dir.write("TEST.PRG", "abc");
    file_assign(a, "TEST.PRG");
    file_open_read(a);
    // The failure is set up after the open and still reaches the first file_read_char, so opening
    // reads no data ahead. The injection matches TEST.PRG without regard to case, while the
    // message gives the name as assigned.
    fail_host_call(host_call::read, "test.prg", EIO);
    EXPECT_EQ(exit_code_of([&] { file_read_char(a); }), 100);
    EXPECT_EQ(console_row_text(1), "Runtime error 100 at reading TEST.PRG.");
}

// ---- Opening: case-blind lookup and failures --------------------------------------

using TextFileOpen = TextFile;

TEST_F(TextFileOpen, TheSourceIsFoundWithoutRegardToCase) {
    dir.write("TEST.PRG", "upper");
    file_assign_any_case(a, "test.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    // The spelling found on disk goes into host_name; name keeps what was assigned.
    EXPECT_EQ(a.host_name, "TEST.PRG");
    EXPECT_EQ(a.name, "test.prg");
    EXPECT_EQ(read_all(a), "upper");
}

// Every other name is exact: a file of another spelling is not its file.
TEST_F(TextFileOpen, AnyOtherNameIsExact) {
    dir.write("TEST.PRG", "upper");
    file_assign(a, "test.prg");
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 2);
    EXPECT_EQ(a.state, file_state::closed);
}

TEST_F(TextFileOpen, ExactSpellingWinsThenTheFirstInByteOrder) {
    dir.write("TEST.PRG", "upper");
    dir.write("test.prg", "lower");
    dir.write("Test.prg", "mixed");
    file_assign_any_case(a, "test.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(read_all(a), "lower");
    file_assign_any_case(a, "tesT.prg"); // no such spelling: TEST.PRG < Test.prg < test.prg
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.host_name, "TEST.PRG");
    EXPECT_EQ(read_all(a), "upper");
    file_assign_any_case(a, "TEST.PRG");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(read_all(a), "upper");
}

// Without the spelling in capitals, the directory decides: the first match
// in byte order.
TEST_F(TextFileOpen, WithoutCapitalsTheFirstInByteOrder) {
    dir.write("test.prg", "lower");
    dir.write("Test.prg", "mixed");
    dir.write("tEST.PRg", "odd");
    // Capitals come before small letters in byte order: T before t puts Test.prg first, then E
    // before e puts tEST.PRg ahead of test.prg. TEST.PRG, the spelling in capitals, does not exist
    // here.
    file_assign_any_case(a, "TEST.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.host_name, "Test.prg");
    EXPECT_EQ(read_all(a), "mixed");
}

// The spelling in capitals is found without reading the directory: also in a
// directory that may be searched but not listed. (As root, whom permissions
// do not stop, only the result is tested.)
TEST_F(TextFileOpen, CapitalsFoundWithoutListingTheDirectory) {
    fs::create_directory("sub");
    dir.write("sub/TEST.PRG", "upper");
    dir.write("sub/test.prg", "lower");
    // Mode 0311 gives the owner write and search but no read, so a known name can be opened while
    // a listing fails.
    ASSERT_EQ(::chmod("sub", 0311), 0);
    file_assign_any_case(a, "sub/Test.prg");
    file_open_read(a);
    // The results are saved and the file closed before the assertions, because a failing ASSERT
    // returns at once and would skip the chmod that makes sub listable again.
    const int error = last_io_error();
    const std::string read = error == 0 ? read_all(a) : "";
    if (a.state != file_state::closed) file_close(a);
    ::chmod("sub", 0755);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(a.host_name, "sub/TEST.PRG");
    EXPECT_EQ(read, "upper");
}

TEST_F(TextFileOpen, CaseBlindInASubdirectory) {
    fs::create_directory("sub");
    dir.write("sub/Data.Txt", "d");
    // The name asked for is already in capitals and does not exist, so the match comes from
    // listing sub; the directory part stays in host_name.
    file_assign_any_case(a, "sub/DATA.TXT");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.host_name, "sub/Data.Txt");
    EXPECT_EQ(file_read_char(a), 'd');
}

struct open_failure_case {
    std::string name;
    int number;
};

class TextFileOpenFailure : public TextFile,
                            public ::testing::WithParamInterface<open_failure_case> {};

TEST_P(TextFileOpenFailure, StoresTheNumberAndStaysClosed) {
    fs::create_directory("adir");
    dir.write("afile", "x");
    file_assign(a, GetParam().name);
    file_open_read(a);
    EXPECT_EQ(last_io_error(), GetParam().number) << GetParam().name;
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
}

// Number 3 is for a directory part that is missing or, as in afile/x, is no directory; 2 is for a
// last part that is missing, so adir/missing gives 2. Opening a directory itself gives 5, but ADIR
// gives 2 because the name is exact.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileOpenFailure,
    ::testing::Values(open_failure_case{"", 2}, open_failure_case{"missing.prg", 2},
                      open_failure_case{"nodir/x.prg", 3}, open_failure_case{"no/dir/x.prg", 3},
                      open_failure_case{"adir", 5}, open_failure_case{"ADIR", 2},
                      open_failure_case{"afile/x", 3}, open_failure_case{"adir/missing", 2}));

// A FIFO, a device (through a link) and a socket are no files to read: 5, and
// nothing waits. The FIFO has a writer, so that an open would not wait either
// and the test ends whatever the code does.
TEST_F(TextFileOpen, OnlyARegularFileOpens) {
    ASSERT_EQ(::mkfifo("fifo.prg", 0600), 0);
    // Opening a FIFO for reading and writing returns at once on Linux, with no other end needed.
    const int writer = ::open("fifo.prg", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // The device /dev/zero never runs out of bytes, so reading it as a source would have no end.
    ASSERT_EQ(::symlink("/dev/zero", "zero.prg"), 0);
    make_socket("sock.prg");
    for (const char* name : {"fifo.prg", "zero.prg", "sock.prg"}) {
        // The two ways of assigning look names up differently, and both must refuse these entries.
        for (bool any_case : {false, true}) {
            if (any_case)
                file_assign_any_case(a, name);
            else
                file_assign(a, name);
            file_open_read(a);
            EXPECT_EQ(last_io_error(), 5) << name;
            EXPECT_EQ(a.state, file_state::closed) << name;
        }
    }
    ::close(writer);
    // The entry zero.prg was refused for what its link leads to, not for being a link, as this
    // second link shows.
    dir.write("real.prg", "r");
    ASSERT_EQ(::symlink("real.prg", "good.prg"), 0);
    file_assign(a, "good.prg"); // a link to a regular file is followed
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(file_read_char(a), 'r');
}

TEST_F(TextFileOpen, UnreadableFileGives5) {
    // Permission bits do not stop root, so the open would succeed and the test would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    dir.write("locked.prg", "x");
    ::chmod("locked.prg", 0);
    file_assign(a, "locked.prg");
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 5);
}

TEST_F(TextFileOpen, AReadFileIsNotLeftNonBlocking) {
    dir.write("x.prg", "abc");
    file_assign(a, "x.prg");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    // O_NONBLOCK keeps an open for reading from waiting on a FIFO, but it stays with the
    // descriptor until it is cleared; the check asks the live descriptor for its flags.
    EXPECT_EQ(::fcntl(a.fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(TextFileOpen, InjectedOpenFailureIsCaught) {
    dir.write("file.in", "x");
    fail_host_call(host_call::open_read, "FILE.IN", EACCES);
    file_assign(a, "file.in");
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(a.state, file_state::closed);
    file_open_read(a); // the injection was used up
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(a.state, file_state::reading);
}

// ---- The pending error number -----------------------------------------------------

using TextFileLastError = TextFile;

TEST_F(TextFileLastError, ReadingClearsItAndASuccessDoesNotClearIt) {
    EXPECT_EQ(last_io_error(), 0);
    file_assign(a, "missing.prg");
    file_open_read(a);
    // The number 2 of the failed open is still unread here, so the next open runs with it pending.
    dir.write("there.prg", "x");
    file_assign(b, "there.prg");
    file_open_read(b); // a success leaves the pending number alone
    EXPECT_EQ(b.state, file_state::reading);
    EXPECT_EQ(last_io_error(), 2);
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileLastError, ClosingAClosedVariableGives103) {
    file_assign(a, "x");
    // Closing a closed variable stores 103 for the caller to read, while reading one ends the run
    // with the same number.
    file_close(a);
    EXPECT_EQ(last_io_error(), 103);
    EXPECT_EQ(last_io_error(), 0);
}

} // namespace
