// The terminal renderer (a pure function of the screen and what the terminal
// shows), the SGR of each attribute, what one draw sends as the window
// changes, the closing sequence, the terminal decision, and code page 437.
// The renderer's output is run through a small VT emulator that fails on any
// control byte it did not expect and on any cell outside the window.
#include "platform/cp437.h"

#include "host/utf16.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- A small VT emulator -----------------------------------------------------

struct vt_emulator {
    // The window's size is fixed for the emulator's life. A test of a different window size builds
    // a new emulator, and so does a test that wants to count only the next call's writes.
    int columns, rows;
    std::vector<std::vector<char32_t>> glyphs;      // what each cell shows
    // Each written cell keeps its own copy of the parameters, so a test can look at one cell's
    // attributes after the whole stream has been read. A cell that was not written keeps an empty
    // list, which looks the same as one written after a plain SGR 0.
    std::vector<std::vector<std::vector<int>>> sgr; // SGR parameters in force when written
    int column = 1, row = 1;  // 1-based; column may be columns + 1 (pending wrap)
    std::vector<int> sgr_now; // parameters since the last 0
    bool cursor_visible = true;
    // Counts glyphs stored inside the window, including repeated writes to the same cell. Clearing
    // the screen does not reset it.
    int writes = 0;
    // Problems are collected instead of stopping the parse, so one run can report several. Tests
    // expect this to be empty after feed().
    std::vector<std::string> errors;

    vt_emulator(int c, int r)
        : columns(c), rows(r), glyphs(static_cast<std::size_t>(r),
                                      std::vector<char32_t>(static_cast<std::size_t>(c), U' ')),
          sgr(static_cast<std::size_t>(r),
              std::vector<std::vector<int>>(static_cast<std::size_t>(c))) {}

    void fail(const std::string& what) { errors.push_back(what); }

    void write_glyph(char32_t cp) {
        // The check is on the decoded code point, so it also catches the controls U+0080 to U+009F
        // arriving as well-formed two-byte UTF-8, which the byte tests in feed() let through. The
        // glyph is still stored after the error.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) fail("control character as glyph");
        // This must come before the indexing below. In an 80-column window the glyph after column
        // 80 arrives with column at 81 and is reported here, where a real terminal would wrap or
        // scroll.
        if (column > columns || row > rows || column < 1 || row < 1) {
            fail("glyph outside the window at column " + std::to_string(column) + " row " +
                 std::to_string(row));
            return;
        }
        glyphs[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = cp;
        sgr[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = sgr_now;
        ++writes;
        ++column; // past the last column: pending wrap, the next glyph would scroll
    }

    // Splits a parameter string at the semicolons, with an empty field counting as 0. "30;47"
    // gives {30, 47}, and "" gives {0}, so a bare ESC [ m resets like ESC [ 0 m.
    std::vector<int> numbers(const std::string& params) {
        std::vector<int> result;
        int n = 0;
        bool any = false;
        for (char c : params) {
            if (c == ';') {
                result.push_back(any ? n : 0);
                n = 0;
                any = false;
            } else {
                n = n * 10 + (c - '0');
                any = true;
            }
        }
        result.push_back(any ? n : 0);
        return result;
    }

    // Carries out the few sequences the renderer is expected to send: cursor position, SGR, clear
    // screen, and cursor hide or show. Whatever else arrives is an error, so a new sequence in the
    // renderer has to be added here too.
    void csi(const std::string& params, char final) {
        if (final == 'H') {
            const std::vector<int> p = numbers(params);
            // Row comes first in the sequence, and a missing or zero value means 1. "5;12" puts
            // the cursor on row 5, column 12.
            row = p.size() > 0 && p[0] > 0 ? p[0] : 1;
            column = p.size() > 1 && p[1] > 0 ? p[1] : 1;
            // The position is kept even when it is outside, so a glyph written there is reported a
            // second time by write_glyph().
            if (row > rows || column > columns) fail("cursor addressed outside the window");
        } else if (final == 'm') {
            // Parameters pile up until a 0 empties the list. "0;1;97;47" leaves {1, 97, 47}, while
            // a sequence without the leading 0 would add to what the previous one left.
            for (int n : numbers(params)) {
                if (n == 0) {
                    sgr_now.clear();
                } else {
                    sgr_now.push_back(n);
                }
            }
        } else if (final == 'J' && params == "2") {
            // Only the glyphs are blanked. The cursor stays where it is, as on a real terminal, so
            // the sender has to position it afterwards.
            for (auto& r : glyphs)
                for (auto& g : r) g = U' ';
        } else if ((final == 'l' || final == 'h') && params == "?25") {
            cursor_visible = final == 'h';
        } else {
            fail(std::string("unexpected sequence ") + params + final);
        }
    }

    // Reads a complete output string byte by byte: CSI sequences go to csi(), ASCII and decoded
    // UTF-8 to write_glyph(), and everything else becomes an error. No partial sequence is carried
    // over between calls, so a string must not end in the middle of one.
    void feed(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    // Stepping over just the ESC lets the bytes after it be read as ordinary text,
                    // so the parse goes on and later errors are still found.
                    fail("ESC not starting a CSI");
                    ++i;
                    continue;
                }
                std::size_t j = i + 2;
                std::string params;
                while (j < bytes.size() &&
                       ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
                    params += bytes[j++];
                if (j >= bytes.size()) {
                    fail("unterminated CSI");
                    return;
                }
                // The first byte that is not a digit, semicolon or question mark is taken as the
                // final byte. If it is not one csi() knows, the error is raised there.
                csi(params, bytes[j]);
                i = j + 1;
            } else if (b < 0x20 || b == 0x7F) {
                // Bell, carriage return and line feed land here as well, so output that rightly
                // holds a bell has to be compared as a string and not fed to the emulator.
                fail("control byte " + std::to_string(b));
                ++i;
            } else if (b < 0x80) {
                write_glyph(b);
                ++i;
            } else {
                // The lead byte tells how many continuation bytes follow. Bytes 0x80 to 0xBF
                // cannot start a character and give -1.
                const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
                if (more < 0) {
                    fail("stray UTF-8 continuation byte");
                    ++i;
                    continue;
                }
                // The last byte needed is at i + more, so that index must exist before the loop
                // below reads it.
                if (i + static_cast<std::size_t>(more) >= bytes.size()) {
                    fail("truncated UTF-8");
                    return;
                }
                // The mask keeps the payload bits of the lead byte, and each continuation byte
                // adds six more. E2 95 94 gives 0x2, then 0x95, then 0x2554, the double corner.
                char32_t cp = b & (more == 3 ? 0x07 : more == 2 ? 0x0F : 0x1F);
                for (int k = 1; k <= more; ++k) {
                    const auto c =
                        static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
                    if ((c & 0xC0) != 0x80) fail("bad UTF-8");
                    cp = (cp << 6) | (c & 0x3F);
                }
                write_glyph(cp);
                i += static_cast<std::size_t>(more + 1);
            }
        }
    }
};

