// The progress screen and the introductory screen, cell by cell.
#include "platform/keyboard.h"
#include "screens/intro_screen.h"
#include "screens/progress_screen.h"
#include "support/pipeline.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned char bright_white = 0x0f;
constexpr unsigned char inverse = 0x70;

std::string row_bytes(int row, int from, int to) {
    std::string bytes;
    for (int c = from; c <= to; ++c) bytes.push_back(static_cast<char>(console_cell(c, row).ch));
    return bytes;
}

class ProgressScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        console_start_in_memory("");
        show_progress_screen();
    }
};

TEST_F(ProgressScreen, FrameRows) {
    EXPECT_EQ(row_bytes(2, 1, 80), "\xc9" + std::string(78, '\xcd') + "\xbb");
    EXPECT_EQ(row_bytes(5, 1, 80), "\xba" + std::string(78, '\xcd') + "\xba");
    EXPECT_EQ(row_bytes(24, 1, 80), "\xc8" + std::string(78, '\xcd') + "\xbc");
    for (int row = 3; row <= 23; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(console_cell(1, row).ch, 186);
        EXPECT_EQ(console_cell(80, row).ch, 186);
        EXPECT_EQ(console_cell(1, row).attr, 0x07 | 0x08); // bright normal
    }
    EXPECT_EQ(row_bytes(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(row_bytes(25, 1, 80), std::string(80, ' '));
}

TEST_F(ProgressScreen, HeaderRowsAreInverse) {
    for (int row : {3, 4, 6, 7}) {
        SCOPED_TRACE(row);
        for (int column = 2; column <= 79; ++column)
            EXPECT_EQ(console_cell(column, row).attr, inverse);
    }
    EXPECT_EQ(screen_text(2, 7, 78),
              std::string(16, ' ') + "File in:" + std::string(18, ' ') + "File out:");
    EXPECT_EQ(row_bytes(7, 27, 39), std::string(13, ' ')); // the empty fields
    EXPECT_NE(screen_text(2, 6, 78).find("VORN"), std::string::npos);
}

TEST_F(ProgressScreen, LabelsPutEveryZeroInColumn53) {
    const std::pair<int, const char*> labels[] = {
        {9, "DO WHILEs"}, {10, "ENDDOs"}, {11, "IFs"},      {12, "ENDIFs"},        {13, "DO CASEs"},
        {14, "ENDCASEs"}, {15, "TEXTs"},  {16, "ENDTEXTs"}, {17, "Bits Stripped"},
    };
    for (auto [row, word] : labels) {
        SCOPED_TRACE(row);
        const std::string label = std::string("Total Number of ") + word + " - 0";
        const int column = 53 - static_cast<int>(label.size()) + 1;
        EXPECT_EQ(screen_text(2, row, 78),
                  std::string(static_cast<std::size_t>(column - 2), ' ') + label);
        EXPECT_EQ(console_cell(53, row).ch, '0');
        EXPECT_EQ(console_cell(53, row).attr, bright_white);
    }
    EXPECT_EQ(screen_text(2, 21, 78),
              std::string(14, ' ') + "(Standby while performing structure analysis)");
    for (int row : {8, 18, 19, 20, 22, 23}) EXPECT_EQ(screen_text(2, row, 78), "");
    EXPECT_EQ(console_attribute(), bright_white); // left for the rest of the run
}

TEST(IntroScreen, ShowsUsageAndWaitsForEnter) {
    console_start_in_memory("abc\n");
    show_intro();
    EXPECT_EQ(screen_text(1, 5, 80), "           >VORN TEST<RETURN>    (File type PRG is assumed)");
    EXPECT_EQ(screen_text(1, 16, 80), "      Press any key to continue.abc");
    // The justified lines: six blanks and 65 characters, the paragraph's last shorter.
    for (int row : {1, 2, 3, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(row);
        const auto text = screen_text(1, row, 80);
        EXPECT_EQ(text.size(), 71u);
        EXPECT_EQ(text.substr(0, 6), "      ");
        EXPECT_NE(text[6], ' ');
    }
    EXPECT_EQ(screen_text(1, 3, 80).substr(60), "Execute by:");
    EXPECT_EQ(screen_text(1, 14, 80).size(), 55u);
    for (int row : {4, 6, 15}) EXPECT_EQ(screen_text(1, row, 80), "");
    // The wait ended on the first character of the line; Enter echoed 13, 10.
    EXPECT_EQ(console_cursor_row(), 17);
}

// The wait takes the first character of the keyboard line and leaves the
// rest of the line unread; a key without a character (the NUL key, an arrow)
// is not part of the line and does not end the wait.
TEST(IntroScreen, WaitEndsOnTheFirstCharacterOfTheLine) {
    struct wait_case {
        const char* what;
        std::string keys;
        int next_char; // what the keyboard line gives after the wait
        std::string echo;
    };
    const wait_case cases[] = {
        {"Enter alone", "\n", 10, ""},
        {"a line of characters", "xy\n", 'y', "xy"},
        {"keys without a character first", std::string("\0\x1b[Az\n", 6), 13, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_start_in_memory(c.keys);
        show_intro();
        EXPECT_EQ(screen_text(1, 16, 80), "      Press any key to continue." + c.echo);
        EXPECT_EQ(console_cursor_row(), 17);
        EXPECT_EQ(read_input_char(), c.next_char);
    }
}

// Ordinary text is bright white on black: the intro's text, the counts as
// they change, and the result lines, also after a header field was written
// in inverse at the end.
TEST(ScreenAttributes, TextOutsideTheHeaderIsBrightWhiteOnBlack) {
    const auto expect_bright = [](int column, int row, int length) {
        for (int c = column; c < column + length; ++c) {
            SCOPED_TRACE(testing::Message() << "(" << c << "," << row << ")");
            EXPECT_EQ(console_cell(c, row).attr, bright_white);
        }
    };
    console_start_in_memory("\n");
    show_intro();
    for (int row : {1, 5, 7, 14, 16}) expect_bright(1, row, 71);

    struct run_case {
        const char* what;
        std::string source;
        int result_row;
        int result_column;
        int result_length;
    };
    const run_case runs[] = {
        {"clean", "IF x\r\nENDIF\r\n", 21, 21, 23},
        {"with discrepancies", "IF x\r\nDO WHILE y\r\n", 20, 14, 47},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        scratch_dir dir;
        dir.write("T.PRG", r.source);
        run_whole({"T"});
        expect_bright(r.result_column, r.result_row, r.result_length);
        if (r.result_row == 20) expect_bright(14, 21, 48);
        for (int row = 9; row <= 11; ++row) expect_bright(53, row, 1);
        expect_bright(53, 17, 1);
        EXPECT_EQ(console_cell(54, 7).attr, inverse); // the field written at the end
        EXPECT_EQ(console_attribute(), bright_white);
    }
}

} // namespace
