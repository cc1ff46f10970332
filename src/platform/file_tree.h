// Paths and folders (file_tree.cpp): what a path names, and the PRG files
// below a folder in the byte order of their paths.
#pragma once

#include <string>
#include <string_view>

enum class path_kind : unsigned char { none, file, folder, other };
// What the path names, following links: nothing (error_number then 2 or 3),
// a regular file, a folder, or something else (a device, a FIFO; or a name
// that cannot be looked at, with its error number).
path_kind file_path_kind(std::string_view path, int& error_number);
// True when the name has no folder part (and, on Windows, no drive).
bool file_name_is_bare(std::string_view path);
// The name's last component.
std::string file_base_name(std::string_view path);

using file_found = void (*)(const std::string& path, void* context);
using file_unreadable = void (*)(const std::string& path, int error_number, void* context);
// Calls found for every regular file below the folder whose name ends in
// ".prg" in any letter case, in the byte order of their paths (the folder's
// path joined to theirs); folders whose names begin with '.' are skipped, and
// links to folders are not followed (a link to a regular file is taken). A
// folder that cannot be listed, or one with an entry that cannot be looked
// at, goes to unreadable, and the walk goes on.
void file_walk_prg(const std::string& folder, file_found found, file_unreadable unreadable,
                   void* context);
