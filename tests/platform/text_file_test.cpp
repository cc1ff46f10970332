// Unit tests of the text files, the command line and the end of the run.

#include "platform/text_file.h"

#include "platform/console.h"
#include "platform/prg_bytes.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct exit_called {
    int code;
};

[[noreturn]] void throwing_hook(int code) {
    throw exit_called{code};
}

// Runs an operation that should end the run; its exit code, or -1 when the
// run did not end.
template <class Operation> int exit_code_of(Operation&& operation) {
    try {
        operation();
    } catch (const exit_called& e) {
        return e.code;
    }
    return -1;
}

std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

std::string read_all(text_file& file) {
    std::string s;
    for (;;) {
        // Stop at the end of the data, not at a byte 26 in the middle: the
        // test knows the expected size.
        unsigned char c = file_read_char(file);
        if (c == end_of_input && file.data_ended && file.next >= file.filled) break;
        s += static_cast<char>(c);
    }
    return s;
}

std::size_t size_on_disk(const char* name) {
    struct stat st;
    return ::stat(name, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// While it lives, a write that would make a file larger than the limit fails
// with EFBIG, as under `ulimit -f` (SIGXFSZ ignored, as files_start has it).
// Unset (active false) when the process is limited more tightly already.
struct file_size_limit {
    struct rlimit old_limit {};
    void (*old_handler)(int) = SIG_DFL;
    bool active = false;

    explicit file_size_limit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &old_limit) != 0) return;
        if (old_limit.rlim_cur != RLIM_INFINITY && old_limit.rlim_cur < bytes) return;
        struct rlimit limit = old_limit;
        limit.rlim_cur = bytes;
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    void lift() {
        if (!active) return;
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        active = false;
    }
    ~file_size_limit() { lift(); }
};

