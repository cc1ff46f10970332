// The file operations: sequential text files over the host calls.
//
// Sections: assignment; reading; deleting, renaming. Around this file:
// open_files.cpp (the open variables, the pending error), text_file_write.cpp
// (creating, writing and closing), host/host.h (every call to the host),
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
// - Fatal reports name the file by the name it was found under (host_name),
//   or else the bound name: "Runtime error 101 at writing file.out." with the
//   operations creating, reading, writing and deleting.
// - A failing close still writes out the buffer and flushes it first; once
//   every byte is on the disk, its failure is only reported.
#include "platform/text_file.h"

#include "host/host.h"
#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/open_files.h"
#include "platform/prg_bytes.h"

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

void file_assign_path(text_file& file, std::string_view path, bool any_case) {
    file_assign(file, "");
    file.name = std::string(path);
    file.any_case = any_case;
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
    file_close_quietly(file);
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

void file_open_standard_input(text_file& file) {
    file_close_quietly(file);
    open_with(file, standard_input, file_state::reading);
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

int file_read_again(const text_file& file, std::string& bytes) {
    bytes.clear();
    const std::string name = file.host_name;
    host_fd fd = -1;
    host_file_info info;
    if (const int number = open_regular(name, fd, info); number != 0) return number;
    if (!unchanged_since_opened(info, file)) {
        (void)host_calls.close(fd);
        return source_changed_error;
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[file_buffer_size]);
    int number = 0;
    for (;;) {
        std::size_t got = 0;
        if (const int err = host_calls.read(fd, buffer.get(), file_buffer_size, got); err != 0) {
            number = host_error_number(err, io_context::read, name);
            break;
        }
        if (got == 0) break;
        bytes.append(reinterpret_cast<const char*>(buffer.get()), got);
    }
    // Written to while it was read again: the bytes may be of neither version.
    if (number == 0 && !unchanged_since_opened(fd, file)) number = source_changed_error;
    (void)host_calls.close(fd);
    return number;
}

bool file_same_host_file(const text_file& a, const text_file& b) {
    return a.identity_known && b.identity_known && a.host_device == b.host_device &&
           a.host_inode == b.host_inode;
}

// ---- Deleting, renaming ---------------------------------------------------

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
