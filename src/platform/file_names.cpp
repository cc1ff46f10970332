// File names: the parts of a path, the lookup of the source's name without
// regard to letter case, the rename without replacing and the directory sync.
//
// Only the source is looked up without regard to case (the argument TEST
// finds TEST.PRG); the work files file.out and file.in are taken by their
// exact names, so that a user's own FILE.IN or File.Out on a case-sensitive
// host is never theirs. The directory is read only when neither the exact
// spelling nor the one in capitals exists: the cost of a run does not grow
// with the folder.
#include "platform/file_names.h"

#include "platform/host_calls.h"

#include <cerrno>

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

// The existing name as its directory spells it (host_calls.stored_name).
std::string stored_spelling(const std::string& name) {
    std::string stored;
    if (host_calls.stored_name(name.c_str(), stored) != 0 || stored.empty()) return name;
    return join(dir_part(name), stored);
}

bool exists(const std::string& name) {
    host_file_info info;
    return host_calls.lstat(name.c_str(), info) == 0;
}

// The directory entry that matches base but for case, the bytewise first.
struct case_blind_match {
    std::string_view base;
    std::string best;
    bool found = false;
};

void consider_entry(const char* name, void* context) {
    auto& match = *static_cast<case_blind_match*>(context);
    const std::string_view entry = name;
    if (same_any_case(entry, match.base) && (!match.found || entry < match.best)) {
        match.best = entry;
        match.found = true;
    }
}

bool same_directory(const std::string& a, const std::string& b) {
    host_file_info ia, ib;
    return host_calls.stat(dir_for_open(a), ia) == 0 && host_calls.stat(dir_for_open(b), ib) == 0 &&
           ia.device == ib.device && ia.inode == ib.inode;
}

void sync_directory(const std::string& dir) {
    host_fd fd = -1;
    if (host_calls.open_directory(dir_for_open(dir), fd) != 0) return;
    (void)host_calls.sync(fd);
    (void)host_calls.close(fd);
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
    host_file_info info;
    if (name.empty()) return name;
    if (const int err = host_calls.lstat(name.c_str(), info); err != ENOENT)
        return err == 0 ? stored_spelling(name) : name;
    const std::string dir = dir_part(name), base = base_part(name);
    if (base.empty()) return name;
    // Of all the spellings of a name, the one in capitals comes first in byte
    // order (an upper-case letter is the smaller byte), so when it exists it
    // is the match, and the directory need not be read: the usual case of a
    // DOS name TEST.PRG given as TEST.
    std::string capitals = join(dir, upper_case(base));
    if (exists(capitals)) return capitals;
    case_blind_match match;
    match.base = base;
    if (host_calls.list_directory(dir_for_open(dir), consider_entry, &match) != 0) return name;
    return match.found ? join(dir, match.best) : name;
}

// The test that the target's name is free is the host's own, exact and
// atomic (the link or rename fails with EEXIST), so no directory is read and
// no other run can take the name in between. A second name for the file and
// the first taken away is the rename; a file system without hard links gets
// the host's rename without replacing instead, and one that has neither
// refuses.
int rename_no_replace(const std::string& source, const std::string& target, bool& source_failed) {
    source_failed = false;
    int err = host_calls.link(source.c_str(), target.c_str());
    if (err == 0) {
        err = host_calls.unlink(source.c_str());
        if (err == 0) return 0;
        (void)host_calls.unlink(target.c_str()); // undo: the source keeps its only name
        source_failed = true;
        return err;
    }
    if (err != EPERM && err != EOPNOTSUPP && err != ENOTSUP && err != EMLINK) return err;
    err = host_calls.rename_exclusive(source.c_str(), target.c_str());
    if (err == EINVAL || err == ENOSYS) return EEXIST;
    return err;
}

void sync_directories(const std::string& a, const std::string& b) {
    sync_directory(dir_part(b));
    if (!same_directory(dir_part(a), dir_part(b))) sync_directory(dir_part(a));
}
