// The keyboard (keyboard.cpp): the keys of a memory keyboard, of a stream or
// of a terminal, read_key and the keyboard line of read_input_char.
#pragma once

#include <string_view>

// One key without echo. A key without a character code (an arrow, a function
// key) gives 0, and its key code on the next call.
int read_key();
// The next character of the keyboard line; a new line is read (echoed, with
// Backspace, at most 126 characters, ended by Enter) when none is left.
int read_input_char();
