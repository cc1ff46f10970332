// Keys from a stream, a line at a time: host_read_key_line, the host's read
// for a key wait when standard input is no terminal, takes one line at most
// and leaves the rest in the descriptor for the next reader (over a pipe, a
// socket and a regular file); and the keyboard over it: what the
// introductory screen's wait and the "Filename corruption" wait take from a
// script's lines, and what they leave.
#include "host/host.h"
#include "platform/console.h"
#include "platform/console_state.h"
#include "platform/keyboard.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// ---- Descriptors that hold given bytes ---------------------------------------

#ifdef _WIN32
int write_fd(int fd, const char* bytes, unsigned size) {
    return _write(fd, bytes, size);
}
int read_fd(int fd, char* bytes, unsigned size) {
    return _read(fd, bytes, size);
}
void close_fd(int fd) {
    _close(fd);
}
bool make_pipe(int fds[2]) {
    return _pipe(fds, 65536, _O_BINARY) == 0;
}
int open_to_read(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}
#else
int write_fd(int fd, const char* bytes, unsigned size) {
    return static_cast<int>(write(fd, bytes, size));
}
int read_fd(int fd, char* bytes, unsigned size) {
    return static_cast<int>(read(fd, bytes, size));
}
void close_fd(int fd) {
    close(fd);
}
bool make_pipe(int fds[2]) {
    return pipe(fds) == 0;
}
int open_to_read(const std::string& path) {
    return open(path.c_str(), O_RDONLY);
}
#endif

enum class source_kind { pipe, socket, file };

const char* name_of(source_kind kind) {
    switch (kind) {
    case source_kind::pipe:
        return "pipe";
    case source_kind::socket:
        return "socket";
    default:
        return "regular file";
    }
}

// The kinds this host has: a socket pair is POSIX's.
std::vector<source_kind> kinds() {
#ifdef _WIN32
    return {source_kind::pipe, source_kind::file};
#else
    return {source_kind::pipe, source_kind::socket, source_kind::file};
#endif
}

// A descriptor to read the bytes from, its writer closed (the end of the
// input after them); -1 when it could not be made.
int source_of(source_kind kind, const std::string& bytes, const scratch_dir& dir) {
    const auto size = static_cast<unsigned>(bytes.size());
    if (kind == source_kind::file) {
        dir.write("keys", bytes);
        return open_to_read(dir.path + "/keys");
    }
    int fds[2] = {-1, -1};
#ifndef _WIN32
    if (kind == source_kind::socket) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
    } else if (!make_pipe(fds)) {
        return -1;
    }
#else
    if (!make_pipe(fds)) return -1;
#endif
    if (size > 0 && write_fd(fds[1], bytes.data(), size) != static_cast<int>(size)) fds[0] = -1;
    close_fd(fds[1]);
    return fds[0];
}

// What the next reader of the descriptor gets: all that is left in it.
std::string rest_of(int fd) {
    std::string rest;
    char buffer[256];
    for (int n; (n = read_fd(fd, buffer, sizeof buffer)) > 0;) rest.append(buffer, n);
    return rest;
}

