// Code page 437, the PC's character set that the memory screen holds: the
// Unicode character each byte shows, the way back, and ASCII stand-ins.
// Internal to src/platform (the console's text forms and the terminal's
// glyphs); the rest of the program sees the screen through console.h.
#pragma once

#include <string>

// The Unicode character that code page 437 shows for a byte; 0 shows as a
// blank, 1-31 and 127 as their symbols.
char32_t cp437_to_unicode(unsigned char byte);
// The code page 437 byte (128 to 255, or 32 to 126) that shows the code point;
// -1 when there is none.
int unicode_to_cp437(char32_t code_point);
// The ASCII stand-in for a byte on a terminal that cannot show UTF-8.
char cp437_to_ascii(unsigned char byte);
