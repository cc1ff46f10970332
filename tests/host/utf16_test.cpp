// Names between UTF-16 and the bytes the program works on: every UTF-16
// string comes back whole, lone surrogates included, and bytes that are no
// UTF-8 find no other name.
#include "host/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct utf16_case {
    const char* what;
    std::u16string wide;
    std::string narrow;
};

const utf16_case cases[] = {
    {"ASCII", u"TEST.PRG", "TEST.PRG"},
    {"two bytes", u"\u00e9t\u00e9.prg", "\xc3\xa9t\xc3\xa9.prg"},
    {"three bytes", u"\u20ac", "\xe2\x82\xac"},
    {"a pair of surrogates", u"\U0001F600.prg", "\xf0\x9f\x98\x80.prg"},
    {"a lone high surrogate", std::u16string(1, char16_t{0xD83D}) + u"x", "\xed\xa0\xbdx"},
    {"a lone low surrogate at the end", u"x" + std::u16string(1, char16_t{0xDE00}),
     "x\xed\xb8\x80"},
    {"empty", u"", ""},
};

TEST(Utf16, NamesGoBothWays) {
    for (const utf16_case& c : cases) {
        EXPECT_EQ(c.narrow, utf8_from_utf16(c.wide)) << c.what;
        EXPECT_EQ(c.wide, utf16_from_utf8(c.narrow)) << c.what;
    }
}

TEST(Utf16, BytesThatAreNoUtf8BecomeReplacements) {
    const struct {
        const char* what;
        std::string narrow;
        std::u16string wide;
    } broken[] = {
        {"a character cut short at the end", "AB\xc3", u"AB\uFFFD"},
        {"a lead byte without its follower", "\xe2\x82x", u"\uFFFD\uFFFDx"},
        {"a stray follower", "\x80z", u"\uFFFDz"},
        {"an overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : broken) EXPECT_EQ(c.wide, utf16_from_utf8(c.narrow)) << c.what;
}

} // namespace
