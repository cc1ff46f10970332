// The word-at-a-time scans find the same byte as looking at one byte after
// another would, wherever in a word it stands and whatever stands around it.
#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The plain byte-by-byte answers the scans must give.
template <unsigned From, unsigned char... Stops>
std::size_t reference_stop(const std::vector<unsigned char>& bytes) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const unsigned char c = bytes[k];
        if (c == 10 || c == 26 || unsigned{c} >= From || ((c == Stops) || ...)) return k;
    }
    return bytes.size();
}

std::size_t reference_leading(const std::vector<unsigned char>& bytes, unsigned char b) {
    std::size_t k = 0;
    while (k < bytes.size() && bytes[k] == b) ++k;
    return k;
}

// The scans as the reader and the formatter use them.
struct scans {
    std::size_t reader, formatter_marker, formatter_tilde, formatter_plain, blanks;
    std::size_t plain_line; // the reader's scan of a plain line...
    bool semicolon;         // ...and whether a ';' stands in front of its stop
    bool cr_or_26_in_9;     // the formatter's CR search over 9 and 40 bytes,
    bool cr_or_26_in_40;    // on runs that long
};

bool reference_either(const std::vector<unsigned char>& bytes, std::size_t n) {
    for (std::size_t k = 0; k < n && k < bytes.size(); ++k)
        if (bytes[k] == 13 || bytes[k] == 26) return true;
    return false;
}

scans scan(const std::vector<unsigned char>& bytes) {
    const unsigned char* p = bytes.data();
    const std::size_t n = bytes.size();
    bool semicolon = false;
    const std::size_t plain_line = find_line_stop_noting<'~', ';'>(p, n, semicolon);
    return {find_line_stop<'~'>(p, n),
            find_line_stop<'~', ';', 13>(p, n),
            find_line_stop<'~', ';'>(p, n),
            find_line_stop<256, ';'>(p, n),
            count_leading(p, n, ' '),
            plain_line,
            semicolon,
            n >= 9 && holds_either<9>(p, 13, 26),
            n >= 40 && holds_either<40>(p, 13, 26)};
}

scans reference(const std::vector<unsigned char>& bytes) {
    const std::size_t plain_line = reference_stop<'~'>(bytes);
    bool semicolon = false;
    for (std::size_t k = 0; k < plain_line; ++k) semicolon = semicolon || bytes[k] == ';';
    return {reference_stop<'~'>(bytes),
            reference_stop<'~', ';', 13>(bytes),
            reference_stop<'~', ';'>(bytes),
            reference_stop<256, ';'>(bytes),
            reference_leading(bytes, ' '),
            plain_line,
            semicolon,
            bytes.size() >= 9 && reference_either(bytes, 9),
            bytes.size() >= 40 && reference_either(bytes, 40)};
}

void expect_same(const std::vector<unsigned char>& bytes) {
    const scans got = scan(bytes);
    const scans want = reference(bytes);
    EXPECT_EQ(got.reader, want.reader);
    EXPECT_EQ(got.formatter_marker, want.formatter_marker);
    EXPECT_EQ(got.formatter_tilde, want.formatter_tilde);
    EXPECT_EQ(got.formatter_plain, want.formatter_plain);
    EXPECT_EQ(got.blanks, want.blanks);
    EXPECT_EQ(got.plain_line, want.plain_line);
    EXPECT_EQ(got.semicolon, want.semicolon);
    EXPECT_EQ(got.cr_or_26_in_9, want.cr_or_26_in_9);
    EXPECT_EQ(got.cr_or_26_in_40, want.cr_or_26_in_40);
}

// One byte of interest at every position of a run, in front of every
// neighbour that a borrow or carry of the word tests could be mistaken on:
// the bytes one above a stop (a borrow from a zero byte turns them into zero
// bytes), the bytes next to the bounds, and 255 (whose carry goes upward).
TEST(ByteScan, EveryPositionAndNeighbour) {
    const unsigned char interesting[] = {10, 26, 13, ';', '~', 127, 128, 200, 255, ' ', 0};
    const unsigned char neighbours[] = {11, 27, 14, '<', 125, 126, 127, 128, 255, 1, 0, 'a', ' '};
    for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 40u, 41u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (unsigned char byte : interesting) {
                for (unsigned char next : neighbours) {
                    std::vector<unsigned char> bytes(length, 'x');
                    bytes[at] = byte;
                    if (at + 1 < length) bytes[at + 1] = next;
                    SCOPED_TRACE(::testing::Message()
                                 << "length " << length << " at " << at << " byte " << int(byte)
                                 << " next " << int(next));
                    expect_same(bytes);
                    // The same with blanks in front, for the count of them.
                    std::fill(bytes.begin(), bytes.begin() + static_cast<long>(at), ' ');
                    expect_same(bytes);
                }
            }
        }
    }
}

// Runs of random bytes, most of them ordinary text, with a few of the bytes
// the scans stop at.
TEST(ByteScan, RandomRuns) {
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> bytes(next() % 70);
        const unsigned rare = 1 + next() % 40;
        for (auto& b : bytes)
            b = next() % rare == 0 ? static_cast<unsigned char>(next() % 256)
                                   : static_cast<unsigned char>(' ' + next() % 95);
        expect_same(bytes);
    }
}

TEST(ByteScan, EmptyRun) {
    expect_same({});
    EXPECT_EQ(find_line_stop<'~'>(nullptr, 0), 0u);
    EXPECT_EQ(count_leading(nullptr, 0, ' '), 0u);
}

} // namespace
