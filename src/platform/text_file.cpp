// The file operations: sequential text files over the host calls.
//
// Sections: open variables and errors; assignment; reading; writing; closing,
// deleting, renaming. Around this file: host_calls.h (every call to the host),
// file_names.cpp (lookup without regard to case, the rename without replacing,
// the directory sync), write_behind.cpp (the flush behind the writes),
// file_errors.cpp (error numbers, the runtime-error report), process.cpp (the
// end of the run, which calls this file's finisher).
//
// Choices left open by the interface:
// - Reopening (file_open_read, file_create) a variable that is still open first
//   closes it as file_close does, its errors ignored.
// - file_assign on a variable that is still open gives up its descriptor and
//   buffer without writing anything.
// - file_rename of a variable that is open fails with 5 and changes nothing.
// - file_delete of a variable open for writing gives up its buffer unwritten.
// - A name is taken as it is given. Only a variable bound by
//   file_assign_any_case looks its name up without regard to case, once, and
//   keeps the name it found in host_name.
// - A file to be read must be a regular file: a FIFO, device or socket fails
//   with 5 like a directory, before anything is opened.
// - A failed write-out gives up the bytes it held (the run ends anyway).
// - The end of the run closes every open variable after writing out the
//   buffers. A variable must not be destroyed while open outside of that: the
//   list of open variables would keep a dangling pointer.
// - Fatal reports name the bound name: "Runtime error 101 at writing file.out."
//   with the operations creating, reading, writing and deleting.
// - A failing close still writes out the buffer and flushes it first; once
//   every byte is on the disk, its failure is only reported.
#include "platform/text_file.h"

#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/host_calls.h"
#include "platform/prg_bytes.h"
#include "platform/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// ---- Open variables and errors ------------------------------------------------

int pending_error = 0;
std::vector<text_file*> open_files; // every variable that is not closed

void finish_files();

void register_open(text_file& file) {
    if (std::find(open_files.begin(), open_files.end(), &file) == open_files.end())
        open_files.push_back(&file);
    at_exit_run(finish_files, finish_order::first);
}

void unregister(text_file& file) {
    open_files.erase(std::remove(open_files.begin(), open_files.end(), &file), open_files.end());
}

[[noreturn]] void fatal(int number, const char* doing, const text_file& file) {
    report_runtime_error(number, doing, file.name);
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
}

void forget_identity(text_file& file) {
    file.identity_known = false;
    file.host_device = file.host_inode = 0;
}

// Gives up the descriptor and buffer without writing anything; state closed.
void release(text_file& file) {
    if (file.fd >= 0) {
        (void)stop_flush_behind(file.fd);
        (void)host_calls.close(file.fd);
    }
    file.fd = -1;
    file.state = file_state::closed;
    file.buffer.reset();
    file.next = 0;
    file.filled = 0;
    file.data_ended = false;
    file.kept_mode = -1;
    file.discards = false;
    unregister(file);
}

void open_with(text_file& file, host_fd fd, file_state state) {
    file.fd = fd;
    file.state = state;
    // short_slack bytes behind the buffer for the stores and loads of one
    // short piece at the edge of a window (text_file.h).
    file.buffer = std::make_unique<unsigned char[]>(file_buffer_size + short_slack);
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
        file.filled = 0;
        return 0;
    }
    const int err = host_write_all(file.fd, file.buffer.get(), file.filled);
    if (err == 0) flush_behind(file.fd, file.filled);
    file.filled = 0;
    return err;
}

// A variable that is open is closed as file_close does; the pending error is
// left as it was.
void close_quietly(text_file& file) {
    if (file.state == file_state::closed) return;
    const int saved = pending_error;
    file_close(file);
    pending_error = saved;
}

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

// ---- Assignment ------------------------------------------------------------------

