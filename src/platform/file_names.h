// File names: the parts of a path, the lookup of the source's name without
// regard to letter case, the rename that never replaces, and the sync of a
// directory's entries (used by the file layer only).
#pragma once

#include <string>
#include <string_view>

// The directory part of a name, up to and including its last separator (the
// host's: '/', and on Windows also '\\' and a drive such as "C:"): "" for the
// working directory, so that the directory part and the last component
// together are the name again.
std::string dir_part(const std::string& name);
// The last component of a name.
std::string base_part(const std::string& name);
// The directory part as the host opens it: "." for the working directory.
std::string dir_for_open(const std::string& dir);
// True when the two names are equal but for the case of ASCII letters.
bool same_any_case(std::string_view a, std::string_view b);
// The entry a name finds when letter case does not matter: the name itself
// when that spelling exists (on a host that finds names without regard to
// case, with its last component as the directory stores it), else the bytewise first entry of its
// directory equal to its last component but for case, else the name unchanged. The directory is
// read only when neither the name nor its spelling in capitals (the bytewise first of all) exists.
std::string find_any_case(const std::string& name);

// Gives the file at source the name target, never replacing a file of that
// name: 0, or the errno of the failure (EEXIST when target is taken, or
// cannot be taken without replacing), with source_failed telling whether
// it concerned the source's name rather than the target's.
int rename_no_replace(const std::string& source, const std::string& target, bool& source_failed);
// Makes the entries of the directories of both names durable (one sync when
// they are the same directory): 0, or the errno of the first that failed (a
// directory that cannot be opened included).
int sync_directories(const std::string& a, const std::string& b);
