// The keyboard of the memory console: the keyboard line of read_input_char
// (echo, Backspace, the 126 limit, Enter), read_key with the keys that have no
// character, and the break.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/text_file.h"
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The count is of calls, so it has to include the 13 and 10 that end a line: "abc" plus Enter
// takes 5. Asking for fewer leaves the rest waiting for the next call, and asking for more starts
// another line.
std::vector<int> input_chars(int count) {
    std::vector<int> chars;
    for (int i = 0; i < count; ++i) chars.push_back(read_input_char());
    return chars;
}

// Counts calls, not keys: a key without a character takes two of them, 0 and then its key code.
std::vector<int> keys(int count) {
    std::vector<int> result;
    for (int i = 0; i < count; ++i) result.push_back(read_key());
    return result;
}

// Through unsigned char, because where char is signed a byte such as 0xC9 would become -55 and
// never equal the 201 that the console hands out.
std::vector<int> codes(const std::string& text) {
    std::vector<int> result;
    for (char c : text) result.push_back(static_cast<unsigned char>(c));
    return result;
}

TEST(ConsoleKeyboardLine, EnterAloneGivesCrThenLf) {
    console_start_in_memory("\n");
    go_to(33, 16);
    EXPECT_EQ(input_chars(2), (std::vector<int>{13, 10}));
    // Enter echoes 13 and 10: the cursor goes to the start of the next row.
    EXPECT_EQ(console_cursor_column(), 1);
    // Enter keeps the prompt's column out of it: from column 33 of row 16 the 13 returns to column
    // 1 and the 10 steps down to row 17. The dump of 25 bare line ends shows that neither left a
    // glyph.
    EXPECT_EQ(console_cursor_row(), 17);
    EXPECT_EQ(console_dump(), std::string(25, '\n'));
}

// The prompt is 6 blanks and 26 characters, so the echo starts at column 33. The first call reads
// and echoes the line up to Enter before it returns 'a', which is why "abc" is on the screen while
// 'b' and 'c' are still to be handed out.
TEST(ConsoleKeyboardLine, TypedTextIsEchoedAfterTheCursor) {
    console_start_in_memory("abc\n");
    go_to(1, 16);
    put_text("      Press any key to continue.");
    set_foreground(15);
    EXPECT_EQ(read_input_char(), 'a');
    EXPECT_EQ(console_row_text(16), "      Press any key to continue.abc");
    // The colour was set after the prompt was written, so column 33, the first echoed cell, shows
    // that the echo takes the current colour.
    EXPECT_EQ(console_cell(33, 16).attr, 0x0F);
    EXPECT_EQ(input_chars(4), (std::vector<int>{'b', 'c', 13, 10}));
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 17);
}

// The CR LF after "ab" has to count as one Enter. A left-over LF would be an empty line of its
// own, and the second four calls would start with 13, 10 instead of 'c'.
TEST(ConsoleKeyboardLine, LineIsHandedOutBeforeTheNextIsRead) {
    console_start_in_memory("ab\r\ncd\n");
    EXPECT_EQ(input_chars(4), (std::vector<int>{'a', 'b', 13, 10}));
    EXPECT_EQ(console_row_text(1), "ab");
    EXPECT_EQ(console_row_text(2), ""); // "cd" not yet read
    EXPECT_EQ(input_chars(4), (std::vector<int>{'c', 'd', 13, 10}));
    EXPECT_EQ(console_row_text(2), "cd");
}

struct line_case {
    const char* what;
    std::string keys;
    std::string line; // what read_input_char hands out before 13, 10
    // Differs from line where a control byte is kept as itself but shown as a glyph, as with 9 and
    // 26.
    std::string echo; // row 1 after the line
};

void PrintTo(const line_case& c, std::ostream* os) {
    *os << c.what;
}

class ConsoleKeyboardEditing : public ::testing::TestWithParam<line_case> {};

// Asks for exactly one line and its 13, 10, so no second line is begun and the cursor must stand
// on row 2.
TEST_P(ConsoleKeyboardEditing, CollectsAndEchoes) {
    const line_case& c = GetParam();
    console_start_in_memory(c.keys);
    std::vector<int> expected = codes(c.line);
    expected.push_back(13);
    expected.push_back(10);
    EXPECT_EQ(input_chars(static_cast<int>(expected.size())), expected);
    EXPECT_EQ(console_row_text(1), c.echo);
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 2);
}

