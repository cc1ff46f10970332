// The cells of the 80 x 25 screen and their attribute bits: what the memory
// console (console.h) holds and the terminal driver (terminal.h) draws.
#pragma once

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// Attribute bits: 0-3 foreground (bit 3 brightness), 4-6 background, 7 blink.
inline constexpr unsigned char attr_bright = 0x08;
inline constexpr unsigned char attr_blink = 0x80;
inline constexpr unsigned char attr_light_grey_on_black = 0x07;

struct screen_cell {
    unsigned char ch;   // code page 437 character
    unsigned char attr; // attribute byte
};

using screen_image = screen_cell[screen_rows][screen_columns];
