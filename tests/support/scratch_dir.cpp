#include "support/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

scratch_dir::scratch_dir() : previous(fs::current_path().string()) {
    std::string pattern = (fs::temp_directory_path() / "vorn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    fs::current_path(path);
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
    // A test may have left a directory without write permission behind.
    for (auto& entry : fs::recursive_directory_iterator(path, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void scratch_dir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(fs::path(path) / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string scratch_dir::read(std::string_view name) const {
    std::ifstream in(fs::path(path) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool scratch_dir::exists(std::string_view name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(fs::path(path) / name, ignored));
}
