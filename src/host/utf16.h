// Text between UTF-8 and UTF-16: names between the bytes the program works
// on and the UTF-16 of Windows, and the UTF-8 of the screen's characters. On Windows the bytes of a
// name are its UTF-8 form: the command line's arguments come in as UTF-16 and are turned into UTF-8
// once, and the host turns a name back into UTF-16 for each call that takes one.
//
// Windows names need not be valid UTF-16 (a surrogate may stand alone), so a
// lone surrogate takes the three-byte form UTF-8 would give its number, and
// comes back from it: every name Windows can give is found again.
#pragma once

#include <string>
#include <string_view>

std::string utf8_from_utf16(std::u16string_view text);
// Appends the UTF-8 form of the code point (also of a lone surrogate).
void utf8_append(std::string& out, char32_t code_point);
// Bytes that are no UTF-8 (a name cut in the middle of a character, say)
// become U+FFFD each, so such a name finds no file rather than another one.
std::u16string utf16_from_utf8(std::string_view text);
