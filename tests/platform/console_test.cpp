// The memory screen: every console operation on the cells, the cursor and the
// attributes, and the headless dump.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The free functions here share one console, so SetUp restarts it before each test; otherwise
// cells, cursor, colours, bells and reported lines would carry over from the test before. The
// parameterised suites do not derive from this fixture and make the same start in their own
// bodies.
class ConsoleScreen : public ::testing::Test {
  protected:
    void SetUp() override { console_start_in_memory(""); }
};

// Marks rows 1 and 2 so that a scroll shows: row 1 then holds row 2's mark.
void mark_top_rows() {
    // The marks are written in whatever attribute is current, and the cursor is left at (2,2), so
    // the caller has to place it again afterwards.
    go_to(1, 1);
    put_char('1');
    go_to(1, 2);
    put_char('2');
}

TEST_F(ConsoleScreen, StartsBlankInNormalAttributeWithCursorHome) {
    EXPECT_EQ(console_normal_attribute(), attr_light_grey_on_black);
    EXPECT_EQ(console_attribute(), attr_light_grey_on_black);
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 1);
    // The loops use ASSERT, which ends the test at the first wrong cell; EXPECT could report all
    // 2000 cells of the screen.
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell cell = console_cell(column, row);
            ASSERT_EQ(cell.ch, ' ');
            ASSERT_EQ(cell.attr, attr_light_grey_on_black);
        }
    EXPECT_EQ(console_bells(), 0);
}

// stored and scrolled are independent: a line feed on row 25 scrolls but stores nothing, a letter
// at (80,24) stores without scrolling, and a letter at (80,25) does both.
struct put_char_case {
    const char* what;
    int column, row;    // cursor before
    unsigned char byte; // written
    int to_column, to_row;
    bool stored;   // the byte lands in the cell the cursor was on
    bool scrolled; // the screen moved up one row
    int bells;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const put_char_case& c, std::ostream* os) {
    *os << c.what;
}

class ConsolePutChar : public ::testing::TestWithParam<put_char_case> {};

TEST_P(ConsolePutChar, MovesCursorStoresAndScrolls) {
    const put_char_case& c = GetParam();
    console_start_in_memory("");
    mark_top_rows();
    // The marks were written in 0x07; these calls make the attribute 0x1E (foreground 14,
    // background 1). A cell stored or cleared by the call under test can thus be told from one
    // that was only blank before.
    set_foreground(14);
    set_background(1);
    const unsigned char attr = console_attribute();
    go_to(c.column, c.row);
    const screen_cell before = console_cell(c.column, c.row);

    put_char(c.byte);

    EXPECT_EQ(console_cursor_column(), c.to_column);
    EXPECT_EQ(console_cursor_row(), c.to_row);
    EXPECT_EQ(console_bells(), c.bells);
    // After a scroll the written cell has moved up one row.
    const int stored_row = c.scrolled ? c.row - 1 : c.row;
    // For the letter at (80,25) this reads (80,24), where the scroll has carried it.
    const screen_cell cell = console_cell(c.column, stored_row);
    // A line feed on row 25 takes neither branch, since it stores nothing and the rows have moved;
    // the checks after this cover it.
    if (c.stored) {
        EXPECT_EQ(cell.ch, c.byte);
        EXPECT_EQ(cell.attr, attr);
    } else if (!c.scrolled) {
        EXPECT_EQ(cell.ch, before.ch);
        EXPECT_EQ(cell.attr, before.attr);
    }
    // No case in the table writes to row 1 or 2, so the mark at (1,1) changes only when row 2
    // moves up into its place.
    EXPECT_EQ(console_cell(1, 1).ch, c.scrolled ? '2' : '1');
    if (c.scrolled) {
        for (int column = 1; column <= screen_columns; ++column) {
            EXPECT_EQ(console_cell(column, 25).ch, ' ');
            EXPECT_EQ(console_cell(column, 25).attr, attr); // cleared in the current attribute
        }
    }
}