// Tests use this with a space and 0x07 to describe a blank terminal. A fresh emulator also holds
// spaces, so a cell the renderer skips as unchanged still compares equal.
void fill(screen_image& image, unsigned char ch, unsigned char attr) {
    for (auto& r : image)
        for (auto& cell : r) cell = {ch, attr};
}

// Every byte value, with the attribute of the cell given by the function.
template <typename Attr> void fill_all_bytes(screen_image& image, Attr attr_of) {
    // The 2000 cells run through the 256 byte values seven times and then on to 207, so each value
    // occurs at least seven times. attr_of gets the cell's index before the modulo and may follow
    // a pattern of its own.
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_columns; ++c) {
            const int i = r * screen_columns + c;
            image[r][c] = {static_cast<unsigned char>(i % 256), attr_of(i)};
        }
}

render_style style_of(int columns, int rows, bool utf8, bool colour) {
    render_style style;
    style.columns = columns;
    style.rows = rows;
    style.utf8 = utf8;
    style.colour = colour;
    return style;
}

std::string errors_of(const vt_emulator& vt) {
    std::string text;
    // Five messages are enough to see the cause. One wrong cursor move could otherwise print an
    // error for each of the 2000 cells.
    for (std::size_t i = 0; i < vt.errors.size() && i < 5; ++i) text += vt.errors[i] + "; ";
    return text;
}

// ---- Rendering -----------------------------------------------------------------

TEST(ConsoleRender, EveryByteGoesOutAsItsGlyphNeverAsControl) {
    for (bool colour : {true, false}) {
        // Being static, both images keep their contents between the two passes, so both are filled
        // again each time. Without that, shown would already equal screen in the second pass and
        // there would be nothing left to draw.
        static screen_image screen, shown;
        // 7 is odd, so i * 7 % 256 takes all 256 attribute values within each run of 256 cells.
        // Neighbouring cells differ in attribute as well as in byte.
        fill_all_bytes(screen, [](int i) { return static_cast<unsigned char>(i * 7 % 256); });
        fill(shown, ' ', 0x07);
        std::string out;
        // The cursor is passed as column 33, row 16, counted from 1, while the images are indexed
        // row first and from 0.
        render_screen(out, screen, shown, 33, 16, style_of(80, 25, true, colour));
        vt_emulator vt(80, 25);
        vt.feed(out);
        EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                ASSERT_EQ(vt.glyphs[r][c], cp437_to_unicode(screen[r][c].ch))
                    << "column " << c + 1 << " row " << r + 1;
        EXPECT_EQ(vt.column, 33);
        EXPECT_EQ(vt.row, 16);
        EXPECT_TRUE(vt.cursor_visible);
        EXPECT_TRUE(vt.sgr_now.empty()) << "ends in SGR 0";
        // Drawing also updates shown to what the terminal now holds. The next call compares
        // against it, so a cell not recorded there would be sent again.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) ASSERT_EQ(shown[r][c].ch, screen[r][c].ch);
    }
}