bool is_plain_file(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A socket bound to the name in the working directory (left behind as an
// entry when the descriptor is closed).
void make_socket(const char* name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class TextFile : public ::testing::Test {
  protected:
    scratch_dir dir;
    text_file a, b;

    void SetUp() override {
        console_start_in_memory("");
        set_exit_hook(throwing_hook);
        clear_host_failures();
        (void)last_io_error();
    }
    void TearDown() override {
        // Leave no variable registered as open when it goes away.
        if (a.state != file_state::closed) file_close(a);
        if (b.state != file_state::closed) file_close(b);
        clear_host_failures();
        (void)last_io_error();
        set_exit_hook(nullptr);
    }
};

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
    std::vector<std::string> storage = {"vorn"};
    for (auto& arg : GetParam().args) storage.push_back(arg);
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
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
    for (unsigned char expected : GetParam().expected) EXPECT_EQ(file_read_char(a), expected);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(file_read_char(a), 26);
    file_close(a);
    EXPECT_EQ(last_io_error(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextFileReadTable,
    ::testing::Values(read_case{bytes_of({65, 26, 66}), bytes_of({65, 26, 66})}, read_case{"", ""},
                      read_case{bytes_of({13, 10, 26, 0, 255}), bytes_of({13, 10, 26, 0, 255})},
                      read_case{"x", "x"}));

using TextFileRead = TextFile;

TEST_F(TextFileRead, FileLargerThanTheBufferReadsBackExactly) {
    for (std::size_t size : {file_buffer_size - 1, file_buffer_size, file_buffer_size + 1,
                             3 * file_buffer_size + 17}) {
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
    ASSERT_EQ(::chmod("sub", 0311), 0);
    file_assign_any_case(a, "sub/Test.prg");
    file_open_read(a);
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
    const int writer = ::open("fifo.prg", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::symlink("/dev/zero", "zero.prg"), 0);
    make_socket("sock.prg");
    for (const char* name : {"fifo.prg", "zero.prg", "sock.prg"}) {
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
    dir.write("real.prg", "r");
    ASSERT_EQ(::symlink("real.prg", "good.prg"), 0);
    file_assign(a, "good.prg"); // a link to a regular file is followed
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(file_read_char(a), 'r');
}

TEST_F(TextFileOpen, UnreadableFileGives5) {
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
    dir.write("there.prg", "x");
    file_assign(b, "there.prg");
    file_open_read(b); // a success leaves the pending number alone
    EXPECT_EQ(b.state, file_state::reading);
    EXPECT_EQ(last_io_error(), 2);
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileLastError, ClosingAClosedVariableGives103) {
    file_assign(a, "x");
    file_close(a);
    EXPECT_EQ(last_io_error(), 103);
    EXPECT_EQ(last_io_error(), 0);
}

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

// ---- Deleting ------------------------------------------------------------------------

using TextFileDelete = TextFile;

TEST_F(TextFileDelete, WhileOpenForReading) {
    dir.write("file.in", "old");
    file_assign(a, "file.in");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    file_delete(a);
    EXPECT_FALSE(dir.exists("file.in"));
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
}

// The user's own FILE.IN is not file.in.
TEST_F(TextFileDelete, TakesTheExactName) {
    dir.write("FILE.IN", "old");
    file_assign(a, "file.in");
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 2);
    EXPECT_EQ(dir.read("FILE.IN"), "old");
}

TEST_F(TextFileDelete, MissingFileIsFatal2) {
    file_assign(a, "file.in");
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 2);
    EXPECT_EQ(console_row_text(1), "Runtime error 002 at deleting file.in.");
}

TEST_F(TextFileDelete, InjectedFailureDeletesNothing) {
    dir.write("file.in", "old");
    file_assign(a, "file.in");
    file_open_read(a);
    fail_host_call(host_call::unlink, "FILE.IN", EACCES);
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 5);
    EXPECT_EQ(dir.read("file.in"), "old");
}

// ---- Renaming ------------------------------------------------------------------------

using TextFileRename = TextFile;

TEST_F(TextFileRename, MovesTheBytesAndTheVariableTakesTheName) {
    dir.write("test.prg", "source bytes");
    file_assign(a, "test.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("test.prg"));
    EXPECT_EQ(dir.read("file.in"), "source bytes");
    EXPECT_EQ(a.name, "file.in");
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(file_read_char(a), 's');
}

TEST_F(TextFileRename, TheSourceFoundWithoutRegardToCase) {
    dir.write("TEST.PRG", "source");
    file_assign_any_case(a, "test.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("TEST.PRG"));
    EXPECT_EQ(dir.read("file.in"), "source");
}

struct rename_clash_case {
    std::string existing;
    std::string target;
};

class TextFileRenameClash : public TextFile,
                            public ::testing::WithParamInterface<rename_clash_case> {};

TEST_P(TextFileRenameClash, FailsWith5AndChangesNeitherFile) {
    dir.write("file.out", "new text");
    dir.write(GetParam().existing, "old text");
    file_assign(a, "file.out");
    file_rename(a, GetParam().target);
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("file.out"), "new text");
    EXPECT_EQ(dir.read(GetParam().existing), "old text");
    EXPECT_EQ(a.name, "file.out");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, TextFileRenameClash,
                         ::testing::Values(rename_clash_case{"test.prg", "test.prg"},
                                           rename_clash_case{"TEST.PRG", "TEST.PRG"},
                                           rename_clash_case{"file.in", "file.in"}));

// The test that the target is free is exact: a file whose name differs in
// case (a case twin of the source, the user's FILE.IN) does not take it.
TEST_F(TextFileRename, ANameOfAnotherCaseIsFree) {
    const std::pair<const char*, const char*> cases[] = {{"test.prg", "TEST.PRG"},
                                                         {"FILE.IN", "file.in"}};
    for (auto [twin, target] : cases) {
        SCOPED_TRACE(twin);
        dir.write("file.out", "new text");
        dir.write(twin, "twin");
        file_assign(a, "file.out");
        file_rename(a, target);
        EXPECT_EQ(last_io_error(), 0);
        EXPECT_EQ(dir.read(twin), "twin");
        EXPECT_EQ(dir.read(target), "new text");
        EXPECT_FALSE(dir.exists("file.out"));
    }
}

TEST_F(TextFileRename, OntoAnExistingDirectoryFails5) {
    dir.write("file.out", "x");
    fs::create_directory("test.prg");
    file_assign(a, "file.out");
    file_rename(a, "test.prg");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("file.out"), "x");
}

TEST_F(TextFileRename, ChangingOnlyTheCaseOfItsOwnName) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "TEST.PRG");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("test.prg"));
    EXPECT_EQ(dir.read("TEST.PRG"), "x");
}

