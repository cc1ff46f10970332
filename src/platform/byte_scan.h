// Scanning runs of bytes eight at a time, for the line pipeline.
//
// The pipeline looks at every byte of the source, but only a handful of byte
// values make it do anything other than copy the byte: the line end and the
// end-of-input character, a byte with the eighth bit, a '~', a ';', a CR. The
// reader and the formatter let these scans find the next such byte and move
// the bytes in front of it in one piece; the byte found then takes the
// ordinary one-byte path, so the rules stay written once, byte by byte. A scan
// may stop at a byte that needs nothing more (a DEL, 127, say): its one-byte
// path just copies it.
//
// The word tests work on 64-bit words read from memory, the first byte in
// memory being the lowest in the word on a little-endian host. Each sets bit 7
// of a byte of the result for every byte of the word it looks for, and may set
// it for bytes above such a byte (a borrow or carry travels upward only), but
// never below the first one: so the lowest bit set marks the first byte found.
// On a host of another byte order the eight bytes of a word that holds a hit
// are looked at one by one instead.
#pragma once

#include "platform/prg_bytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_scan_detail {

inline constexpr std::uint64_t low_bits = 0x0101010101010101ull;
inline constexpr std::uint64_t high_bits = 0x8080808080808080ull;
inline constexpr std::uint64_t repeat(unsigned char byte) {
    return low_bits * byte;
}

// The zero bytes of v: 0 - 1 borrows to 0xFF, whose bit 7 ~v keeps; a byte from
// 1 to 127 gets no bit 7 from subtracting 1 unless a borrow from a zero byte
// below reaches it; a byte of 128 or more has its bit 7 cleared by ~v.
constexpr std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - low_bits) & ~v & high_bits;
}

// The bytes equal to b: XOR turns exactly those into zero bytes.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char b) {
    return zero_bytes(w ^ repeat(b));
}

// The LFs (10) and 26s of w, in one test: the two differ only in bit 4, and no
// other byte becomes 26 when bit 4 is set.
static_assert((line_feed ^ end_of_input) == 0x10);
constexpr std::uint64_t line_ends(std::uint64_t w) {
    return zero_bytes((w | repeat(line_feed ^ end_of_input)) ^ repeat(end_of_input));
}

// The bytes of w at or above `from` (1 to 128): a byte below 128 reaches bit 7
// when 128 - from is added exactly when it is at least `from`, without a carry
// out of the byte; a byte of 128 or more has bit 7 already (its carry, if any,
// goes to the byte above).
constexpr std::uint64_t bytes_from(std::uint64_t w, unsigned from) {
    return (w | (w + repeat(static_cast<unsigned char>(128 - from)))) & high_bits;
}

// The bytes of w that are not b: after the XOR those are the non-zero bytes,
// and adding 127 to the low seven bits of a byte reaches bit 7 exactly when
// they are not all zero, with no carry out of the byte.
constexpr std::uint64_t bytes_other_than(std::uint64_t w, unsigned char b) {
    const std::uint64_t v = w ^ repeat(b);
    return (v | ((v & ~high_bits) + ~high_bits)) & high_bits;
}

inline std::uint64_t load_word(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The index of the first hit in a word whose test gave `hits` (not zero), or
// of the first byte of the word that `is_hit` accepts.
template <typename ByteTest>
std::size_t first_hit(const unsigned char* word, std::uint64_t hits, ByteTest is_hit) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    } else {
        std::size_t k = 0;
        while (!is_hit(word[k])) ++k;
        return k;
    }
}

} // namespace byte_scan_detail

// StopsFrom for a scan that stops at no byte for its value alone.
inline constexpr unsigned no_stop_from = 256;

