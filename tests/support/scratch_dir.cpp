/*
 * Gives a test a directory of its own under the system's temporary directory and makes it the
 * current one for as long as the object lives. The current directory belongs to the whole process,
 * so nested objects must end in reverse order. The helpers build on the stored path rather than on
 * the current directory.
 */
#include "support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A directory of a new name of its own: create_directory tells whether it
// made the directory or found it there (from another test running at once).
scratch_dir::scratch_dir() : previous(fs::current_path().string()) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("vorn-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate)) {
            path = candidate.string();
            fs::current_path(path);
            return;
        }
    }
    // Reached after 100 names that were all taken; the current directory is unchanged.
    throw std::runtime_error("no scratch directory could be made");
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // Goes back first, because some systems refuse to remove a current directory.
    fs::current_path(previous, ignored);
    // A test may have left a directory without write permission behind.
    for (auto& entry : fs::recursive_directory_iterator(path, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

// A file already there under that name is replaced.
void scratch_dir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(fs::path(path) / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing reads as an empty string, the same as an empty file.
std::string scratch_dir::read(std::string_view name) const {
    std::ifstream in(fs::path(path) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool scratch_dir::exists(std::string_view name) const {
    std::error_code ignored;
    // The link itself is looked at, so a link whose target is gone still exists.
    return fs::exists(fs::symlink_status(fs::path(path) / name, ignored));
}

std::string scratch_dir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes files "b" and "a" always give "a b".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}
