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

#include "host/host.h"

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

// Where the last component of the name starts: after its last separator, or
// after its drive.
std::size_t base_start(const std::string& name) {
    std::size_t start = host_drive_length(name);
    for (std::size_t i = start; i < name.size(); ++i)
        if (host_path_separator(name[i])) start = i + 1;
    return start;
}

std::string join(const std::string& dir, const std::string& base) {
    return dir + base;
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
    return host_calls.stat(dir_for_open(a).c_str(), ia) == 0 &&
           host_calls.stat(dir_for_open(b).c_str(), ib) == 0 && ia.device == ib.device &&
           ia.inode == ib.inode;
}

// 0, or the errno of the open or the sync that failed. A file system that
// cannot sync a directory (EINVAL) keeps its entries as it keeps them.
int sync_directory(const std::string& dir) {
    host_fd fd = -1;
    if (const int err = host_calls.open_directory(dir_for_open(dir).c_str(), fd); err != 0)
        return err;
    int err = host_calls.sync(fd);
    if (err == EINVAL) err = 0;
    (void)host_calls.close(fd);
    return err;
}

} // namespace

std::string dir_part(const std::string& name) {
    return name.substr(0, base_start(name));
}

std::string base_part(const std::string& name) {
    return name.substr(base_start(name));
}

std::string dir_for_open(const std::string& dir) {
    if (dir.empty()) return ".";
    if (dir.size() == host_drive_length(dir)) return dir + "."; // "C:": that drive's own folder
    return dir;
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
    if (host_calls.list_directory(dir_for_open(dir).c_str(), consider_entry, &match) != 0)
        return name;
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

int sync_directories(const std::string& a, const std::string& b) {
    const int err = sync_directory(dir_part(b));
    if (same_directory(dir_part(a), dir_part(b))) return err;
    const int other = sync_directory(dir_part(a));
    return err != 0 ? err : other;
}
