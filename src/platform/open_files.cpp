// The file layer's open variables: the pending error of the caught
// operations, the list of variables that are open, and what every operation
// does to open and give up a variable's descriptor and buffer, to write out
// its buffer and to report a fatal failure. Shared by text_file.cpp (binding,
// reading, deleting, renaming) and text_file_write.cpp (creating, writing,
// closing).
#include "platform/open_files.h"

#include "host/host.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/process.h"
#include "platform/short_copy.h"
#include "platform/write_behind.h"

#include <algorithm>

namespace {

void finish_files();

} // namespace

int pending_error = 0;
std::vector<text_file*> open_files; // every variable that is not closed

void register_open(text_file& file) {
    if (std::find(open_files.begin(), open_files.end(), &file) == open_files.end())
        open_files.push_back(&file);
    at_exit_run(finish_files, finish_order::first);
}

void unregister(text_file& file) {
    open_files.erase(std::remove(open_files.begin(), open_files.end(), &file), open_files.end());
}

// Once the file was found, the report names it as it is spelled on disk
// (TEST.PRG for the name TEST.prg): the name the user's next command needs.
[[noreturn]] void fatal(int number, const char* doing, const text_file& file) {
    report_runtime_error(number, doing, file.host_name.empty() ? file.name : file.host_name);
}

// The name the variable's file goes by on the host: the one it was found
// under when it was opened, else its bound name (looked up when case does not
// matter for it).
std::string host_path(const text_file& file) {
    if (!file.host_name.empty()) return file.host_name;
    return file.any_case ? find_any_case(file.name) : file.name;
}

void remember_identity(text_file& file, const host_file_info& info) {
    file.identity_known = true;
    file.host_device = info.device;
    file.host_inode = info.inode;
    file.host_size = info.size;
    file.host_modified = info.modified;
}

bool unchanged_since_opened(const host_file_info& info, const text_file& file) {
    return file.identity_known && info.kind == host_file_kind::regular &&
           info.device == file.host_device && info.inode == file.host_inode &&
           info.size == file.host_size && info.modified == file.host_modified;
}

bool unchanged_since_opened(host_fd fd, const text_file& file) {
    host_file_info info;
    return host_calls.fstat(fd, info) == 0 && unchanged_since_opened(info, file);
}

void forget_identity(text_file& file) {
    file.identity_known = false;
    file.host_device = file.host_inode = file.host_size = 0;
    file.host_modified = 0;
}

bool holds_a_standard_descriptor(const text_file& file) {
    return file.fd >= 0 && file.fd <= standard_error;
}

// Gives up the descriptor and buffer without writing anything; state closed.
void release(text_file& file) {
    if (file.fd >= 0) {
        (void)stop_flush_behind(file.fd);
        if (!holds_a_standard_descriptor(file)) (void)host_calls.close(file.fd);
    }
    file.fd = -1;
    file.state = file_state::closed;
    file.buffer.reset();
    file.next = 0;
    file.filled = 0;
    file.data_ended = false;
    file.kept_mode = -1;
    file.discards = false;
    file.capture = nullptr;
    unregister(file);
}

void open_with(text_file& file, host_fd fd, file_state state) {
    file.fd = fd;
    file.state = state;
    // short_slack bytes behind the buffer for the stores and loads of one
    // short piece at the edge of a window (text_file.h).
    file.buffer = std::make_unique_for_overwrite<unsigned char[]>(file_buffer_size + short_slack);
    file.filled = 0;
    // Writing: next stays past every possible fill, so the inline reader
    // always takes the slow path (which reports 104).
    file.next = state == file_state::writing ? file_buffer_size : 0;
    file.data_ended = false;
    file.permissions_error = 0;
    register_open(file);
}

// Writes out the buffer; 0 or the errno. The bytes are given up either way.
int write_out(text_file& file) {
    if (file.discards) {
        if (file.capture != nullptr)
            file.capture->append(reinterpret_cast<const char*>(file.buffer.get()), file.filled);
        file.filled = 0;
        return 0;
    }
    const int err = host_write_all(file.fd, file.buffer.get(), file.filled);
    if (err == 0) flush_behind(file.fd, file.filled);
    file.filled = 0;
    return err;
}

namespace {

// The file layer's part of the end of the run. Best effort: what is buffered
// is written out and every open file closed; failures are ignored, nothing
// here can be fatal. (The work files' lock has a finisher of its own.)
void finish_files() {
    const std::vector<text_file*> files = open_files;
    for (text_file* file : files) {
        if (file->state == file_state::writing && file->buffer) (void)write_out(*file);
        release(*file);
    }
}

} // namespace
