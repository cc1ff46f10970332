// Folders of programs: what a path names, and the PRG files below a folder
// in the byte order of their paths.
//
// The walk holds the entries of one folder at a time per level, never the
// whole tree, so that its memory does not grow with the number of files.
// Sorting each folder's entries with a folder's name followed by its
// separator puts them in the byte order of the whole paths: every path below
// folder D starts with "D/", and a sibling sorts against that as its whole
// path would.
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/host_calls.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

struct tree_walk {
    file_found found;
    file_unreadable unreadable;
    void* context;
};

struct entry {
    std::string key; // the name, with '/' after a folder's
    bool folder;
};

bool has_prg_extension(const std::string& name) {
    return name.size() >= 4 &&
           same_any_case(std::string_view(name).substr(name.size() - 4), ".prg");
}

void add_name(const char* name, void* context) {
    const std::string_view n = name;
    if (n == "." || n == "..") return;
    static_cast<std::vector<std::string>*>(context)->emplace_back(n);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || host_path_separator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// What an entry is: a folder to walk (not through a link), a PRG file to
// take (a link to a regular file included), or nothing of the walk's.
bool classify(const std::string& path, const std::string& name, entry& e) {
    host_file_info info;
    if (host_calls.lstat(path.c_str(), info) != 0) return false;
    if (info.kind == host_file_kind::directory) {
        if (name[0] == '.') return false; // hidden folders, .git among them
        e = {name + "/", true};
        return true;
    }
    if (!has_prg_extension(name)) return false;
    if (info.kind == host_file_kind::link && host_calls.stat(path.c_str(), info) != 0) return false;
    if (info.kind != host_file_kind::regular) return false;
    e = {name, false};
    return true;
}

void walk(const tree_walk& w, const std::string& folder) {
    std::vector<std::string> names;
    if (const int err = host_calls.list_directory(dir_for_open(folder).c_str(), add_name, &names);
        err != 0) {
        w.unreadable(folder, host_error_number(err, io_context::read, folder), w.context);
        return;
    }
    std::vector<entry> entries;
    for (const std::string& name : names) {
        entry e;
        if (classify(joined(folder, name), name, e)) entries.push_back(std::move(e));
    }
    names.clear();
    names.shrink_to_fit();
    std::sort(entries.begin(), entries.end(),
              [](const entry& a, const entry& b) { return a.key < b.key; });
    for (const entry& e : entries) {
        if (e.folder) {
            walk(w, joined(folder, e.key.substr(0, e.key.size() - 1)));
        } else {
            w.found(joined(folder, e.key), w.context);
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