// Bytes 7, 8, 10 and 13 act on the cursor or the bell; the other control bytes in the table (0, 9,
// 26, 27) are stored like letters. The last argument makes each case's what part of its test name,
// so these strings must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsolePutChar,
    ::testing::Values(put_char_case{"cr_to_column_1", 5, 3, 13, 1, 3, false, false, 0},
                      put_char_case{"lf_one_row_down", 5, 3, 10, 5, 4, false, false, 0},
                      put_char_case{"bs_one_left", 5, 3, 8, 4, 3, false, false, 0},
                      put_char_case{"bs_not_past_column_1", 1, 3, 8, 1, 3, false, false, 0},
                      put_char_case{"bell_rings_only", 5, 3, 7, 5, 3, false, false, 1},
                      put_char_case{"letter_stored", 5, 3, 'A', 6, 3, true, false, 0},
                      put_char_case{"eof_char_stored", 5, 3, 26, 6, 3, true, false, 0},
                      put_char_case{"nul_stored", 5, 3, 0, 6, 3, true, false, 0},
                      put_char_case{"esc_stored", 5, 3, 27, 6, 3, true, false, 0},
                      put_char_case{"tab_stored", 5, 3, 9, 6, 3, true, false, 0},
                      put_char_case{"high_byte_stored", 5, 3, 201, 6, 3, true, false, 0},
                      put_char_case{"wrap_past_column_80", 80, 3, 'A', 1, 4, true, false, 0},
                      put_char_case{"at_80_24_no_scroll", 80, 24, 'A', 1, 25, true, false, 0},
                      put_char_case{"at_80_25_wraps_and_scrolls", 80, 25, 'A', 1, 25, true, true,
                                    0},
                      put_char_case{"lf_on_row_25_scrolls", 5, 25, 10, 5, 25, false, true, 0},
                      put_char_case{"cr_on_row_25_no_scroll", 5, 25, 13, 1, 25, false, false, 0},
                      put_char_case{"bs_on_row_25", 7, 25, 8, 6, 25, false, false, 0}),
    [](const ::testing::TestParamInfo<put_char_case>& info) { return info.param.what; });

TEST_F(ConsoleScreen, ScrollMovesEveryRowUp) {
    // Each row gets its own number at column 10, so after one scroll row 1 shows 2 and row 24
    // shows 25. A row that was skipped, doubled or moved out of order would show the wrong number.
    for (int row = 1; row <= screen_rows; ++row) {
        go_to(10, row);
        put_int(row);
    }
    go_to(1, 25);
    put_char(10);
    for (int row = 1; row < screen_rows; ++row)
        EXPECT_EQ(console_row_text(row), std::string(9, ' ') + std::to_string(row + 1));
    EXPECT_EQ(console_row_text(25), "");
}

struct go_to_case {
    int column, row;
    // When false, the whole call is ignored: nothing is clamped to the edge, and a valid
    // coordinate is not taken over when the other one is out of range.
    bool moves;
};

void PrintTo(const go_to_case& c, std::ostream* os) {
    *os << "(" << c.column << "," << c.row << ")";
}

class ConsoleGoTo : public ::testing::TestWithParam<go_to_case> {};

TEST_P(ConsoleGoTo, MovesOnlyInsideTheScreen) {
    const go_to_case& c = GetParam();
    console_start_in_memory("");
    // No case uses column 7 or row 9, so an ignored call cannot be mistaken for a move. For (0,1)
    // the cursor must stay at (7,9), not go to row 1.
    go_to(7, 9);
    go_to(c.column, c.row);
    EXPECT_EQ(console_cursor_column(), c.moves ? c.column : 7);
    EXPECT_EQ(console_cursor_row(), c.moves ? c.row : 9);
    EXPECT_EQ(console_dump(), std::string(25, '\n')); // nothing written
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleGoTo,
                         ::testing::Values(go_to_case{1, 1, true}, go_to_case{80, 25, true},
                                           go_to_case{80, 1, true}, go_to_case{1, 25, true},
                                           go_to_case{40, 12, true}, go_to_case{0, 1, false},
                                           go_to_case{81, 1, false}, go_to_case{1, 0, false},
                                           go_to_case{1, 26, false}, go_to_case{0, 0, false},
                                           go_to_case{-5, 3, false}, go_to_case{3, -5, false},
                                           go_to_case{100, 100, false}));

