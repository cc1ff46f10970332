// Creating, writing and closing files: file.out made as a new file of the
// run's own, the permissions it is given, the writes and what a failed one
// does, and the close that makes every byte durable.

#include "platform/text_file_write.h"

#include "host/host.h"
#include "platform/file_errors.h"
#include "platform/open_files.h"
#include "platform/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    file_close_quietly(file);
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
    file_close_quietly(file);
    open_with(file, -1, file_state::writing);
    file.discards = true;
}

void file_create_capture(text_file& file, std::string& bytes) {
    file_create_discard(file);
    bytes.clear();
    file.capture = &bytes;
}

// Standard output is no file of the folder: it is written to, flushed and
// closed as any other, but never removed after a failed write.
void file_create_standard_output(text_file& file) {
    file_close_quietly(file);
    open_with(file, standard_output, file_state::writing);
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

namespace {

// Writes out the last buffer and makes every byte durable, or ends the run
// with the fatal write error: a write that fails only here (a small file's
// one buffer on a full disk) is the same fault as one that fails earlier. A
// flush behind the writes that failed counts as well, since the kernel
// reports a failed write-back once and the sync after it might not.
void flush_written_file_or_fail(text_file& file) {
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

// ---- Closing ---------------------------------------------------------------------

void file_close(text_file& file) {
    if (file.state == file_state::closed) {
        pending_error = 103;
        return;
    }
    if (file.discards) {       // no host file behind it to flush or close
        (void)write_out(file); // the last buffer, into a capture
        release(file);
        return;
    }
    if (file.state == file_state::writing) flush_written_file_or_fail(file);
    // Every byte is on the disk now; a failing close is only reported.
    const int err = holds_a_standard_descriptor(file) ? 0 : host_calls.close(file.fd);
    file.fd = -1;
    release(file);
    if (err != 0) pending_error = host_error_number(err, io_context::write, file.name);
}

void file_close_quietly(text_file& file) {
    if (file.state == file_state::closed) return;
    const int saved = pending_error;
    file_close(file);
    pending_error = saved;
}
