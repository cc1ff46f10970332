// What the tests of the text files share: a scratch directory with two file
// variables, an exit hook that throws instead of ending the test, and the
// helpers that make and measure files.
#pragma once

#include "platform/text_file.h"

#include "platform/console.h"
#include "platform/prg_bytes.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace text_file_tests {

struct exit_called {
    int code;
};

[[noreturn]] inline void throwing_hook(int code) {
    throw exit_called{code};
}

// Runs an operation that should end the run; its exit code, or -1 when the
// run did not end.
template <class Operation> inline int exit_code_of(Operation&& operation) {
    try {
        operation();
    } catch (const exit_called& e) {
        return e.code;
    }
    return -1;
}

inline std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

inline std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

inline std::string read_all(text_file& file) {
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

inline std::size_t size_on_disk(const char* name) {
    struct stat st;
    return ::stat(name, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// While it lives, a write that would make a file larger than the limit fails
// with EFBIG, as under `ulimit -f` (SIGXFSZ ignored, as host_start has it).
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

inline bool is_plain_file(const char* name) {
    struct stat st;
    return ::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A socket bound to the name in the working directory (left behind as an
// entry when the descriptor is closed).
inline void make_socket(const char* name) {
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

} // namespace text_file_tests