// How to reach an attribute from the start (0x07), then one colour call.
struct colour_case {
    int start_foreground, start_background; // applied in this order, -1 none
    bool foreground; // the call under test: set_foreground, else set_background
    int colour;
    unsigned char expected;
};

void PrintTo(const colour_case& c, std::ostream* os) {
    *os << (c.foreground ? "fg " : "bg ") << c.colour << " -> " << int(c.expected);
}

class ConsoleColour : public ::testing::TestWithParam<colour_case> {};

TEST_P(ConsoleColour, FollowsTheBitRules) {
    const colour_case& c = GetParam();
    console_start_in_memory("");
    // The two calls touch different bits, 4-6 here and 0-3 with 7 for the foreground, so their
    // order does not affect the starting attribute.
    if (c.start_background >= 0) set_background(c.start_background);
    if (c.start_foreground >= 0) set_foreground(c.start_foreground);
    if (c.foreground) {
        set_foreground(c.colour);
    } else {
        set_background(c.colour);
    }
    // Both sides are widened to int so that a failure prints plain numbers, not characters.
    EXPECT_EQ(static_cast<int>(console_attribute()), static_cast<int>(c.expected));
}

// Worked through for {-1, 7, true, 20, 0xF4}: background 7 turns 0x07 into 0x77, then foreground
// 20 puts 20 mod 16 = 4 into the low bits and sets bit 7. For {31, -1, false, 4, 0xCF}: foreground
// 31 gives 0x8F, and background 4 changes only bits 4-6, so the blink bit survives.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleColour,
    ::testing::Values(
        // set_foreground: bits 0-3 := colour, bit 7 := 0, background kept.
        colour_case{-1, -1, true, 0, 0x00}, colour_case{-1, -1, true, 15, 0x0F},
        colour_case{-1, -1, true, 4, 0x04}, colour_case{-1, 7, true, 15, 0x7F},
        colour_case{-1, 7, true, 0, 0x70}, colour_case{31, -1, true, 3, 0x03}, // blink cleared
        colour_case{31, 2, true, 14, 0x2E}, // blink cleared, background kept
        // above 15: bits 0-3 := colour mod 16, bit 7 := 1
        colour_case{-1, -1, true, 16, 0x80}, colour_case{-1, -1, true, 17, 0x81},
        colour_case{-1, -1, true, 31, 0x8F}, colour_case{-1, -1, true, 32, 0x80},
        colour_case{-1, 7, true, 20, 0xF4}, colour_case{-1, -1, true, 255, 0x8F},
        // set_background: bits 4-6 := colour mod 8, the rest kept
        colour_case{-1, -1, false, 7, 0x77}, colour_case{-1, -1, false, 15, 0x77},
        colour_case{-1, -1, false, 8, 0x07}, colour_case{-1, -1, false, 1, 0x17},
        colour_case{-1, -1, false, 0, 0x07}, colour_case{31, -1, false, 4, 0xCF},
        colour_case{0, 7, false, 0, 0x00}, colour_case{15, 3, false, 12, 0x4F}));

TEST_F(ConsoleScreen, SetBrightSetsBit3Only) {
    // Bit 3 is worth 0x08, so 0x07 becomes 0x0F. Further down, 0x70 becomes 0x78, and foreground
    // 16 (blink with colour 0) turns 0x78 into 0xF0 and then set_bright makes it 0xF8.
    set_bright();
    EXPECT_EQ(console_attribute(), 0x0F);
    set_foreground(0);
    set_background(7);
    set_bright();
    EXPECT_EQ(console_attribute(), 0x78);
    set_foreground(16);
    set_bright();
    EXPECT_EQ(console_attribute(), 0xF8);
}

TEST_F(ConsoleScreen, SetTextModeBlanksInNormalAttribute) {
    set_foreground(0);
    set_background(7);
    put_text("some text");
    go_to(40, 20);
    put_char(201);

    // The current attribute is 0x70 here, so finding 0x07 in every cell shows that the mode call
    // goes back to the normal attribute before it blanks.
    set_text_mode();

    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 1);
    EXPECT_EQ(console_attribute(), console_normal_attribute());
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_EQ(console_cell(column, row).ch, ' ');
            ASSERT_EQ(console_cell(column, row).attr, attr_light_grey_on_black);
        }
    set_bright(); // the frame attribute of the progress screen
    EXPECT_EQ(console_attribute(), 0x0F);
}

