// Writes synthetic PRG sources for the benchmark.
//
//   vorn_gen_prg program MIB FILE   a program of about MIB mebibytes
//   vorn_gen_prg line MIB FILE      one line of exactly MIB mebibytes
//   vorn_gen_prg tree FILES DIR     a tree of FILES programs in nested folders
//   vorn_gen_prg folder FILES DIR   FILES small programs in the one folder DIR
//
// The same arguments write the same bytes on every machine.
#include "prg_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

// ---- The tree -----------------------------------------------------------------------
// Shaped like the projects of a dBASE or Clipper shop: applications of about
// 400 programs, each in modules of about 40, some modules with a folder or
// two below them; most programs of 2 to 30 KB, one in a hundred of 200 to
// 800 KB (a generated report, a menu of everything); names in 8.3 capitals,
// one in five in small letters; one program in twenty with damaged bytes;
// and in every module a text file that no check reads.

std::uint64_t mix(std::uint64_t x) { // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xbf58'476d'1ce4'e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d0'49bb'1331'11ebull;
    return x ^ (x >> 31);
}

// A number from 0 to n - 1 for draw `what` of program i.
std::size_t draw(std::size_t i, unsigned what, std::size_t n) {
    return static_cast<std::size_t>(mix(i * 0x9e37'79b9'7f4a'7c15ull + what) % n);
}

std::string tree_folder(const std::string& dir, std::size_t i) {
    char name[64];
    const std::size_t module = i / 40;
    std::snprintf(name, sizeof name, "/APP%02zu/MOD%03zu", i / 400 + 1, module + 1);
    std::string folder = dir + name;
    switch (draw(module, 1, 8)) {
    case 0:
        folder += "/LIB";
        break;
    case 1:
        folder += draw(i, 2, 2) == 0 ? "/old/forms" : "/old";
        break;
    default:
        break;
    }
    return folder;
}

std::string tree_file_name(std::size_t i) {
    static const char* const stems[] = {"CUST", "INV", "RPT", "MENU", "STK", "ACCT", "ORD", "UTIL"};
    std::string name = stems[draw(i, 7, 8)];
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04zu", i % 10000);
    name += digits;
    name += ".PRG";
    if (draw(i, 3, 5) == 0)
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

std::size_t tree_file_size(std::size_t i) {
    if (draw(i, 4, 100) == 0) return (200 + draw(i, 5, 601)) << 10;
    return (2 + draw(i, 5, 29)) << 10;
}

int write_tree(std::size_t files, const std::string& dir) {
    std::error_code error;
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < files; ++i) {
        const std::string folder = tree_folder(dir, i);
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
        if (i % 40 == 0 &&
            !write_file(folder + "/NOTES.TXT", "IF this is read, the tree is wrong\r\n"))
            return 1;
        const std::string text =
            make_prg_source(tree_file_size(i), mix(i + 1), draw(i, 6, 20) == 0);
        if (!write_file(folder + "/" + tree_file_name(i), text)) return 1;
        bytes += text.size();
    }
    std::printf("%zu programs, %ju bytes\n", files, bytes);
    return 0;
}

// ---- One folder ----------------------------------------------------------------------
// The case of a folder that holds everything: small programs of about 1 KB,
// all in DIR itself.
int write_folder(std::size_t files, const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    const std::string text = make_prg_source(1024, 1, false);
    for (std::size_t i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/P%07zu.PRG", i + 1);
        if (!write_file(dir + name, text)) return 1;
    }
    std::printf("%zu programs, %zu bytes\n", files, files * text.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s program|line MIB FILE\n       %s tree|folder FILES DIR\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string_view kind = argv[1];
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    if ((kind != "program" && kind != "line" && kind != "tree" && kind != "folder") || count == 0) {
        std::fprintf(stderr,
                     "%s: the kind is program, line, tree or folder, the size a whole number\n",
                     argv[0]);
        return 2;
    }
    if (kind == "tree") return write_tree(count, argv[3]);
    if (kind == "folder") return write_folder(count, argv[3]);
    const std::size_t size = count << 20;
    const std::string text =
        kind == "program" ? make_prg_source(size) : make_single_line_source(size);
    return write_file(argv[3], text) ? 0 : 1;
}