TEST(ConsoleRender, FileNameWithEscapeDoesNotDriveTheTerminal) {
    static screen_image screen, shown;
    fill(screen, ' ', 0x07);
    fill(shown, ' ', 0x07);
    // The literal is split because a hex escape takes as many hex digits as follow: "\x9bc" would
    // be read as a single escape.
    const std::string name = "a\x1b[2Jb\x07\x08\r\n\x9b"
                             "c";
    for (std::size_t i = 0; i < name.size(); ++i)
        screen[6][53 + i] = {static_cast<unsigned char>(name[i]), 0x70};
    std::string out;
    render_screen(out, screen, shown, 1, 24, style_of(80, 25, true, true));
    vt_emulator vt(80, 25);
    vt.feed(out);
    EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
    // The name starts at index 53, so its ESC is at 54, '[' at 55, 'b' at 58, the bell at 59 and
    // byte 155 at 63. If the ESC had gone out raw, the emulator would have cleared the screen and
    // these glyphs would be missing.
    EXPECT_EQ(vt.glyphs[6][54], U'←');
    EXPECT_EQ(vt.glyphs[6][55], U'[');
    EXPECT_EQ(vt.glyphs[6][58], U'b');
    EXPECT_EQ(vt.glyphs[6][59], U'•');
    EXPECT_EQ(vt.glyphs[6][63], U'¢'); // byte 155, the 8-bit CSI, is a glyph too
    // These look at the raw bytes. The same cannot be done for ESC, which the renderer's own
    // sequences use, so the glyph checks above cover it.
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(ConsoleRender, AsciiStandInsWhenNotUtf8) {
    static screen_image screen, shown;
    fill_all_bytes(screen, [](int) { return static_cast<unsigned char>(0x0F); });
    fill(shown, ' ', 0x07);
    std::string out;
    render_screen(out, screen, shown, 1, 1, style_of(80, 25, false, true));
    for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII";
    vt_emulator vt(80, 25);
    vt.feed(out);
    EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(vt.glyphs[r][c], static_cast<char32_t>(cp437_to_ascii(screen[r][c].ch)));
}

TEST(ConsoleRender, NoColorHasNoColourCodesButInverseForBackgrounds) {
    static screen_image screen, shown;
    fill_all_bytes(screen, [](int i) { return static_cast<unsigned char>(i % 256); });
    // With 'x' everywhere, no cell equals the blank that shown believes in, so each one is written
    // and has its SGR parameters recorded. The attributes still run through all 256 values.
    for (auto& r : screen)
        for (auto& cell : r) cell.ch = 'x';
    fill(shown, ' ', 0x07);
    std::string out;
    render_screen(out, screen, shown, 1, 1, style_of(80, 25, true, false));
    vt_emulator vt(80, 25);
    vt.feed(out);
    EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
    // Bold, blink and inverse. A colour parameter such as 34 or 97 is outside this set and fails
    // the test.
    const std::set<int> allowed = {1, 5, 7};
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const unsigned char attr = screen[r][c].attr;
            const std::vector<int>& in_force = vt.sgr[r][c];
            // A set, because only presence matters here. The exact order of the parameters is
            // covered by the ConsoleRenderAttribute table.
            const std::set<int> codes(in_force.begin(), in_force.end());
            for (int code : codes) ASSERT_TRUE(allowed.count(code)) << "SGR " << code;
            // Without colour, a background other than black becomes inverse, the bright bit
            // becomes bold and the top bit blink. 0x1E has background 1 and the bright bit, so 7
            // and 1 are in force and 5 is not.
            ASSERT_EQ(codes.count(7) == 1, (attr & 0x70) != 0) << "attr " << int(attr);
            ASSERT_EQ(codes.count(1) == 1, (attr & 0x08) != 0) << "attr " << int(attr);
            ASSERT_EQ(codes.count(5) == 1, (attr & 0x80) != 0) << "attr " << int(attr);
        }
}