TEST_F(ConsoleScreen, ClearScreenBlanksInCurrentAttribute) {
    put_text("before");
    set_foreground(0);
    set_background(7);
    go_to(30, 12);

    // Unlike set_text_mode, this keeps the colours in force: both the cells and the current
    // attribute must be 0x70 afterwards.
    clear_screen();

    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 1);
    EXPECT_EQ(console_attribute(), 0x70);
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_EQ(console_cell(column, row).ch, ' ');
            ASSERT_EQ(console_cell(column, row).attr, 0x70);
        }
}

struct put_int_case {
    std::int64_t value;
    const char* text;
};

void PrintTo(const put_int_case& c, std::ostream* os) {
    *os << c.text;
}

class ConsolePutInt : public ::testing::TestWithParam<put_int_case> {};

TEST_P(ConsolePutInt, WritesSignedDecimal) {
    const put_int_case& c = GetParam();
    console_start_in_memory("");
    // Column 53 leaves room for the longest value: the 20 characters of the int64 minimum fill
    // columns 53-72 and leave the cursor at 73, so no case wraps.
    go_to(53, 9);
    put_int(c.value);
    const std::string text = c.text;
    EXPECT_EQ(console_row_text(9), std::string(52, ' ') + text);
    EXPECT_EQ(console_cursor_column(), 53 + static_cast<int>(text.size()));
}

// The minimum is the edge case for the sign: its magnitude does not fit in an int64, so code that
// negates the value before taking its digits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsolePutInt,
    ::testing::Values(put_int_case{0, "0"}, put_int_case{7, "7"}, put_int_case{10, "10"},
                      put_int_case{-1, "-1"}, put_int_case{-32768, "-32768"},
                      put_int_case{32767, "32767"}, put_int_case{1000000, "1000000"},
                      put_int_case{std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
                      put_int_case{std::numeric_limits<std::int64_t>::min(),
                                   "-9223372036854775808"}));

TEST_F(ConsoleScreen, PutIntOverwritesInPlaceWithoutErasing) {
    go_to(53, 9);
    put_int(123);
    go_to(53, 9);
    // Only the new digit is written, so the 2 and 3 of the old number stay. A field whose value
    // can get shorter must be blanked by the caller.
    put_int(9);
    EXPECT_EQ(console_row_text(9), std::string(52, ' ') + "923");
}

TEST_F(ConsoleScreen, PutTextActsAsPutCharForEachByte) {
    set_foreground(15);
    go_to(78, 2);
    // The explicit length of 12 is needed because the text holds a NUL, which would otherwise end
    // it before "g". The literal is split after \x08 and \x07 because a hex escape takes in every
    // hex digit that follows, and "e" and "f" are such digits.
    put_text(std::string_view("ab\rc\nd\x08"
                              "e\x07"
                              "f\0g",
                              12));
    // "ab" at 78-79, CR to column 1, "c" at (1,2), LF to row 3 column 2, "d" at
    // (2,3), BS back to column 2, "e" over "d", bell, "f", NUL stored, "g".
    EXPECT_EQ(console_row_text(2), "c" + std::string(76, ' ') + "ab");
    EXPECT_EQ(console_row_text(3), " ef g");
    // The row text shows a NUL as a blank, so only the cell itself proves that the byte 0 was
    // stored.
    EXPECT_EQ(console_cell(4, 3).ch, 0);
    EXPECT_EQ(console_cell(2, 3).attr, 0x0F);
    EXPECT_EQ(console_bells(), 1);
    EXPECT_EQ(console_cursor_column(), 6);
    EXPECT_EQ(console_cursor_row(), 3);
}

TEST_F(ConsoleScreen, PutLineEndIsCrThenLf) {
    go_to(40, 7);
    put_line_end();
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 8);
    go_to(40, 25);
    // The line end on row 25 scrolls, so this "x" is looked for on row 24 while the cursor stays
    // on row 25.
    put_char('x');
    put_line_end();
    EXPECT_EQ(console_cursor_row(), 25);
    EXPECT_EQ(console_row_text(24), std::string(39, ' ') + "x");
}

