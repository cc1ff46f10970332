// The console's state (console_state.cpp), which console.cpp (the screen,
// the host side, the test seams) and keyboard.cpp (the keys and the keyboard
// line) share. Internal to the console: the rest of src/platform reaches it
// through console.h and keyboard.h, as the program does.
#pragma once

#include "platform/terminal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int check_interval = 2048; // operations between clock checks

// Where the screen goes: nowhere (a test's memory console), the 25 lines
// written at the end (headless), a terminal drawn as the run goes, or nowhere
// with the reported lines on standard error (silent: a check of many files, a
// diff, the filter).
enum class output_kind : unsigned char { memory, headless, terminal, silent };
enum class keyboard_kind : unsigned char { memory, stream, tty };

struct console_state {
    screen_image cells;
    int column = 1;
    int row = 1;
    unsigned char attr = attr_light_grey_on_black;
    unsigned char normal = attr_light_grey_on_black;
    int bells = 0;

    output_kind output = output_kind::memory;
    render_style style;
    bool started = false;  // console_start has acted (or a memory console was set up)
    bool finished = false; // console_finish has acted
    bool dirty = false;    // the screen changed since the last draw
    bool bell_due = false;
    bool taking_break = false;
    int ops_left = check_interval;
    std::int64_t last_draw = 0;

    bool screen_at_waits = false; // headless, keys from a terminal: print the screen at waits
    std::string printed;          // the screen as it was printed last for a wait

    keyboard_kind keyboard = keyboard_kind::memory;
    int key_fd = 0;
    std::string key_bytes; // memory: the keys; otherwise the bytes read and not yet used
    std::size_t key_next = 0;
    bool keys_ended = false;
    // A stream's keys come one line at a time (host_read_key_line): the
    // bytes read are all of one line, or its first part while line_open.
    bool line_open = false;
    // A key wait ended inside the stream's current line (read_key took one
    // key of it): the line's end, when a later wait meets it, closed that
    // earlier answer and is no Enter of its own.
    bool line_answered = false;
    bool wait_took_line = false; // the key wait going on has read a new line
    int pushed_back = -1;        // a byte read ahead and given back
    bool skip_lf = false;        // the last byte was a CR: an LF right after is part of that Enter
    int pending_code = -1;       // key code that read_key gives after a 0
    std::string line;            // the keyboard line being handed out
    std::size_t line_next = 0;

    std::string reported;  // memory: the lines report_line and report_after_run were given
    std::string after_run; // the lines of report_after_run, for the end of the run

    console_state() { blank(attr_light_grey_on_black); }
    void blank(unsigned char attribute) {
        for (auto& r : cells)
            for (auto& cell : r) cell = {' ', attribute};
    }
};

// One console for the whole program (console.cpp). A plain object rather
// than a function's static, so that reaching it costs no guard check: every
// count on the progress screen goes through here.
extern console_state the_console;

inline console_state& con() {
    return the_console;
}

// A keyboard of that kind, with the given keys to type for a memory keyboard,
// and nothing read yet.
void reset_keyboard(keyboard_kind kind, std::string_view keys);

// ---- Shared by the screen and the keyboard (console.cpp) ----------------------

// Draws the screen on a terminal now (nothing otherwise).
void draw_now();
// "^C" and a new line on the screen, then the run ends with 255 (not while
// breaks are held, nor while a break is being taken already).
void take_break();
// One byte on the screen without the break check or the clock: 13, 10, 8 and
// 7 act, all else is stored at the cursor.
void raw_put(unsigned char byte);