// Literals are split after \x7f and \x08 where a hex digit follows, since "\x7fc" would be read as
// one escape. An arrow key has to vanish as a whole: were just its ESC dropped, "[D" would land in
// the line.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleKeyboardEditing,
    ::testing::Values(line_case{"plain", "hello\n", "hello", "hello"},
                      line_case{"cr_is_enter", "hi\r", "hi", "hi"},
                      line_case{"crlf_is_one_enter", "hi\r\n", "hi", "hi"},
                      line_case{"del_removes_last",
                                "abX\x7f"
                                "c\n",
                                "abc", "abc"},
                      line_case{"bs_removes_last",
                                "abX\x08"
                                "c\n",
                                "abc", "abc"},
                      line_case{"backspace_all", "ab\x7f\x7f\n", "", ""},
                      line_case{"backspace_on_empty_line", "\x7f\x7fz\n", "z", "z"},
                      line_case{"arrows_ignored", "a\x1b[Db\x1b[A\n", "ab", "ab"},
                      line_case{"lone_esc_ignored", "a\x1b", "a", "a"},
                      line_case{"end_of_keys_is_enter", "abc", "abc", "abc"},
                      line_case{"control_bytes_kept", "a\tb\x1a\n", "a\tb\x1a", "a○b→"},
                      line_case{"high_bytes_kept", "\xC9\xCD\n", "\xC9\xCD", "╔═"}),
    [](const ::testing::TestParamInfo<line_case>& info) { return info.param.what; });

// The first Backspace finds an empty line, the second removes 'a', and the third finds it empty
// again. Erasing is bounded by what was typed in this line, not by the cursor column, so the
// prompt survives.
TEST(ConsoleKeyboardLine, BackspaceDoesNotEraseWhatStoodBefore) {
    console_start_in_memory("\x7f"
                            "a\x7f\x7f"
                            "b\n");
    put_text("P>");
    EXPECT_EQ(input_chars(3), (std::vector<int>{'b', 13, 10}));
    EXPECT_EQ(console_row_text(1), "P>b");
}

// 'x' and 'y' fill columns 79 and 80, the end of row 3, so the erasing has to come back over the
// row end. 'z' then stands at column 79, after 78 blanks.
TEST(ConsoleKeyboardLine, BackspaceErasesAnEchoThatWrapped) {
    console_start_in_memory("xy\x7f\x7f"
                            "z\n");
    go_to(79, 3);
    EXPECT_EQ(input_chars(3), (std::vector<int>{'z', 13, 10}));
    EXPECT_EQ(console_row_text(3), std::string(78, ' ') + "z");
    EXPECT_EQ(console_row_text(4), "");
}

// Of 130 typed characters 126 are kept, and with 13 and 10 that makes 128 calls. The dropped four
// are not echoed either: 80 on row 1 and 46 on row 2 are the 126.
TEST(ConsoleKeyboardLine, AtMost126CharactersFurtherOnesIgnored) {
    console_start_in_memory(std::string(130, 'x') + "\n");
    std::vector<int> expected(126, 'x');
    expected.push_back(13);
    expected.push_back(10);
    EXPECT_EQ(input_chars(128), expected);
    EXPECT_EQ(console_row_text(1), std::string(80, 'x'));
    EXPECT_EQ(console_row_text(2), std::string(46, 'x'));
}

// 'y' and 'z' come when the line is full and are dropped, so Backspace removes the last 'x', not
// 'z'. That leaves 125; 'a' makes it 126 again and 'b' is dropped.
TEST(ConsoleKeyboardLine, BackspaceMakesRoomUnderTheLimit) {
    console_start_in_memory(std::string(126, 'x') + "yz\x7f"
                                                    "ab\n");
    std::vector<int> expected(125, 'x');
    expected.push_back('a');
    expected.push_back(13);
    expected.push_back(10);
    EXPECT_EQ(input_chars(128), expected);
}

// Three empty lines in a row: a caller that reads past the end of the keys gets line ends and does
// not wait.
TEST(ConsoleKeyboardLine, EndOfKeysActsAsEnterEveryTime) {
    console_start_in_memory("");
    EXPECT_EQ(input_chars(6), (std::vector<int>{13, 10, 13, 10, 13, 10}));
}

struct key_case {
    const char* what;
    std::string keys;
    // A closing 13 with no Enter in keys comes from the end of the keys, and shows that nothing
    // else was left over.
    std::vector<int> results; // of successive read_key calls
};

void PrintTo(const key_case& c, std::ostream* os) {
    *os << c.what;
}

class ConsoleReadKey : public ::testing::TestWithParam<key_case> {};

TEST_P(ConsoleReadKey, GivesCharacterOrZeroThenKeyCode) {
    const key_case& c = GetParam();
    console_start_in_memory(c.keys);
    EXPECT_EQ(keys(static_cast<int>(c.results.size())), c.results);
}