TEST_F(ConsoleScreen, BellSoundsWithoutTouchingTheScreen) {
    go_to(10, 10);
    put_char(7);
    put_char(7);
    EXPECT_EQ(console_bells(), 2);
    EXPECT_EQ(console_cursor_column(), 10);
    EXPECT_EQ(console_dump(), std::string(25, '\n'));
}

TEST_F(ConsoleScreen, CellOutsideTheScreenIsEmpty) {
    // Outside the screen both fields are 0, which differs from a blank cell on it (a space in
    // 0x07).
    EXPECT_EQ(console_cell(0, 1).ch, 0);
    EXPECT_EQ(console_cell(81, 1).attr, 0);
    EXPECT_EQ(console_row_text(0), "");
    EXPECT_EQ(console_row_text(26), "");
}

TEST_F(ConsoleScreen, StartInMemoryResetsEverything) {
    set_foreground(4);
    set_background(2);
    put_text("abc");
    put_char(7);
    go_to(50, 20);
    console_start_in_memory("");
    EXPECT_EQ(console_attribute(), attr_light_grey_on_black);
    EXPECT_EQ(console_cursor_column(), 1);
    EXPECT_EQ(console_cursor_row(), 1);
    EXPECT_EQ(console_bells(), 0);
    EXPECT_EQ(console_cell(1, 1).ch, ' ');
    EXPECT_EQ(console_cell(1, 1).attr, attr_light_grey_on_black);
}

TEST_F(ConsoleScreen, FinishIsSafeInMemoryAndAgain) {
    put_text("kept");
    console_finish();
    console_finish();
    EXPECT_EQ(console_row_text(1), "kept");
    // The "!" must land right after "kept", so finishing in memory keeps the cursor as well as the
    // cells, and writing still works.
    put_char('!');
    EXPECT_EQ(console_row_text(1), "kept!");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // Text after the last line feed is never pushed, so it is reported here: "a\nb" leaves start
    // at 2 with a size of 3. ASSERT cannot be used, as it needs a function that returns void.
    EXPECT_EQ(start, text.size()) << "text does not end with a line feed";
    return lines;
}

TEST_F(ConsoleScreen, DumpIs25LinesWithoutTrailingBlanks) {
    go_to(5, 1);
    put_text("hello   ");
    // The blank after "inverse" is written with background 7 and is still trimmed: trimming goes
    // by the character, not by the attribute.
    set_background(7);
    go_to(1, 3);
    put_text("inverse ");
    go_to(1, 25);
    put_text("last");
    const std::vector<std::string> lines = lines_of(console_dump());
    ASSERT_EQ(lines.size(), 25U);
    EXPECT_EQ(lines[0], "    hello");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "inverse");
    EXPECT_EQ(lines[24], "last");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(lines[row - 1], console_row_text(row));
}

struct dump_case {
    // A std::string, not a const char*, so that a case can hold NUL bytes.
    std::string bytes; // written at (1,1)
    const char* line;  // row 1 of the dump (UTF-8)
};

void PrintTo(const dump_case& c, std::ostream* os) {
    *os << "bytes";
    // The cast through unsigned char prints byte 0xC9 as 201; where char is signed, a direct cast
    // to int would print -55.
    for (char b : c.bytes) *os << "_" << static_cast<int>(static_cast<unsigned char>(b));
}

class ConsoleDumpGlyphs : public ::testing::TestWithParam<dump_case> {};

TEST_P(ConsoleDumpGlyphs, MapsCodePage437ToUtf8) {
    console_start_in_memory("");
    // The bytes pass through put_char, so 7, 8, 10 and 13 would act instead of being stored and
    // cannot be tested as glyphs here.
    for (char c : GetParam().bytes) put_char(static_cast<unsigned char>(c));
    EXPECT_EQ(console_row_text(1), GetParam().line);
    EXPECT_EQ(console_dump().substr(0, console_dump().find('\n')), GetParam().line);
}