TEST(ConsoleRender, ColoursInForceMatchTheAttributes) {
    static screen_image screen, shown;
    fill_all_bytes(screen, [](int i) { return static_cast<unsigned char>(i % 256); });
    fill(shown, ' ', 0x07);
    std::string out;
    render_screen(out, screen, shown, 1, 1, style_of(80, 25, true, true));
    vt_emulator vt(80, 25);
    vt.feed(out);
    EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            std::string expected;
            render_attribute(expected, screen[r][c].attr, true);
            // Rebuilds the sequence from the parameters recorded for the cell, with the leading 0
            // that the emulator consumed as a reset. For 0x1E the list {1, 93, 44} becomes ESC
            // [0;1;93;44m. The expected text comes from render_attribute() itself, so this test
            // proves that the right attribute is in force at each cell, and the table below proves
            // the mapping.
            std::string actual = "\x1b[0";
            for (int n : vt.sgr[r][c]) actual += ";" + std::to_string(n);
            actual += "m";
            ASSERT_EQ(actual, expected);
        }
}

struct sgr_case {
    unsigned char attr;
    bool colour;
    const char* sgr;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to describe a parameter. The
// cast to int is needed because an unsigned char would be streamed as a character.
void PrintTo(const sgr_case& c, std::ostream* os) {
    *os << "attr " << int(c.attr) << (c.colour ? " colour" : " no colour");
}

class ConsoleRenderAttribute : public ::testing::TestWithParam<sgr_case> {};

TEST_P(ConsoleRenderAttribute, MapsToSgr) {
    std::string out;
    render_attribute(out, GetParam().attr, GetParam().colour);
    EXPECT_EQ(out, GetParam().sgr);
}

// CGA and SGR number the colours with the red and blue bits swapped, so CGA 1 is SGR 34 and CGA 4
// is SGR 31. A bright foreground adds bold and uses the 90s, as in 0x0E giving 1;93. Light grey or
// white on black gets no colour code, leaving the terminal's own default, but on another
// background it is spelled out: 0x07 gives only the reset, 0x47 gives 37;41.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleRenderAttribute,
    ::testing::Values(sgr_case{0x07, true, "\x1b[0m"},       // normal: the terminal's default
                      sgr_case{0x0F, true, "\x1b[0;1m"},     // bright white on black
                      sgr_case{0x70, true, "\x1b[0;30;47m"}, // inverse header
                      sgr_case{0x7F, true, "\x1b[0;1;97;47m"},
                      sgr_case{0x01, true, "\x1b[0;34m"},      // CGA 1 blue
                      sgr_case{0x02, true, "\x1b[0;32m"},      // CGA 2 green
                      sgr_case{0x03, true, "\x1b[0;36m"},      // CGA 3 cyan
                      sgr_case{0x04, true, "\x1b[0;31m"},      // CGA 4 red
                      sgr_case{0x05, true, "\x1b[0;35m"},      // CGA 5 magenta
                      sgr_case{0x06, true, "\x1b[0;33m"},      // CGA 6 brown
                      sgr_case{0x08, true, "\x1b[0;1;90m"},    // dark grey
                      sgr_case{0x0E, true, "\x1b[0;1;93m"},    // yellow
                      sgr_case{0x1E, true, "\x1b[0;1;93;44m"}, // yellow on blue
                      sgr_case{0x47, true, "\x1b[0;37;41m"},   // light grey on red
                      sgr_case{0x8F, true, "\x1b[0;1;5m"},     // blinking
                      sgr_case{0x00, true, "\x1b[0;30m"}, sgr_case{0x07, false, "\x1b[0m"},
                      sgr_case{0x0F, false, "\x1b[0;1m"}, sgr_case{0x70, false, "\x1b[0;7m"},
                      sgr_case{0x1E, false, "\x1b[0;1;7m"}, sgr_case{0x84, false, "\x1b[0;5m"},
                      sgr_case{0x04, false, "\x1b[0m"}));

struct clip_case {
    int columns, rows;
    // The cursor the caller asks for, which may lie outside the window. The expected pair is where
    // it must end up.
    int cursor_column, cursor_row;
    int expected_column, expected_row;
};

void PrintTo(const clip_case& c, std::ostream* os) {
    *os << c.columns << "x" << c.rows;
}

class ConsoleRenderClip : public ::testing::TestWithParam<clip_case> {};

TEST_P(ConsoleRenderClip, NeverAddressesACellOutsideTheWindow) {
    const clip_case& c = GetParam();
    static screen_image screen, shown;
    // Changing the attribute at every third cell makes the renderer put SGR sequences between the
    // glyphs, so clipping is tested with attribute changes within a row.
    fill_all_bytes(screen,
                   [](int i) { return static_cast<unsigned char>(i % 3 == 0 ? 0x70 : 0x0F); });
    // '#' differs from the believed blank, so each visible cell needs exactly one write and the
    // total can be checked as columns times rows.
    for (auto& r : screen)
        for (auto& cell : r) cell.ch = '#';
    fill(shown, ' ', 0x07);
    std::string out;
    render_screen(out, screen, shown, c.cursor_column, c.cursor_row,
                  style_of(c.columns, c.rows, true, true));
    vt_emulator vt(c.columns, c.rows);
    vt.feed(out);
    EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
    EXPECT_EQ(vt.writes, c.columns * c.rows); // every cell inside, none outside
    for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < c.columns; ++col) ASSERT_EQ(vt.glyphs[r][col], U'#');
    EXPECT_EQ(vt.column, c.expected_column);
    EXPECT_EQ(vt.row, c.expected_row);
    // The cells outside are still believed blank: a larger window draws them.
    EXPECT_EQ(shown[24][79].ch, c.columns >= 80 && c.rows >= 25 ? '#' : ' ');
}