void file_assign(text_file& file, std::string_view name) {
    if (file.state != file_state::closed || file.fd >= 0) release(file);
    file.name = std::string(name.substr(0, file_name_limit));
    file.host_name.clear();
    file.any_case = false;
    forget_identity(file);
}

void file_assign_any_case(text_file& file, std::string_view name) {
    file_assign(file, name);
    file.any_case = true;
}

void set_pending_io_error(int number) {
    pending_error = number;
}

int last_io_error() {
    const int number = pending_error;
    pending_error = 0;
    return number;
}

// ---- Reading ---------------------------------------------------------------------

namespace {

// Opens the regular file at path for reading: 0, or the error number. The
// name is asked first, so that a FIFO (which would wait in the open for a
// writer) or a device is never opened; the opened file is asked again, since
// another may have taken the name in between, and the open does not wait for
// that case.
int open_regular(const std::string& path, host_fd& fd, host_file_info& info) {
    if (const int err = host_calls.stat(path.c_str(), info); err != 0)
        return host_error_number(err, io_context::other, path);
    if (info.kind != host_file_kind::regular) return 5; // a directory, FIFO, device or socket
    if (const int err = host_calls.open_read(path.c_str(), fd); err != 0)
        return host_error_number(err, io_context::other, path);
    if (host_calls.fstat(fd, info) != 0 || info.kind != host_file_kind::regular ||
        host_calls.make_blocking(fd) != 0) {
        (void)host_calls.close(fd);
        return 5;
    }
    return 0;
}

} // namespace

void file_open_read(text_file& file) {
    close_quietly(file);
    if (file.name.empty()) {
        pending_error = 2;
        return;
    }
    const std::string host = host_path(file);
    host_fd fd = -1;
    host_file_info info;
    if (const int number = open_regular(host, fd, info); number != 0) {
        pending_error = number;
        return;
    }
    file.host_name = host;
    remember_identity(file, info);
    open_with(file, fd, file_state::reading);
}

unsigned char file_read_refill(text_file& file) {
    if (file.state == file_state::closed) fatal(103, "reading", file);
    if (file.state == file_state::writing) fatal(104, "reading", file);
    console_poll();
    if (file.data_ended) return end_of_input;
    std::size_t got = 0;
    if (const int err = host_calls.read(file.fd, file.buffer.get(), file_buffer_size, got);
        err != 0)
        fatal(host_error_number(err, io_context::read, file.name), "reading", file);
    file.next = 0;
    file.filled = got;
    if (got == 0) {
        file.data_ended = true;
        return end_of_input;
    }
    return file.buffer[file.next++];
}

void file_read_failed(const text_file& file, int error_number) {
    fatal(error_number, "reading", file);
}

bool file_same_host_file(const text_file& a, const text_file& b) {
    return a.identity_known && b.identity_known && a.host_device == b.host_device &&
           a.host_inode == b.host_inode;
}

// ---- Writing ---------------------------------------------------------------------

