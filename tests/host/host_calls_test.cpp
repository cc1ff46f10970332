// The table of host calls: what a test puts in an entry is what the file
// layer calls, and the fake host (support/fake_host.h) fails, slows down and
// counts the calls of one file by entry and by number.
#include "host/host.h"

#include "platform/console.h"
#include "platform/file_names.h"
#include "platform/prg_bytes.h"
#include "platform/text_file.h"
#include "support/fake_host.h"
#include "support/pipeline.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {

// The exit code of an operation that should end the run; -1 when it did not.
template <class Operation> int exit_code_of(Operation&& operation) {
    try {
        operation();
    } catch (const run_ended& e) {
        return e.exit_code;
    }
    return -1;
}

class HostCalls : public ::testing::Test {
  protected:
    scratch_dir dir;
    text_file file;

    void SetUp() override {
        console_start_in_memory("");
        install_throwing_exit_hook();
        clear_host_failures();
        (void)last_io_error();
    }
    void TearDown() override {
        if (file.state != file_state::closed) file_close(file);
        clear_host_failures();
        (void)last_io_error();
        set_exit_hook(nullptr);
    }

    // The next size bytes of the file.
    std::string read_through(std::size_t size) {
        std::string bytes;
        while (bytes.size() < size) bytes.push_back(static_cast<char>(file_read_char(file)));
        return bytes;
    }
};

int failing_sync(host_fd) {
    return EIO;
}

// An entry swapped by hand, without the fake host: the close's sync is the
// one put there.
TEST_F(HostCalls, TheFileLayerCallsTheEntryInTheTable) {
    file_assign(file, "file.out");
    file_create(file);
    file_write_text(file, "abc");
    const host_call_table saved = host_calls;
    host_calls.sync = failing_sync;
    const int code = exit_code_of([&] { file_close(file); });
    host_calls = saved;
    EXPECT_EQ(code, 101);
    EXPECT_EQ(console_row_text(1), "Runtime error 101 at writing file.out.");
}

// The third read of the source fails: two buffers were read whole.
TEST_F(HostCalls, AReadFailsByItsNumber) {
    const std::string content(3 * file_buffer_size, 'x');
    dir.write("T.PRG", content);
    file_assign(file, "T.PRG");
    file_open_read(file);
    fail_host_call(host_call::read, "t.prg", EIO, 2);
    std::string read;
    const int code = exit_code_of([&] {
        while (read.size() <= content.size())
            read.push_back(static_cast<char>(file_read_char(file)));
    });
    EXPECT_EQ(code, 100);
    EXPECT_EQ(read.size(), 2 * file_buffer_size);
    EXPECT_EQ(host_calls_made(host_call::read, "T.PRG"), 3);
    EXPECT_EQ(host_failures_waiting(), 0u);
}

// A close that fails once every byte is on the disk is only reported.
TEST_F(HostCalls, ACloseFailsAfterAllBytes) {
    const std::string content(file_buffer_size + 5, 'y');
    file_assign(file, "file.out");
    file_create(file);
    file_write_text(file, content);
    fail_host_call(host_call::close, "file.out", EIO);
    file_close(file);
    EXPECT_EQ(last_io_error(), 101);
    EXPECT_EQ(file.state, file_state::closed);
    EXPECT_EQ(dir.read("file.out"), content);
    EXPECT_EQ(host_calls_made(host_call::sync, "file.out"), 1);
}

// A write that takes no byte and reports no error: host_write_all turns it
// into ENOSPC, so that the file layer takes it as the full disk it is (error
// 101, the incomplete file.out removed), whether it comes while the file is
// written or only when its last buffer is written out at the close. After
// its first hundred calls the entry fails, so that a loop that kept asking
// ends (and shows in the count).
int writes_taking_nothing = 0;
int write_taking_nothing(host_fd, const unsigned char*, std::size_t, std::size_t& wrote) {
    wrote = 0;
    return ++writes_taking_nothing > 100 ? EIO : 0;
}