// A cursor outside is moved to the nearest cell inside, each axis by itself: 80, 25 in a 40 x 10
// window becomes 40, 10, and 1, 24 in an 80 x 3 window becomes 1, 3. For 80, 25 in the full
// window, an explicit move is needed, because writing the last glyph leaves the emulator at column
// 81.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleRenderClip,
    ::testing::Values(clip_case{80, 25, 1, 24, 1, 24}, clip_case{80, 25, 80, 25, 80, 25},
                      clip_case{40, 10, 80, 25, 40, 10}, clip_case{40, 10, 20, 5, 20, 5},
                      clip_case{79, 24, 1, 24, 1, 24}, clip_case{79, 24, 80, 25, 79, 24},
                      clip_case{1, 1, 33, 16, 1, 1}, clip_case{80, 3, 1, 24, 1, 3}));

TEST(ConsoleRender, OnlyChangedCellsAreRedrawn) {
    static screen_image screen, shown;
    // Only the attribute differs from shown, yet all 2000 cells have to be sent. That first call
    // leaves shown equal to screen for the steps that follow.
    fill(screen, ' ', 0x0F);
    fill(shown, ' ', 0x07);
    std::string out;
    render_screen(out, screen, shown, 1, 1, style_of(80, 25, true, true));
    vt_emulator vt(80, 25);
    vt.feed(out);
    EXPECT_EQ(vt.writes, 80 * 25);

    out.clear();
    render_screen(out, screen, shown, 5, 6, style_of(80, 25, true, true));
    // A new emulator starts counting at 0, so writes covers this call alone. The cursor must still
    // move although no cell is drawn.
    vt_emulator again(80, 25);
    again.feed(out);
    EXPECT_TRUE(again.errors.empty()) << errors_of(again);
    EXPECT_EQ(again.writes, 0);
    EXPECT_EQ(again.column, 5);
    EXPECT_EQ(again.row, 6);

    // Two neighbouring cells and one eight rows below: the renderer has to draw a short run and
    // then jump. Exactly three writes show that nothing between them is sent.
    screen[8][52] = {'1', 0x0F};
    screen[8][53] = {'2', 0x0F};
    screen[16][52] = {'7', 0x0F};
    out.clear();
    render_screen(out, screen, shown, 54, 9, style_of(80, 25, true, true));
    vt_emulator counters(80, 25);
    counters.feed(out);
    EXPECT_TRUE(counters.errors.empty()) << errors_of(counters);
    EXPECT_EQ(counters.writes, 3);
    EXPECT_EQ(counters.glyphs[8][52], U'1');
    EXPECT_EQ(counters.glyphs[8][53], U'2');
    EXPECT_EQ(counters.glyphs[16][52], U'7');
}

TEST(ConsoleRender, AttributeChangeAloneIsRedrawn) {
    static screen_image screen, shown;
    fill(screen, ' ', 0x07);
    fill(shown, ' ', 0x07);
    screen[2][1] = {' ', 0x70}; // an inverse blank
    std::string out;
    render_screen(out, screen, shown, 1, 1, style_of(80, 25, true, true));
    vt_emulator vt(80, 25);
    vt.feed(out);
    // The glyph is a space before and after, so comparing characters alone would miss the change
    // and leave the inverse blank undrawn.
    EXPECT_EQ(vt.writes, 1);
    EXPECT_EQ(vt.sgr[2][1], (std::vector<int>{30, 47}));
}

// ---- The terminal decision ---------------------------------------------------------

struct setup_case {
    // Also serves as the test's name through the generator at the end of the table, so it must be
    // unique and hold only letters, digits and underscores.
    const char* what;
    bool stdout_tty, stdin_tty;
    const char* term;
    const char* no_color;
    const char* codeset;
    bool output, keyboard, utf8, colour;
    // Expected to be true when nothing is drawn on the terminal but standard input is one, as in
    // output_piped and term_unset.
    bool screen_at_waits;
};

void PrintTo(const setup_case& c, std::ostream* os) {
    *os << c.what;
}

class ConsoleTerminalSetup : public ::testing::TestWithParam<setup_case> {};

