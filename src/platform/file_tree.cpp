// Folders of programs: what a path names, and the PRG files below a folder
// in the byte order of their paths.
//
// The walk holds the entries of one folder at a time per level, never the
// whole tree, so that its memory does not grow with the number of files.
// Sorting each folder's entries with a folder's name followed by its
// separator puts them in the byte order of the whole paths: every path below
// folder D starts with "D/", and a sibling sorts against that as its whole
// path would.
#include "platform/file_tree.h"

#include "host/host.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct tree_walk {
    file_found found;
    file_unreadable unreadable;
    void* context;
};

// One folder's entries of the walk, kept compact: their keys (the name, with
// '/' after a folder's) one after the other, each ended by a NUL, and where
// each starts. A folder of 100,000 files costs a few bytes a name.
struct folder_entries {
    const std::string* folder = nullptr;
    std::string keys;
    std::vector<std::uint32_t> starts;
    int failure = 0; // the first entry that could not be looked at, as an errno
};

bool has_prg_extension(std::string_view name) {
    return name.size() >= 4 && same_any_case(name.substr(name.size() - 4), ".prg");
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!folder.empty() && !host_path_separator(folder.back())) path += '/';
    path += name;
    return path;
}

// Keeps an entry the walk takes: a folder to walk (not through a link), or a
// PRG file (a link to a regular file included). An entry that cannot be
// looked at (a folder that may be listed but not searched, a path too long
// for the host) might be either, so it makes its folder unreadable; one that
// went away since the listing is passed over.
void add_entry(const char* name, void* context) {
    auto& e = *static_cast<folder_entries*>(context);
    const std::string_view n = name;
    if (n == "." || n == "..") return;
    const std::string path = joined(*e.folder, n);
    host_file_info info;
    if (const int err = host_calls.lstat(path.c_str(), info); err != 0) {
        if (err != ENOENT && e.failure == 0) e.failure = err;
        return;
    }
    const bool folder = info.kind == host_file_kind::directory;
    if (folder) {
        if (n[0] == '.') return; // hidden folders, .git among them
    } else {
        if (!has_prg_extension(n)) return;
        if (info.kind == host_file_kind::link) {
            // A link that leads nowhere is passed over; one whose file cannot
            // be looked at is taken, so that its reading names it.
            const int err = host_calls.stat(path.c_str(), info);
            if (err == ENOENT || err == ENOTDIR || err == ELOOP) return;
            if (err != 0) info.kind = host_file_kind::regular;
        }
        if (info.kind != host_file_kind::regular) return;
    }
    e.starts.push_back(static_cast<std::uint32_t>(e.keys.size()));
    e.keys += n;
    if (folder) e.keys += '/';
    e.keys += '\0';
}

// The folder's entries, listed, classified and sorted; false when it cannot
// be listed.
bool list_folder(const tree_walk& w, const std::string& folder, folder_entries& e) {
    e.folder = &folder; // for add_entry, while the folder is listed
    int err = host_calls.list_directory(dir_for_open(folder).c_str(), add_entry, &e);
    e.folder = nullptr;
    if (err == 0) err = e.failure;
    if (err != 0) {
        w.unreadable(folder, host_error_number(err, io_context::read, folder), w.context);
        return false;
    }
    const char* keys = e.keys.data();
    std::sort(e.starts.begin(), e.starts.end(), [keys](std::uint32_t a, std::uint32_t b) {
        return std::string_view(keys + a) < std::string_view(keys + b);
    });
    return true;
}

// One level of the walk: a folder, its entries, and how far it has come.
struct walk_level {
    std::string folder;
    folder_entries entries;
    std::size_t next = 0;
};

// Depth first, a level for each folder being walked, so that the files come
// in the byte order of their paths.
void walk(const tree_walk& w, const std::string& top) {
    std::vector<walk_level> levels;
    auto enter = [&](std::string folder) {
        levels.emplace_back();
        walk_level& level = levels.back();
        level.folder = std::move(folder);
        if (!list_folder(w, level.folder, level.entries)) levels.pop_back();
    };
    enter(top);
    while (!levels.empty()) {
        walk_level& level = levels.back();
        if (level.next == level.entries.starts.size()) {
            levels.pop_back();
            continue;
        }
        const std::string_view key(level.entries.keys.data() + level.entries.starts[level.next++]);
        if (key.back() == '/') {
            enter(joined(level.folder, key.substr(0, key.size() - 1)));
        } else {
            w.found(joined(level.folder, key), w.context);
        }
    }
}

} // namespace

path_kind file_path_kind(std::string_view path, int& error_number) {
    const std::string name(path);
    host_file_info info;
    error_number = 0;
    if (const int err = host_calls.stat(name.c_str(), info); err != 0) {
        error_number = host_error_number(err, io_context::other, name);
        return err == ENOENT || err == ENOTDIR ? path_kind::none : path_kind::other;
    }
    if (info.kind == host_file_kind::directory) return path_kind::folder;
    return info.kind == host_file_kind::regular ? path_kind::file : path_kind::other;
}

std::string file_base_name(std::string_view path) {
    return base_part(std::string(path));
}

bool file_name_is_bare(std::string_view path) {
    return dir_part(std::string(path)).empty();
}

void file_walk_prg(const std::string& folder, file_found found, file_unreadable unreadable,
                   void* context) {
    walk(tree_walk{found, unreadable, context}, folder);
}