TEST_F(TextFileRename, OntoItsOwnExactNameFails5) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "test.prg");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("test.prg"), "x");
}

TEST_F(TextFileRename, OpenVariableFails5AndChangesNothing) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(a.state, file_state::reading);
    EXPECT_TRUE(dir.exists("test.prg"));
    EXPECT_FALSE(dir.exists("file.in"));
}

TEST_F(TextFileRename, MissingSourceGives2MissingTargetDirectoryGives3) {
    file_assign(a, "missing.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 2);
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "nodir/file.in");
    EXPECT_EQ(last_io_error(), 3);
    EXPECT_EQ(dir.read("test.prg"), "x");
}

TEST_F(TextFileRename, IntoASubdirectory) {
    fs::create_directory("sub");
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "sub/file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(dir.read("sub/file.in"), "x");
    EXPECT_FALSE(dir.exists("test.prg"));
}

TEST_F(TextFileRename, InjectedFailureChangesNothing) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    fail_host_call(host_call::link, "TEST.PRG", EACCES);
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(a.name, "test.prg");
    EXPECT_EQ(dir.read("test.prg"), "x");
    EXPECT_FALSE(dir.exists("file.in"));
    file_rename(a, "file.in"); // used up
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileRename, AcrossFilesystemsGives17) {
    struct stat here, there;
    if (::stat(".", &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second filesystem at /dev/shm";
    std::string target = "/dev/shm/vorn-text-file-test-" + std::to_string(::getpid());
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, target);
    EXPECT_EQ(last_io_error(), 17);
    EXPECT_EQ(dir.read("test.prg"), "x");
    EXPECT_FALSE(fs::exists(target));
}

// ---- The same host file ----------------------------------------------------------------

using TextFileSameHostFile = TextFile;

TEST_F(TextFileSameHostFile, TwoNamesOfOneFileEvenAfterOneIsClosed) {
    dir.write("TEST.PRG", "source");
    ASSERT_EQ(::link("TEST.PRG", "file.in"), 0);
    file_assign_any_case(a, "test.prg");
    file_open_read(a);
    file_close(a); // finish_run asks after closing the source
    file_assign(b, "file.in");
    file_open_read(b);
    EXPECT_TRUE(file_same_host_file(b, a));
    EXPECT_TRUE(file_same_host_file(a, b));
}

TEST_F(TextFileSameHostFile, DifferentFilesOrNothingOpened) {
    dir.write("test.prg", "source");
    dir.write("file.in", "source");
    file_assign(a, "test.prg");
    file_assign(b, "file.in");
    EXPECT_FALSE(file_same_host_file(a, b)); // neither opened yet
    file_open_read(a);
    EXPECT_FALSE(file_same_host_file(a, b));
    file_open_read(b);
    EXPECT_FALSE(file_same_host_file(a, b));
    EXPECT_TRUE(file_same_host_file(a, a));
}

TEST_F(TextFileSameHostFile, AssigningAgainForgetsTheFile) {
    dir.write("test.prg", "source");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_assign(b, "test.prg");
    file_open_read(b);
    EXPECT_TRUE(file_same_host_file(a, b));
    file_close(b);
    file_assign(b, "test.prg");
    EXPECT_FALSE(file_same_host_file(a, b));
}

TEST_F(TextFileSameHostFile, FileOutAndTheSourceAreDifferent) {
    dir.write("test.prg", "source");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_assign(b, "file.out");
    file_create(b);
    EXPECT_FALSE(file_same_host_file(a, b));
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