TEST_P(ConsoleTerminalSetup, Decides) {
    const setup_case& c = GetParam();
    const terminal_setup setup =
        decide_terminal(c.stdout_tty, c.stdin_tty, c.term, c.no_color, c.codeset);
    EXPECT_EQ(setup.output, c.output);
    EXPECT_EQ(setup.keyboard, c.keyboard);
    EXPECT_EQ(setup.style.utf8, c.utf8);
    EXPECT_EQ(setup.style.colour, c.colour);
    EXPECT_EQ(setup.screen_at_waits, c.screen_at_waits);
}

// Output needs a terminal on stdout and a TERM that is set, not empty and not "dumb". The keyboard
// needs that and a terminal on stdin, so output_piped has no keyboard. Colour is lost only to a
// non-empty NO_COLOR value, and UTF-8 depends on the codeset alone, in either spelling, with null
// meaning no. The style is decided even when output is false.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleTerminalSetup,
    ::testing::Values(
        setup_case{"tty", true, true, "xterm", nullptr, "UTF-8", true, true, true, true, false},
        // Headless, but the keys come from a terminal: the screen is printed
        // before each key wait.
        setup_case{"output_piped", false, true, "xterm", nullptr, "UTF-8", false, false, true, true,
                   true},
        setup_case{"both_piped", false, false, "xterm", nullptr, "UTF-8", false, false, true, true,
                   false},
        setup_case{"input_piped", true, false, "xterm", nullptr, "UTF-8", true, false, true, true,
                   false},
        setup_case{"term_unset", true, true, nullptr, nullptr, "UTF-8", false, false, true, true,
                   true},
        setup_case{"term_empty", true, true, "", nullptr, "UTF-8", false, false, true, true, true},
        setup_case{"dumb_input_piped", true, false, "dumb", nullptr, "UTF-8", false, false, true,
                   true, false},
        setup_case{"dumb_output_piped", false, true, "dumb", nullptr, "UTF-8", false, false, true,
                   true, true},
        setup_case{"term_dumb", true, true, "dumb", nullptr, "UTF-8", false, false, true, true,
                   true},
        setup_case{"no_color_empty", true, true, "xterm", "", "UTF-8", true, true, true, true,
                   false},
        setup_case{"no_color_set", true, true, "xterm", "1", "UTF-8", true, true, true, false,
                   false},
        setup_case{"ascii_locale", true, true, "xterm", nullptr, "ANSI_X3.4-1968", true, true,
                   false, true, false},
        setup_case{"latin1_locale", true, true, "xterm", nullptr, "ISO-8859-1", true, true, false,
                   true, false},
        setup_case{"utf8_lower", true, true, "screen", nullptr, "utf8", true, true, true, true,
                   false},
        setup_case{"no_codeset", true, true, "tmux-256color", nullptr, nullptr, true, true, false,
                   true, false}),
    [](const ::testing::TestParamInfo<setup_case>& info) { return info.param.what; });

// ---- The notice of a small window ----------------------------------------------------

struct notice_case {
    int columns, rows;
    std::string notice;
};

TEST(ConsoleWindowNotice, SaysTheSizeAndFitsTheWindow) {
    // The notice appears when either side is too small, even at 300 x 3, and is cut to columns
    // times rows characters. A 10 x 2 window has 20 cells, so the text stops after the space
    // behind the semicolon.
    const notice_case cases[] = {
        {80, 25, ""},
        {200, 60, ""},
        {40, 12, "Vorn needs 80 x 25; this window is 40 x 12"}, // wraps onto a second row
        {79, 25, "Vorn needs 80 x 25; this window is 79 x 25"},
        {80, 24, "Vorn needs 80 x 25; this window is 80 x 24"},
        {300, 3, "Vorn needs 80 x 25; this window is 300 x 3"},
        {42, 1, "Vorn needs 80 x 25; this window is 42 x 1"}, // 41 cells: all of it
        {40, 1, "Vorn needs 80 x 25; this window is 40 x "},  // cut to the 40 cells
        {10, 2, "Vorn needs 80 x 25; "},
        {1, 1, "V"},
        {0, 0, ""}, // no cell at all: nothing to write
    };
    for (const notice_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        EXPECT_EQ(window_notice(c.columns, c.rows), c.notice);
    }
}

// ---- One draw ----------------------------------------------------------------------

// The draws the host makes over one view while the window changes: each
// step's window, whether a redraw of everything was asked, and what its bytes
// must hold.
struct draw_step {
    const char* what;
    int columns, rows;
    bool redraw_all;
    bool cleared; // starts with the clear sequence
    bool notice;  // holds the small-window notice
    bool cells;   // writes the screen's one marked cell
    // Rows taken up by what is on the terminal: 25 for the screen even in a 30-row window,
    // otherwise the rows the notice wraps onto. At 20 x 3 the notice has 41 characters and needs
    // three rows.
    int rows_shown;
};

