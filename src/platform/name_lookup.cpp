// File names: the parts of a path, and the lookup of the source's name
// without regard to letter case.
//
// Only the source is looked up so (the argument TEST finds TEST.PRG); the
// work files file.out and file.in are taken by their exact names, so that a
// user's own FILE.IN or File.Out on a case-sensitive host is never theirs.
// The directory is read only when neither the exact spelling nor the one in
// capitals exists: the cost of a run does not grow with the folder.
#include "platform/name_lookup.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upper_case(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::string join(const std::string& dir, const std::string& base) {
    if (dir.empty()) return base;
    if (dir == "/") return "/" + base;
    return dir + "/" + base;
}

} // namespace

std::string dir_part(const std::string& name) {
    auto slash = name.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string base_part(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

const char* dir_for_open(const std::string& dir) {
    return dir.empty() ? "." : dir.c_str();
}

bool same_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string find_any_case(const std::string& name) {
    struct stat st;
    if (name.empty() || ::lstat(name.c_str(), &st) == 0 || errno != ENOENT) return name;
    const std::string dir = dir_part(name), base = base_part(name);
    if (base.empty()) return name;
    // Of all the spellings of a name, the one in capitals comes first in byte
    // order (an upper-case letter is the smaller byte), so when it exists it
    // is the match, and the directory need not be read: the usual case of a
    // DOS name TEST.PRG given as TEST.
    std::string capitals = join(dir, upper_case(base));
    if (::lstat(capitals.c_str(), &st) == 0) return capitals;
    DIR* d = ::opendir(dir_for_open(dir));
    if (d == nullptr) return name;
    std::string best;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (same_any_case(entry, base) && (!found || entry < best)) {
            best = entry;
            found = true;
        }
    }
    ::closedir(d);
    return found ? join(dir, best) : name;
}