std::string line_of(int fd, int size) {
    unsigned char buffer[4096];
    const int n = host_read_key_line(fd, buffer, size, -1);
    if (n < 0) return "<" + std::to_string(n) + ">";
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// ---- host_read_key_line ------------------------------------------------------------

struct host_case {
    const char* what;
    std::string input;
    int size;                       // the buffer the caller offers
    std::vector<std::string> reads; // what successive calls give, "" the end of input
    std::string rest_after_first;   // left in the descriptor after the first call
};

void PrintTo(const host_case& c, std::ostream* os) {
    *os << c.what;
}

class TerminalReadLine : public ::testing::TestWithParam<host_case> {};

TEST_P(TerminalReadLine, TakesOneLineAndLeavesTheRest) {
    const host_case& c = GetParam();
    for (source_kind kind : kinds()) {
        SCOPED_TRACE(name_of(kind));
        scratch_dir dir;
        const int fd = source_of(kind, c.input, dir);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(line_of(fd, c.size), c.reads.front());
        EXPECT_EQ(rest_of(fd), c.rest_after_first);
        close_fd(fd);
    }
}

TEST_P(TerminalReadLine, SuccessiveCallsGiveTheLinesThenTheEnd) {
    const host_case& c = GetParam();
    for (source_kind kind : kinds()) {
        SCOPED_TRACE(name_of(kind));
        scratch_dir dir;
        const int fd = source_of(kind, c.input, dir);
        ASSERT_GE(fd, 0);
        std::vector<std::string> reads;
        for (std::size_t k = 0; k < c.reads.size(); ++k) reads.push_back(line_of(fd, c.size));
        EXPECT_EQ(reads, c.reads);
        close_fd(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalReadLine,
    ::testing::Values(
        host_case{"lf_lines", "A\nB\nC\n", 4096, {"A\n", "B\n", "C\n", ""}, "B\nC\n"},
        host_case{"crlf_line_takes_its_lf", "A\r\nB\r\n", 4096, {"A\r\n", "B\r\n", ""}, "B\r\n"},
        host_case{"empty_line", "\nB\n", 4096, {"\n", "B\n", ""}, "B\n"},
        host_case{"cr_alone_ends_no_line", "A\rB\nC\n", 4096, {"A\rB\n", "C\n", ""}, "C\n"},
        host_case{"last_line_without_lf", "A\nBC", 4096, {"A\n", "BC", ""}, "BC"},
        host_case{"no_input", "", 4096, {""}, ""},
        host_case{"line_longer_than_the_buffer",
                  "ABCDEFG\nH\n",
                  4,
                  {"ABCD", "EFG\n", "H\n", ""},
                  "EFG\nH\n"},
        host_case{"line_of_the_buffer_size", "ABC\nD\n", 4, {"ABC\n", "D\n", ""}, "D\n"}),
    [](const ::testing::TestParamInfo<host_case>& info) { return info.param.what; });

// ---- The keyboard over a stream ------------------------------------------------------

// Each step of a script's session: 'L' the introductory screen's wait (the
// keyboard line of read_input_char, shown as "[line]"), 'K' one read_key (a
// character as itself, Enter as '\r').
std::string transcript(const std::string& steps) {
    std::string seen;
    for (char step : steps) {
        if (step == 'K') {
            seen += static_cast<char>(read_key());
            continue;
        }
        seen += '[';
        for (int c; (c = read_input_char()) != 13;) seen += static_cast<char>(c);
        read_input_char(); // the LF after the CR
        seen += ']';
    }
    return seen;
}

struct wait_case {
    const char* what;
    std::string input;
    std::string steps;
    std::string seen; // the transcript
    std::string rest; // left for the next reader of standard input
};

void PrintTo(const wait_case& c, std::ostream* os) {
    *os << c.what;
}

class StreamKeyboard : public ::testing::TestWithParam<wait_case> {
  protected:
    void TearDown() override { console_start_in_memory(""); }
};

TEST_P(StreamKeyboard, EachWaitTakesOneLine) {
    const wait_case& c = GetParam();
    for (source_kind kind : kinds()) {
        SCOPED_TRACE(name_of(kind));
        scratch_dir dir;
        const int fd = source_of(kind, c.input, dir);
        ASSERT_GE(fd, 0);
        console_start_in_memory("");
        reset_keyboard(keyboard_kind::stream, "");
        con().key_fd = fd;
        EXPECT_EQ(transcript(c.steps), c.seen);
        EXPECT_EQ(rest_of(fd), c.rest);
        close_fd(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamKeyboard,
    ::testing::Values(
        wait_case{"intro_takes_its_line", "typed ahead\nB\nC\n", "L", "[typed ahead]", "B\nC\n"},
        wait_case{"intro_takes_the_lf_of_crlf", "A\r\nB\r\n", "L", "[A]", "B\r\n"},
        wait_case{"intro_at_the_end_of_input", "", "L", "[]", ""},
        // The corruption wait asks again after a '~': a script's line "~"
        // is that slip, and the next line answers.
        wait_case{"tilde_line_then_q", "\n~\nq\nREST\n", "LKK", "[]~q", "REST\n"},
        wait_case{"tilde_and_q_in_one_line", "\n~q\nREST\n", "LKK", "[]~q", "REST\n"},
        wait_case{"two_tildes_in_one_line", "~~q\nREST\n", "KKK", "~~q", "REST\n"},
        wait_case{"crlf_lines", "\r\n~\r\nq\r\nREST\r\n", "LKK", "[]~q", "REST\r\n"},
        wait_case{"tilde_then_the_end", "~\n", "KK", "~\r", ""},
        wait_case{"empty_line_is_enter", "\nNEXT\n", "K", "\r", "NEXT\n"},
        wait_case{"empty_lines_one_enter_each", "\n\r\n\nNEXT\n", "KKK", "\r\r\r", "NEXT\n"},
        wait_case{"keys_left_in_the_line_go_on", "kab\nNEXT\n", "KL", "k[ab]", "NEXT\n"},
        wait_case{"a_line_after_the_answered_one", "k\nab\nNEXT\n", "KL", "k[ab]", "NEXT\n"},
        wait_case{"cr_within_a_line_ends_the_intro", "ab\rc\nNEXT\n", "LK", "[ab]c", "NEXT\n"},
        // ESC O takes the next byte as its key, here the line's LF: the
        // wait's line is used up, and the wait ends as at the end of input.
        wait_case{"a_sequence_takes_the_line_end", "\x1bO\nNEXT\n", "K", "\r", "NEXT\n"}),
    [](const ::testing::TestParamInfo<wait_case>& info) { return info.param.what; });

} // namespace