TEST(ConsoleTerminalDraw, ClearsWhenTheWindowOrWhatItShowsChanges) {
    // The steps share one view and build on each other, so their order matters. still_too_small
    // sends no notice only because the step before it put the same one up in a window of the same
    // size.
    const draw_step steps[] = {
        {"first_draw", 80, 25, false, false, false, true, 25},
        {"nothing_changed", 80, 25, false, false, false, false, 25},
        {"redraw_asked", 80, 25, true, true, false, true, 25},
        {"window_too_small", 40, 12, false, true, true, false, 2}, // 42 characters, 2 rows
        {"still_too_small", 40, 12, false, false, false, false, 2},
        {"smaller_still", 30, 12, false, true, true, false, 2},
        {"narrow_and_low", 20, 3, false, true, true, false, 3},
        {"redraw_of_the_notice", 20, 3, true, true, true, false, 3},
        {"large_again", 100, 30, false, true, false, true, 25},
        {"same_large", 100, 30, false, false, false, false, 25},
    };
    static screen_image screen;
    static terminal_view view;
    fill(screen, ' ', attr_light_grey_on_black);
    // The only 'X' in the output can come from this cell, since neither the notice nor the
    // sequences hold one. Finding it in the bytes therefore means that the cell was drawn.
    screen[4][9] = {'X', 0x1E};
    // Tells the view that an 80 x 25 terminal has just been cleared. That is why the first draw
    // sends the marked cell without clearing again.
    terminal_view_cleared(view, 80, 25);
    for (const draw_step& step : steps) {
        SCOPED_TRACE(step.what);
        std::string out;
        render_draw(out, view, screen, 3, 7, style_of(step.columns, step.rows, true, true),
                    step.redraw_all, false);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The clear has to come first, or it would wipe what the same draw had written.
        EXPECT_EQ(out.rfind(terminal_clear_sequence, 0) == 0, step.cleared);
        // These 18 characters fit on the first row even in the narrowest step, 20 columns wide, so
        // wrapping does not split the text searched for.
        EXPECT_EQ(out.find("Vorn needs 80 x 25") != std::string::npos, step.notice);
        EXPECT_EQ(out.find('X') != std::string::npos, step.cells);
        EXPECT_EQ(view.rows_shown, step.rows_shown);
        if (!step.notice) {
            vt_emulator vt(step.columns, step.rows);
            vt.feed(out);
            EXPECT_TRUE(vt.errors.empty()) << errors_of(vt);
        }
    }
}

TEST(ConsoleTerminalDraw, AnUnchangedScreenSendsOnlyTheCursorAndTheBell) {
    static screen_image screen;
    static terminal_view view;
    fill(screen, ' ', attr_light_grey_on_black);
    terminal_view_cleared(view, 80, 25);
    std::string out;
    render_draw(out, view, screen, 12, 5, style_of(80, 25, true, true), false, true);
    // The call takes column 12, row 5, while the sequence names the row first. The cursor is
    // hidden during the move and shown again, and the bell comes last.
    EXPECT_EQ(out, "\x1b[?25l\x1b[5;12H\x1b[?25h\a");
    out.clear();
    // This draw only puts the notice up, and its bytes are dropped. The next one finds it in place
    // and sends the bell alone, without moving the cursor.
    render_draw(out, view, screen, 1, 1, style_of(40, 12, true, true), false, false);
    out.clear();
    render_draw(out, view, screen, 1, 1, style_of(40, 12, true, true), false, true);
    EXPECT_EQ(out, "\a"); // the notice is up already
}

TEST(ConsoleTerminalClose, PutsTheCursorBelowTheRowsDrawn) {
    // The cursor goes to column 1 of the last row drawn, and the line feed then takes it below.
    // Terminal rows count from 1, so 0 rows still addresses row 1.
    const std::pair<int, std::string> cases[] = {
        {25, "\x1b[0m\x1b[?25h\x1b[25;1H\n"},
        {2, "\x1b[0m\x1b[?25h\x1b[2;1H\n"},
        {0, "\x1b[0m\x1b[?25h\x1b[1;1H\n"}, // nothing drawn yet
        {130, "\x1b[0m\x1b[?25h\x1b[130;1H\n"},
    };
    for (const auto& [rows_shown, expected] : cases) {
        SCOPED_TRACE(rows_shown);
        char sequence[terminal_close_sequence_size];
        // The length is returned, so the string is built from n characters and does not depend on
        // a terminator in the array. The row of 130 checks that three digits fit.
        const std::size_t n = render_close_sequence(sequence, rows_shown);
        EXPECT_EQ(std::string(sequence, n), expected);
    }
}

// ---- The codeset of a locale's name ----------------------------------------------------

