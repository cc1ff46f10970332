// A fresh temporary directory that a test works in: the constructor makes it
// and changes into it, the destructor changes back and removes it.
#pragma once

#include <string>
#include <string_view>

struct scratch_dir {
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    std::string path;     // absolute path of the directory
    std::string previous; // working directory before

    // Helpers for the files of a test, by name relative to the directory.
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names in the directory, in byte order, separated by blanks.
    std::string listing() const;
};