// The index of the first of the n bytes at p that is an LF or a 26, one of
// the StopBytes, or (when StopsFrom is 128 or less) at least StopsFrom; n when
// there is none.
template <unsigned StopsFrom, unsigned char... StopBytes>
inline std::size_t find_line_stop(const unsigned char* p, std::size_t n) {
    using namespace byte_scan_detail;
    static_assert(StopsFrom >= 1 && StopsFrom <= no_stop_from);
    auto is_stop = [](unsigned char c) {
        if constexpr (StopsFrom <= 128)
            if (c >= StopsFrom) return true;
        return c == line_feed || c == end_of_input || ((c == StopBytes) || ...);
    };
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const std::uint64_t w = load_word(p + k);
        std::uint64_t hits = line_ends(w);
        if constexpr (StopsFrom <= 128) hits |= bytes_from(w, StopsFrom);
        ((hits |= bytes_equal(w, StopBytes)), ...);
        if (hits != 0) return k + first_hit(p + k, hits, is_stop);
    }
    while (k < n && !is_stop(p[k])) ++k;
    return k;
}

// The number of bytes at the start of the n bytes at p that are b. The first
// two words are tested together: most runs end in them, and which of the two
// holds the end then decides no branch.
inline std::size_t count_leading(const unsigned char* p, std::size_t n, unsigned char b) {
    using namespace byte_scan_detail;
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 16) {
            const std::uint64_t first = bytes_other_than(load_word(p), b);
            const std::uint64_t second = bytes_other_than(load_word(p + 8), b);
            if ((first | second) != 0) {
                const std::size_t in_first = static_cast<std::size_t>(std::countr_zero(first)) / 8;
                const std::size_t in_second =
                    8 + static_cast<std::size_t>(std::countr_zero(second)) / 8;
                return first != 0 ? in_first : in_second;
            }
            k = 16;
        }
    }
    for (; k + 8 <= n; k += 8) {
        const std::uint64_t others = bytes_other_than(load_word(p + k), b);
        if (others != 0)
            return k + first_hit(p + k, others, [b](unsigned char c) { return c != b; });
    }
    while (k < n && p[k] == b) ++k;
    return k;
}

// find_line_stop, which also tells whether a NotedByte stands in front of
// the stop (or anywhere, when there is none). A word's test for NotedByte may
// give bits above a NotedByte but none without one below them, so the bits
// in front of the stop are there exactly when a NotedByte is.
template <unsigned StopsFrom, unsigned char NotedByte>
inline std::size_t find_line_stop_noting(const unsigned char* p, std::size_t n, bool& noted) {
    using namespace byte_scan_detail;
    static_assert(StopsFrom >= 1 && StopsFrom <= no_stop_from);
    auto is_stop = [](unsigned char c) {
        if constexpr (StopsFrom <= 128)
            if (c >= StopsFrom) return true;
        return c == line_feed || c == end_of_input;
    };
    std::uint64_t seen = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const std::uint64_t w = load_word(p + k);
        std::uint64_t hits = line_ends(w);
        if constexpr (StopsFrom <= 128) hits |= bytes_from(w, StopsFrom);
        const std::uint64_t notes = bytes_equal(w, NotedByte);
        if (hits != 0) {
            const std::size_t first = first_hit(p + k, hits, is_stop);
            if constexpr (std::endian::native == std::endian::little) {
                seen |= notes & ((std::uint64_t{1} << (8 * first)) - 1);
            } else {
                for (std::size_t j = 0; j < first; ++j) seen |= p[k + j] == NotedByte;
            }
            noted = seen != 0;
            return k + first;
        }
        seen |= notes;
    }
    for (; k < n && !is_stop(p[k]); ++k) seen |= p[k] == NotedByte;
    noted = seen != 0;
    return k;
}

// Whether one of the N bytes at p is a or b. N is fixed, so the words are
// tested one after the other with a single branch at the end.
template <std::size_t N>
inline bool holds_either(const unsigned char* p, unsigned char a, unsigned char b) {
    using namespace byte_scan_detail;
    std::uint64_t hits = 0;
    std::size_t k = 0;
    for (; k + 8 <= N; k += 8) {
        const std::uint64_t w = load_word(p + k);
        hits |= bytes_equal(w, a) | bytes_equal(w, b);
    }
    for (; k < N; ++k) hits |= static_cast<std::uint64_t>(p[k] == a || p[k] == b);
    return hits != 0;
}
