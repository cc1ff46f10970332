// File names: the parts of a path, and the one lookup without regard to
// letter case, the source's (used by text_file.cpp only).
#pragma once

#include <string>
#include <string_view>

// The directory part of a name, with no trailing '/': "" for the working
// directory, "/" for the root.
std::string dir_part(const std::string& name);
// The last component of a name.
std::string base_part(const std::string& name);
// The directory part as open(2) takes it: "." for the working directory.
const char* dir_for_open(const std::string& dir);
// True when the two names are equal but for the case of ASCII letters.
bool same_any_case(std::string_view a, std::string_view b);
// The entry a name finds when letter case does not matter: the name itself
// when that spelling exists, else the bytewise first entry of its directory
// equal to its last component but for case, else the name unchanged. The
// directory is read only when neither the name nor its spelling in capitals
// (the bytewise first of all) exists.
std::string find_any_case(const std::string& name);