namespace {

// True when a variable holds the file (device and inode) open for reading.
bool held_for_reading(const host_file_info& info) {
    for (const text_file* other : open_files) {
        host_file_info held;
        if (other->state == file_state::reading && other->fd >= 0 &&
            host_calls.fstat(other->fd, held) == 0 && held.device == info.device &&
            held.inode == info.inode)
            return true;
    }
    return false;
}

// Clears the name for a new file: an entry there that is no directory goes,
// the entry itself and never what a link of it leads to, so that nothing
// else is written through it and nothing waits in its open (a FIFO). A
// directory, and an entry that is or leads to the file being read (the
// source), are refused before anything is removed. 0, or the error number.
int clear_name_for_new_file(const std::string& path) {
    host_file_info entry, target;
    if (host_calls.lstat(path.c_str(), entry) != 0) return 0; // nothing there; the open tells
    if (entry.kind == host_file_kind::directory || held_for_reading(entry)) return 5;
    if (host_calls.stat(path.c_str(), target) == 0 && held_for_reading(target)) return 5;
    if (const int err = host_calls.unlink(path.c_str()); err != 0 && err != ENOENT)
        return host_error_number(err, io_context::other, path);
    return 0;
}

// A new file of this run at path, opened for writing: its descriptor. Made
// exclusively and without following a link, so a name that someone sets up
// again between the removal and the open is cleared again (twice at most).
host_fd create_new_file(const std::string& path, const text_file& file) {
    for (int attempt = 1;; ++attempt) {
        if (const int number = clear_name_for_new_file(path); number != 0)
            fatal(number, "creating", file);
        host_fd fd = -1;
        const int err = host_calls.create_new(path.c_str(), fd);
        if (err == 0) return fd;
        if (err != EEXIST || attempt == 3)
            fatal(host_error_number(err, io_context::other, path), "creating", file);
    }
}

// A full disk (or the file-size limit) ends the run with 101: what the run
// wrote of the file goes, so that the disk is free again at once; the source
// was never touched. Only the run's own file is removed, found under its name
// by its identity.
void remove_written_file(text_file& file) {
    const std::string name = file.host_name;
    const bool ours = file.identity_known && file.fd >= 0 && !name.empty();
    host_file_info info;
    const bool still_named = ours && host_calls.lstat(name.c_str(), info) == 0 &&
                             info.device == file.host_device && info.inode == file.host_inode;
    release(file);
    if (still_named) (void)host_calls.unlink(name.c_str());
}

[[noreturn]] void write_failed(text_file& file, int number) {
    if (number == 101 && !file.discards) remove_written_file(file);
    fatal(number, "writing", file);
}

void write_out_or_fail(text_file& file) {
    if (const int err = write_out(file); err != 0)
        write_failed(file, host_error_number(err, io_context::write, file.name));
}

// The checks every write operation starts with: open for writing.
void check_writable(const text_file& file) {
    if (file.state == file_state::closed) fatal(103, "writing", file);
    if (file.state == file_state::reading) fatal(105, "writing", file);
}

} // namespace

void file_create(text_file& file) {
    close_quietly(file);
    const std::string host = host_path(file);
    const host_fd fd = create_new_file(host, file);
    host_file_info info;
    if (const int err = host_calls.fstat(fd, info); err != 0) {
        (void)host_calls.close(fd);
        fatal(host_error_number(err, io_context::other, host), "creating", file);
    }
    file.host_name = host;
    remember_identity(file, info);
    open_with(file, fd, file_state::writing);
}

void file_create_discard(text_file& file) {
    close_quietly(file);
    open_with(file, -1, file_state::writing);
    file.discards = true;
}

void file_copy_permissions(text_file& written, const text_file& read) {
    host_file_info info;
    if (written.state != file_state::writing || written.fd < 0 ||
        read.state != file_state::reading || read.fd < 0 || host_calls.fstat(read.fd, info) != 0)
        return;
    // The owner first: a change of owner clears the set-ID bits. Another
    // user's file keeps at least its group where the process is a member;
    // else the file stays the process's own.
    if (host_calls.set_owner(written.fd, info.owner, info.group) != 0)
        (void)host_calls.set_owner(written.fd, host_same_owner, info.group);
    if (const int err = host_calls.set_mode(written.fd, info.mode); err == 0) {
        written.kept_mode = static_cast<int>(info.mode);
    } else if (err != ENOSYS) {
        written.permissions_error = host_error_number(err, io_context::other, written.name);
    }
    if (const int err = host_calls.copy_attributes(read.fd, written.fd); err != 0)
        written.permissions_error = host_error_number(err, io_context::other, written.name);
}

void file_write_flush_and_put(text_file& file, unsigned char byte) {
    check_writable(file);
    if (file.filled == file_buffer_size) write_out_or_fail(file);
    file.buffer[file.filled++] = byte;
}