// Byte 255 is not a blank for the trimming: "x\xFF" keeps its no-break space at the end of the
// line, while trailing NULs are dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleDumpGlyphs,
    ::testing::Values(
        dump_case{"plain", "plain"}, dump_case{std::string("a\0b", 3), "a b"}, // NUL as a blank
        dump_case{std::string("ab\0\0", 4), "ab"}, // trailing NULs are blanks
        dump_case{"\x1b", "\xE2\x86\x90"},         // 27 as ←
        dump_case{"\xC9\xCD\xBB", "╔═╗"},          // frame corners
        dump_case{"\xBA\xC8\xBC", "║╚╝"}, dump_case{"\x01\x02\x7f", "☺☻⌂"},  // symbols 1-31 and 127
        dump_case{"\x1a\x09", "→○"},                                         // 26 and TAB
        dump_case{"\x82\xE1\xFB", "éß√"}, dump_case{"x\xFF", "x\xC2\xA0"})); // 255: no-break space

TEST_F(ConsoleScreen, DumpOfAFullRowHasAll80Characters) {
    std::string row;
    // The letters differ from column to column, so a shifted or lost character shows. The 80th
    // fills the last column and moves the cursor to row 13.
    for (int i = 0; i < 80; ++i) row += static_cast<char>('A' + i % 26);
    go_to(1, 12);
    put_text(row);
    EXPECT_EQ(console_row_text(12), row);
    EXPECT_EQ(console_cursor_row(), 13);
}

// The hot path: a million counter updates only touch memory.
TEST_F(ConsoleScreen, MillionCounterUpdatesStayInMemory) {
    for (int i = 0; i < 1000000; ++i) {
        // The updates cycle through rows 9-17. Row 17 gets each i with i % 9 == 8, the last being
        // 999998; since the numbers never get shorter, no old digits are left behind.
        go_to(53, 9 + i % 9);
        put_int(i);
    }
    EXPECT_EQ(console_row_text(17), std::string(52, ' ') + "999998");
}

} // namespace

// A number that reaches the last column wraps as its digits one by one would:
// the digit in column 80 moves the cursor to the next row, and the rest
// follow there.
TEST_F(ConsoleScreen, PutIntWrapsAtTheRightEdgeLikePutChar) {
    // The three starts cover the edge: from 76 the five digits just fill the row and only the
    // cursor wraps, from 77 the "5" goes to row 10, and from 78 the "45" does.
    for (const int column : {76, 77, 78}) {
        console_start_in_memory("");
        go_to(column, 9);
        put_int(12345);
        // The expected values are what put_int produced; they are saved before the restart wipes
        // the screen for the same digits written one by one.
        std::string expected_rows = console_row_text(9) + "|" + console_row_text(10);
        const int expected_column = console_cursor_column();
        const int expected_row = console_cursor_row();

        console_start_in_memory("");
        go_to(column, 9);
        for (char c : std::string("12345")) put_char(static_cast<unsigned char>(c));
        EXPECT_EQ(expected_rows, console_row_text(9) + "|" + console_row_text(10)) << column;
        EXPECT_EQ(expected_column, console_cursor_column()) << column;
        EXPECT_EQ(expected_row, console_cursor_row()) << column;
    }
    console_start_in_memory("");
    go_to(77, 9);
    put_int(12345);
    // substr counts from 0, so 76 is column 77. This checks the wrap against fixed text, as the
    // loop only compares the two ways of writing with each other.
    EXPECT_EQ(console_row_text(9).substr(76), "1234");
    EXPECT_EQ(console_row_text(10).substr(0, 1), "5");
}

// A reported line goes to the log, never onto the screen; a new console
// starts with none.
TEST_F(ConsoleScreen, ReportedLinesGoToTheLogNotTheScreen) {
    report_line("T.PRG:3: something");
    report_line("second");
    EXPECT_EQ(console_reported_lines(), "T.PRG:3: something\nsecond\n");
    EXPECT_EQ(console_dump(), std::string(25, '\n'));
    // Restarting empties the log along with the screen, so a test that starts the console again
    // must read the reported lines first.
    console_start_in_memory("");
    EXPECT_EQ(console_reported_lines(), "");
}