TEST_F(HostCalls, AWriteThatTakesNoByteIsAFullDisk) {
    const unsigned char byte = 'x';
    const host_call_table saved = host_calls;
    host_calls.write = write_taking_nothing;
    writes_taking_nothing = 0;
    const int err = host_write_all(standard_output, &byte, 1);
    const int calls = writes_taking_nothing;
    host_calls = saved;
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(calls, 1);

    const struct {
        const char* what;
        std::size_t size;
    } cases[] = {{"while writing", 2 * file_buffer_size}, {"at the close", 3}};
    for (const auto& c : cases) {
        file_assign(file, "file.out");
        file_create(file);
        host_calls.write = write_taking_nothing;
        writes_taking_nothing = 0;
        const int code = exit_code_of([&] {
            file_write_text(file, std::string(c.size, 'y'));
            file_close(file);
        });
        const int made = writes_taking_nothing;
        host_calls = saved;
        EXPECT_EQ(code, 101) << c.what;
        EXPECT_EQ(made, 1) << c.what;
        EXPECT_EQ(console_row_text(1), "Runtime error 101 at writing file.out.") << c.what;
        EXPECT_FALSE(dir.exists("file.out")) << c.what;
        EXPECT_EQ(file.state, file_state::closed) << c.what;
        console_start_in_memory("");
    }
}

// A slow read makes the reading take at least as long as its calls wait.
TEST_F(HostCalls, ASlowReadTakesItsTime) {
    const std::string content(2 * file_buffer_size, 'z');
    dir.write("T.PRG", content);
    file_assign(file, "T.PRG");
    file_open_read(file);
    slow_host_call(host_call::read, "T.PRG", std::chrono::milliseconds(40));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_through(content.size()), content);
    EXPECT_EQ(file_read_char(file), end_of_input); // the third read finds the end
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(host_calls_made(host_call::read, "T.PRG"), 3);
    EXPECT_GE(waited, std::chrono::milliseconds(120));
}

// A host that finds names without regard to case and stores its own
// spelling (Windows): the source's name found takes that spelling, so that
// file.out, renamed to it at the end, keeps the name the user sees.
int stored_in_title_case(const char* path, std::string& name) {
    const std::string given = base_part(path);
    name = same_any_case(given, "test.prg") ? "Test.Prg" : given;
    return 0;
}

TEST_F(HostCalls, TheSourceTakesTheSpellingTheHostStores) {
    dir.write("test.prg", "x");
    dir.write("other.prg", "y");
    const host_call_table saved = host_calls;
    host_calls.stored_name = stored_in_title_case;
    const std::string found = find_any_case("test.prg");
    const std::string in_directory = find_any_case("./test.prg");
    const std::string other = find_any_case("other.prg");
    const std::string missing = find_any_case("none.prg");
    host_calls = saved;
    EXPECT_EQ(found, "Test.Prg");
    EXPECT_EQ(in_directory, "./Test.Prg");
    EXPECT_EQ(other, "other.prg");
    EXPECT_EQ(missing, "none.prg");
}

// The POSIX host's names are exact: the stored name is the name's own last
// component, and the lookup keeps the name as given.
TEST_F(HostCalls, APosixNameIsStoredAsGiven) {
#ifdef _WIN32
    GTEST_SKIP() << "the host's own names are not exact on Windows";
#endif
    const struct {
        const char* path;
        const char* stored;
    } cases[] = {{"TEST.PRG", "TEST.PRG"}, {"sub/dir/Test.prg", "Test.prg"}, {"/abs", "abs"}};
    for (const auto& c : cases) {
        std::string stored;
        EXPECT_EQ(host_call_defaults.stored_name(c.path, stored), 0) << c.path;
        EXPECT_EQ(stored, c.stored) << c.path;
    }
    dir.write("Test.prg", "x");
    EXPECT_EQ(find_any_case("Test.prg"), "Test.prg");
}

} // namespace
