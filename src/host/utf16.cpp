// UTF-8 to UTF-16 and back, lone surrogates kept (see utf16.h).
#include "host/utf16.h"

namespace {

// Converts in both directions by way of single code points. Going to UTF-16, each step decodes one
// sequence and emits one or two units, or a replacement for a byte that starts no valid sequence.
// Going to UTF-8, surrogate pairs are joined first and a unit without a partner is encoded by its
// own number.
constexpr char16_t replacement = 0xFFFD;

bool high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point of the sequence that starts at text[at] and its length in
// bytes; 0 bytes when no valid sequence starts there. Overlong forms and
// numbers past U+10FFFF are refused; surrogates are not (the form lone ones
// are kept in).
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 0;
    std::size_t more = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // The remainder counts the lead byte too, so it must exceed the number of continuation bytes.
    if (text.size() - at <= more) return 0;
    for (std::size_t k = 1; k <= more; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    // E0 80 80 yields 0, below 0x800, and F4 90 80 80 yields 0x110000; both are refused with
    // length still 0.
    if (code_point < smallest || code_point > 0x10FFFF) return 0;
    length = more + 1;
    return code_point;
}

} // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (high_surrogate(unit) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        utf8_append(out, unit);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: four bytes make at most two units, and a bad byte makes one.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t code_point = decode_utf8(text, at, length);
        if (length == 0) {
            out += replacement;
            // Stepping a single byte lets a valid character right after a broken sequence still be
            // decoded.
            ++at;
            continue;
        }
        at += length;
        if (code_point >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code_point);
        }
    }
    return out;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Lone surrogates land here: D800 becomes ED A0 80.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