void file_write_text(text_file& file, std::string_view text) {
    check_writable(file);
    while (!text.empty()) {
        if (file.filled == file_buffer_size) write_out_or_fail(file);
        const std::size_t part = std::min(text.size(), file_buffer_size - file.filled);
        std::memcpy(file.buffer.get() + file.filled, text.data(), part);
        file.filled += part;
        text.remove_prefix(part);
    }
}

void file_write_blanks_checked(text_file& file, std::size_t count) {
    check_writable(file);
    while (count > 0) {
        if (file.filled == file_buffer_size) write_out_or_fail(file);
        const std::size_t part = std::min(count, file_buffer_size - file.filled);
        std::memset(file.buffer.get() + file.filled, ' ', part);
        file.filled += part;
        count -= part;
    }
}

// ---- Closing, deleting, renaming ---------------------------------------------------

namespace {

// Special files (a terminal, /dev/full, a pipe) cannot be synchronised.
bool sync_failed(int err) {
    return err != 0 && err != EINVAL && err != EROFS;
}

// Writes out the last buffer and makes every byte durable, or ends the run
// with the fatal write error: a write that fails only here (a small file's
// one buffer on a full disk) is the same fault as one that fails earlier. A
// flush behind the writes that failed counts as well, since the kernel
// reports a failed write-back once and the sync after it might not.
void flush_to_disk_or_fail(text_file& file) {
    const int err = write_out(file);
    int number = err != 0 ? host_error_number(err, io_context::write, file.name) : 0;
    // The writes may have cleared set-ID bits given at the start; a failure
    // to give them again is kept as at the start.
    if (number == 0 && file.kept_mode >= 0) {
        if (const int err =
                host_calls.set_mode(file.fd, static_cast<std::uint32_t>(file.kept_mode));
            err != 0 && file.permissions_error == 0)
            file.permissions_error = host_error_number(err, io_context::other, file.name);
    }
    if (const int behind = stop_flush_behind(file.fd); number == 0 && behind != 0)
        number = host_error_number(behind, io_context::write, file.name);
    if (number == 0) {
        if (const int synced = host_calls.sync(file.fd); sync_failed(synced))
            number = host_error_number(synced, io_context::write, file.name);
    }
    if (number != 0) write_failed(file, number);
}

} // namespace

void file_close(text_file& file) {
    if (file.state == file_state::closed) {
        pending_error = 103;
        return;
    }
    if (file.discards) { // no host file behind it to flush or close
        release(file);
        return;
    }
    if (file.state == file_state::writing) flush_to_disk_or_fail(file);
    // Every byte is on the disk now; a failing close is only reported.
    const int err = host_calls.close(file.fd);
    file.fd = -1;
    release(file);
    if (err != 0) pending_error = host_error_number(err, io_context::write, file.name);
}

void file_delete(text_file& file) {
    if (file.state != file_state::closed) release(file);
    const std::string host = host_path(file);
    if (const int err = host_calls.unlink(host.c_str()); err != 0)
        fatal(host_error_number(err, io_context::other, host), "deleting", file);
    file.host_name = host;
    forget_identity(file);
}

void file_rename(text_file& file, std::string_view new_name) {
    if (file.state != file_state::closed) {
        pending_error = 5;
        return;
    }
    const std::string target(new_name.substr(0, file_name_limit));
    const std::string source = host_path(file);
    host_file_info info;
    if (file.name.empty()) {
        pending_error = 2;
        return;
    }
    if (const int err = host_calls.lstat(source.c_str(), info); err != 0) {
        pending_error = host_error_number(err, io_context::other, source);
        return;
    }
    if (target.empty()) {
        pending_error = 2;
        return;
    }
    bool source_failed = false;
    if (const int err = rename_no_replace(source, target, source_failed); err != 0) {
        pending_error = host_error_number(err, io_context::other, source_failed ? source : target);
        return;
    }
    sync_directories(source, target);
    file.name = target;
    file.host_name = target;
}
