// Writes a synthetic PRG source for the benchmark.
//
//   vorn_gen_prg program MIB FILE   a program of about MIB mebibytes
//   vorn_gen_prg line MIB FILE      one line of exactly MIB mebibytes
//
// The same arguments write the same bytes on every machine.
#include "prg_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s program|line MIB FILE\n", argv[0]);
        return 2;
    }
    const std::string_view kind = argv[1];
    const std::size_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    if ((kind != "program" && kind != "line") || size == 0) {
        std::fprintf(stderr, "%s: the kind is program or line, the size a whole number\n", argv[0]);
        return 2;
    }
    const std::string text =
        kind == "program" ? make_prg_source(size) : make_single_line_source(size);
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
