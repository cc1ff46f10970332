// Synthetic PRG sources for the benchmarks.
//
// The same arguments give the same bytes on every machine: the generator draws
// from its own fixed-seed generator (splitmix64) and reduces by plain modulo,
// never through the standard library's distributions, whose results differ
// between implementations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A program of about `size` bytes (a little more: the last open structures are
// closed after the size is reached). Mostly plain statements, nested
// DO WHILE / IF / DO CASE up to depth 8 with ELSE, CASE and OTHERWISE,
// asterisk comments short and long, continuation lines, TEXT blocks, about one
// character in a thousand with its eighth bit set, CR LF line ends.
std::string make_prg_source(std::size_t size);

// The same kind of program from a seed of its own: each seed gives another
// program, the same one on every machine. Without `eighth_bits` every byte
// stays below 128, as in a source no transfer has damaged.
std::string make_prg_source(std::size_t size, std::uint64_t seed, bool eighth_bits);

// One statement line of `size` bytes including its CR LF, with the same share
// of eighth bits: the case of a generated program held on a single line.
std::string make_single_line_source(std::size_t size);