// An ESC that starts no sequence is handed out as 27, while an unknown but complete sequence
// disappears whole. A zero byte gives 0 and then 3, so a caller that reads a key code after 0 does
// not take the next key for it. Its string needs the explicit length, as a literal would end at
// the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleReadKey,
    ::testing::Values(
        key_case{"letter", "a", {'a', 13}}, key_case{"tilde_then_x", "~x", {'~', 'x'}},
        key_case{"lf_is_enter", "\n", {13}}, key_case{"cr_is_enter", "\r", {13}},
        key_case{"crlf_is_one_enter", "\r\nb", {13, 'b'}},
        key_case{"lflf_is_two_enters", "\n\n", {13, 13, 13}},
        key_case{"end_gives_enter", "", {13, 13}}, key_case{"up", "\x1b[A", {0, 72}},
        key_case{"down", "\x1b[B", {0, 80}}, key_case{"right", "\x1b[C", {0, 77}},
        key_case{"left", "\x1b[D", {0, 75}}, key_case{"home", "\x1b[H", {0, 71}},
        key_case{"end", "\x1b[F", {0, 79}}, key_case{"up_ss3", "\x1bOA", {0, 72}},
        key_case{"home_ss3", "\x1bOH", {0, 71}}, key_case{"home_tilde", "\x1b[1~", {0, 71}},
        key_case{"ins", "\x1b[2~", {0, 82}}, key_case{"del", "\x1b[3~", {0, 83}},
        key_case{"end_tilde", "\x1b[4~", {0, 79}}, key_case{"pgup", "\x1b[5~", {0, 73}},
        key_case{"pgdn", "\x1b[6~", {0, 81}}, key_case{"f1", "\x1bOP", {0, 59}},
        key_case{"f4", "\x1bOS", {0, 62}}, key_case{"f5", "\x1b[15~", {0, 63}},
        key_case{"f6", "\x1b[17~", {0, 64}}, key_case{"f10", "\x1b[21~", {0, 68}},
        key_case{"f1_linux", "\x1b[[A", {0, 59}}, key_case{"ctrl_up", "\x1b[1;5A", {0, 72}},
        key_case{"two_keys", "\x1b[A\x1b[B", {0, 72, 0, 80}},
        key_case{"key_then_letter", "\x1b[Dz", {0, 75, 'z'}},
        key_case{"lone_esc", "\x1b", {27, 13}}, key_case{"esc_then_letter", "\x1bx", {27, 'x'}},
        key_case{"esc_esc", "\x1b\x1b", {27, 27, 13}},
        key_case{"unknown_sequence_skipped", "\x1b[99~z", {'z'}},
        key_case{"mouse_report_skipped", "\x1b[<0;3;4Mq", {'q'}},
        key_case{"nul_key", std::string("\0", 1), {0, 3}},
        key_case{"backspace_is_a_key", "\x7f\x08", {127, 8}},
        key_case{"high_byte", "\x82", {0x82}}),
    [](const ::testing::TestParamInfo<key_case>& info) { return info.param.what; });

// The five calls give 'a', 'b', 0, 72 and 13. Unlike in the keyboard line, Enter does not move the
// cursor here.
TEST(ConsoleReadKeyMore, NoEcho) {
    console_start_in_memory("ab\x1b[A\n");
    go_to(10, 10);
    keys(5);
    EXPECT_EQ(console_dump(), std::string(25, '\n'));
    EXPECT_EQ(console_cursor_column(), 10);
    EXPECT_EQ(console_cursor_row(), 10);
}

// Both readers take from one run of keys. The line reader stops at its Enter, so 'm' is still
// there for read_key.
TEST(ConsoleReadKeyMore, ReadKeyAndLineShareTheKeys) {
    console_start_in_memory("k"
                            "line\n"
                            "m");
    EXPECT_EQ(read_key(), 'k');
    EXPECT_EQ(input_chars(6), (std::vector<int>{'l', 'i', 'n', 'e', 13, 10}));
    EXPECT_EQ(read_key(), 'm');
}

// ---- Break -----------------------------------------------------------------

struct run_ended {
    int code;
};

// Leaves by exception, so that the end of a run unwinds to the test instead of ending the test
// program.
[[noreturn]] void throw_run_ended(int code) {
    throw run_ended{code};
}

class ConsoleBreak : public ::testing::Test {
  protected:
    void SetUp() override { set_exit_hook(throw_run_ended); }
    // The fresh console drops a pending break or a half-read line, which would otherwise reach the
    // next test.
    void TearDown() override {
        set_exit_hook(nullptr);
        console_start_in_memory("");
    }

