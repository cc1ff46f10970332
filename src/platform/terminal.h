// The terminal driver (terminal.cpp): the seam between the memory console
// (console.cpp) and the terminal it is shown on, over the host's terminal
// (host/host.h) and the rendering (terminal_render.h). Internal to
// src/platform; the rest of the program sees only console.h.
#pragma once

#include "platform/screen_cell.h"
#include "platform/terminal_render.h"

#include <string_view>

// decide_terminal on the host's facts (host_probe_terminal).
terminal_setup terminal_probe();
// Starts drawing: the host takes the terminal (and the keyboard, when
// setup.keyboard), which is cleared and homed.
void terminal_open(const terminal_setup& setup);
// Draws the screen as a diff against what the terminal shows (all of it after
// a resize or a continue), then the bell if asked; one write. A window smaller
// than 80 x 25 shows window_notice instead (render_draw).
void terminal_draw(const screen_image& screen, int cursor_column, int cursor_row, bool bell);
// A resize or a continue asks for a redraw although the screen did not change.
bool terminal_redraw_due();
// The last draw showed the window notice, not the screen.
bool terminal_shows_notice();
// Gives the terminal back: its modes and attributes, the keys typed and not
// read dropped, the cursor at the start of the line below what was drawn
// (scrolling when the window has no line left), so that the shell's prompt
// does not land on the final screen; only the first call acts.
void terminal_close();
// Writes all the bytes to the descriptor (standard output or error) through
// the host's calls, over partial writes: 0, or the errno of the write that
// failed.
int terminal_write_all(int fd, std::string_view bytes);