TEST(ConsoleLocaleName, SaysUtf8OnlyWhenTheNameDoes) {
    // Letter case, a missing hyphen and a modifier such as "@euro" make no difference. Other names
    // give the ASCII codeset, even one that names ISO-8859-1, and decide_terminal() answers that
    // codeset with no UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "UTF-8"},
        {"de_DE.utf8", "UTF-8"},
        {"EN_us.Utf-8@euro", "UTF-8"},
        {"C", "ANSI_X3.4-1968"},
        {"fr_FR.ISO-8859-1", "ANSI_X3.4-1968"},
        {"ja_JP.utf_8", "ANSI_X3.4-1968"}, // not a spelling locales use
    };
    for (const auto& [name, codeset] : cases) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(codeset_of_locale_name(name), codeset);
    }
}

// ---- Code page 437 -------------------------------------------------------------------

struct glyph_case {
    unsigned char byte;
    char32_t unicode;
    char ascii;
};

void PrintTo(const glyph_case& c, std::ostream* os) {
    *os << "byte " << int(c.byte);
}

class ConsoleCp437 : public ::testing::TestWithParam<glyph_case> {};

TEST_P(ConsoleCp437, MapsTheByte) {
    EXPECT_EQ(cp437_to_unicode(GetParam().byte), GetParam().unicode);
    EXPECT_EQ(cp437_to_ascii(GetParam().byte), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleCp437,
                         ::testing::Values(glyph_case{0, U' ', ' '}, glyph_case{1, U'☺', 'o'},
                                           glyph_case{7, U'•', '*'}, glyph_case{26, U'→', '>'},
                                           glyph_case{27, U'←', '<'}, glyph_case{31, U'▼', 'v'},
                                           glyph_case{32, U' ', ' '}, glyph_case{'A', U'A', 'A'},
                                           glyph_case{'~', U'~', '~'}, glyph_case{127, U'⌂', '^'},
                                           glyph_case{130, U'é', 'e'}, glyph_case{176, U'░', '#'},
                                           glyph_case{179, U'│', '|'}, glyph_case{186, U'║', '|'},
                                           glyph_case{187, U'╗', '+'}, glyph_case{188, U'╝', '+'},
                                           glyph_case{196, U'─', '-'}, glyph_case{197, U'┼', '+'},
                                           glyph_case{200, U'╚', '+'}, glyph_case{201, U'╔', '+'},
                                           glyph_case{205, U'═', '-'}, glyph_case{218, U'┌', '+'},
                                           glyph_case{219, U'█', '#'}, glyph_case{225, U'ß', 'B'},
                                           glyph_case{254, U'■', '#'},
                                           glyph_case{255, U'\u00A0', ' '}));

TEST(ConsoleCp437Table, StandInsArePrintableAscii) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = cp437_to_ascii(static_cast<unsigned char>(byte));
        // Where char is signed, a value above 127 is negative and fails this lower bound.
        ASSERT_GE(c, 32) << byte;
        ASSERT_LE(c, 126) << byte;
    }
}

TEST(ConsoleCp437Table, GlyphsAreNeverControlCharacters) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t cp = cp437_to_unicode(static_cast<unsigned char>(byte));
        // The same range that write_glyph() rejects: C0, DEL and C1. It ends before U+00A0, which
        // byte 255 maps to.
        ASSERT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << byte;
    }
}

TEST(ConsoleCp437Table, UnicodeBackToTheByte) {
    // The round trip is asked only of bytes 32 to 255 without 127. Byte 0 could not pass, since it
    // shares the space with byte 32. Byte 255 can, because its no-break space is a different code
    // point.
    for (int byte = 32; byte < 256; ++byte) {
        if (byte == 127) continue;
        ASSERT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(byte))), byte);
    }
    // A character outside the code page gives -1, which no byte value can be confused with.
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

struct utf8_case {
    char32_t code_point;
    const char* bytes;
};

void PrintTo(const utf8_case& c, std::ostream* os) {
    *os << "U+" << std::hex << static_cast<unsigned>(c.code_point);
}

class ConsoleUtf8 : public ::testing::TestWithParam<utf8_case> {};

TEST_P(ConsoleUtf8, Encodes) {
    // The leading "x" proves that the bytes are appended and existing text is kept.
    std::string out = "x";
    utf8_append(out, GetParam().code_point);
    EXPECT_EQ(out, std::string("x") + GetParam().bytes);
}

// 0x7FF and 0xFFFF are the last code points that fit in two and three bytes, so a wrong limit
// shows up there. 0x2554 splits into 0x2, 0x15 and 0x14, which become E2, 95 and 94.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleUtf8,
                         ::testing::Values(utf8_case{U'A', "A"}, utf8_case{0xA0, "\xC2\xA0"},
                                           utf8_case{0x7FF, "\xDF\xBF"},
                                           utf8_case{0x2554, "\xE2\x95\x94"},
                                           utf8_case{0xFFFF, "\xEF\xBF\xBF"},
                                           utf8_case{0x1F600, "\xF0\x9F\x98\x80"}));

} // namespace