    // Runs the step; it must end the run with code 255.
    template <typename Step> void expect_break(Step step) {
        // Stays -1 if the step returns normally, so a break that is not taken fails the
        // comparison.
        int code = -1;
        try {
            step();
        } catch (const run_ended& ended) {
            code = ended.code;
        }
        EXPECT_EQ(code, 255);
    }
};

TEST_F(ConsoleBreak, ByteThreeInReadKey) {
    console_start_in_memory("\x03"
                            "a");
    go_to(5, 7);
    expect_break([] { read_key(); });
    EXPECT_EQ(console_row_text(7), "    ^C");
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 8);
}

// What was typed before the break is echoed but never handed out, since the first call already
// ends the run.
TEST_F(ConsoleBreak, ByteThreeInTheKeyboardLine) {
    console_start_in_memory("ab\x03"
                            "cd\n");
    go_to(1, 16);
    put_text("Prompt.");
    expect_break([] { read_input_char(); });
    EXPECT_EQ(console_row_text(16), "Prompt.ab^C");
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 17);
}

// The break comes inside an unfinished escape sequence and must not be swallowed as part of it.
TEST_F(ConsoleBreak, ByteThreeAfterEscapeStillBreaks) {
    console_start_in_memory("\x1b[\x03");
    expect_break([] { read_key(); });
    EXPECT_EQ(console_row_text(1), "^C");
}

// The request does nothing by itself; the next operation takes it before doing its own work, so
// "^C" stands where 'x' would have gone.
TEST_F(ConsoleBreak, RequestTakenAtNextPutCharWhichIsNotWritten) {
    console_start_in_memory("");
    put_text("ab");
    console_request_break();
    expect_break([] { put_char('x'); });
    EXPECT_EQ(console_row_text(1), "ab^C");
    EXPECT_EQ(console_cursor_row(), 2);
}

TEST_F(ConsoleBreak, RequestTakenAtNextOutputOperation) {
    struct step_case {
        const char* what;
        void (*step)();
    };
    // Lambdas without captures convert to plain function pointers, which lets one table hold them
    // all. For go_to and clear_screen the "^C" at column 10 of row 5 proves the order: had they
    // acted first, it would not stand there.
    const step_case steps[] = {
        {"put_text", [] { put_text("zz"); }},     {"put_int", [] { put_int(42); }},
        {"go_to", [] { go_to(1, 1); }},           {"put_line_end", [] { put_line_end(); }},
        {"read_key", [] { read_key(); }},         {"read_input_char", [] { read_input_char(); }},
        {"console_poll", [] { console_poll(); }}, {"clear_screen", [] { clear_screen(); }},
    };
    for (const step_case& s : steps) {
        SCOPED_TRACE(s.what);
        console_start_in_memory("k\n");
        go_to(10, 5);
        console_request_break();
        expect_break(s.step);
        EXPECT_EQ(console_row_text(5), std::string(9, ' ') + "^C");
        EXPECT_EQ(console_cursor_column(), 1);
        EXPECT_EQ(console_cursor_row(), 6);
    }
}

// 'b', 13 and 10 are already read and waiting, so the request has to be looked at on each call,
// not just when a new line is read.
TEST_F(ConsoleBreak, RequestTakenWhileALineIsHandedOut) {
    console_start_in_memory("ab\n");
    EXPECT_EQ(read_input_char(), 'a');
    console_request_break();
    expect_break([] { read_input_char(); });
}

TEST_F(ConsoleBreak, NoRequestNoBreak) {
    console_start_in_memory("");
    console_poll();
    put_text("fine");
    EXPECT_EQ(console_row_text(1), "fine");
}

// The request comes before the start on purpose: starting the console clears it.
TEST_F(ConsoleBreak, FreshConsoleForgetsARequest) {
    console_request_break();
    console_start_in_memory("");
    put_text("fine");
    EXPECT_EQ(console_row_text(1), "fine");
}

// The line end after "^C" is on row 25, so the screen moves up by one: "bottom^C" ends on row 24,
// row 25 is empty and "top" is gone from row 1.
TEST_F(ConsoleBreak, BreakOnTheLastRowScrolls) {
    console_start_in_memory("");
    go_to(1, 1);
    put_text("top");
    go_to(1, 25);
    put_text("bottom");
    console_request_break();
    expect_break([] { put_char('!'); });
    EXPECT_EQ(console_row_text(24), "bottom^C");
    EXPECT_EQ(console_row_text(25), "");
    EXPECT_EQ(console_row_text(1), "");
}

} // namespace
