// Copies and fills of a few dozen bytes as one store of a fixed size.
//
// The line pipeline moves most lines in runs of under 64 bytes: a line into
// line_buf, the line and its indentation into file.out's buffer. A call of
// memcpy or memset for such a run costs more than its bytes, since it has to
// branch on the length first; a store of a size known when compiling does not.
// So a run of at most short_piece bytes goes in as one piece of short_piece
// bytes, whatever its length, and what lands past its end is left there for
// the next write to cover (or for nobody to read).
//
// Both sides of such a store must hold short_piece bytes from where it starts,
// however short the run: short_slack is the room a buffer keeps behind its
// last byte for that (the text files' buffers do), and a buffer whose stores
// start near its front (line_buf from position 1) may count its own bytes.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr std::size_t short_piece = 64;
inline constexpr std::size_t short_slack = short_piece;

// The n bytes at from to to, as one piece when n is at most short_piece.
inline void copy_short(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n <= short_piece) {
        std::memcpy(to, from, short_piece);
    } else {
        std::memcpy(to, from, n);
    }
}

// n bytes of the value at to, as one piece when n is at most short_piece.
inline void fill_short(unsigned char* to, unsigned char byte, std::size_t n) {
    if (n <= short_piece) {
        std::memset(to, byte, short_piece);
    } else {
        std::memset(to, byte, n);
    }
}
