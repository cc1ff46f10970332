// Sequential text files, the command line and the end of the run.
//
// Sections: assignment and lookup; reading; writing; closing, deleting,
// renaming; errors and the end of the run; test seams.
//
// Host errors and the numbers they become (host_error_number):
//   ENOENT                         2 (3 when the directory part does not exist)
//   ENOTDIR, ENAMETOOLONG, ELOOP   3
//   EMFILE, ENFILE                 4
//   EACCES, EPERM, EISDIR, EROFS,
//   EEXIST, EBUSY, ETXTBSY, EMLINK 5
//   EBADF                          6
//   ENOMEM                         8
//   EINVAL                        12
//   ENXIO, ENODEV                 15
//   EXDEV                         17
//   EIO                          100 while reading, 101 while writing or flushing,
//                                 31 in any other operation
//   ENOSPC, EDQUOT, EFBIG        101
//   anything else                 31 (DOS "general failure")
//
// Choices left open by the interface:
// - Reopening (file_open_read, file_create) a variable that is still open first
//   closes it as file_close does, its errors ignored.
// - file_assign on a variable that is still open gives up its descriptor and
//   buffer without writing anything.
// - file_rename of a variable that is open fails with 5 and changes nothing.
// - file_delete of a variable open for writing gives up its buffer unwritten.
// - A name is taken as it is given. Only a variable bound by
//   file_assign_any_case looks its name up without regard to case
//   (name_lookup.cpp), once, and keeps the name it found in host_name.
// - A file to be read must be a regular file: a FIFO, device or socket fails
//   with 5 like a directory, before anything is opened.
// - A failed write-out gives up the bytes it held (the run ends anyway).
// - exit_run closes every open variable after writing out the buffers, so that
//   (with a test's exit hook) no registry entry outlives its run. A variable
//   must not be destroyed while open outside of that: the registry would keep
//   a dangling pointer.
// - file_same_host_file compares the device and inode each variable found when
//   it last opened or created its file (kept after closing and renaming,
//   forgotten by file_assign and file_delete).
// - Fatal reports name the bound name: "Runtime error 101 at writing file.out."
//   with the operations creating, reading, writing and deleting.
// - Injected read and write failures fire at the next call that reaches this
//   file: a refill (file_read_char with its buffer used up), file_write_text,
//   file_write_blanks, or a file_write_char that finds the buffer full.
//   Injected flush failures fire in file_close, as the failed write-out of the
//   last buffer; injected sync failures at the first flush of the file to the
//   disk, behind the writes (reported by file_close) or the fsync at close. An injected close
//   failure still writes out the buffer, flushes it and closes.

#include "platform/text_file.h"

#include "platform/console.h"
#include "platform/name_lookup.h"
#include "platform/prg_bytes.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- Shared state ------------------------------------------------------------

int pending_error = 0;
std::vector<text_file*> open_files; // every variable that is not closed
std::vector<std::string> arguments; // argv[1..]

struct injected_failure {
    file_op op;
    std::string name;
    int number;
};
std::vector<injected_failure> injected;
exit_hook installed_hook = nullptr;
rename_hook installed_rename_hook = nullptr;
bool exiting = false;

// The host file (device and inode) each variable opened last, kept after it is
// closed or renamed, forgotten when it is assigned again or deletes its file.
// Looked up by address only, never dereferenced.
struct host_identity {
    const text_file* file;
    dev_t dev;
    ino_t ino;
};
std::vector<host_identity> identities;

enum class io_context { read, write, other };

// ---- Assignment and lookup ---------------------------------------------------

// The name the variable's file goes by on the host: the one it was found
// under when it was opened, else its bound name (looked up when case does not
// matter for it).
std::string host_path(const text_file& file) {
    if (!file.host_name.empty()) return file.host_name;
    return file.any_case ? find_any_case(file.name) : file.name;
}

void forget_identity(const text_file& file) {
    identities.erase(std::remove_if(identities.begin(), identities.end(),
                                    [&](const host_identity& id) { return id.file == &file; }),
                     identities.end());
}

void remember_identity(const text_file& file, const struct stat& st) {
    forget_identity(file);
    identities.push_back({&file, st.st_dev, st.st_ino});
}

const host_identity* identity_of(const text_file& file) {
    for (const host_identity& id : identities)
        if (id.file == &file) return &id;
    return nullptr;
}

void register_open(text_file& file) {
    if (std::find(open_files.begin(), open_files.end(), &file) == open_files.end())
        open_files.push_back(&file);
}

void unregister(text_file& file) {
    open_files.erase(std::remove(open_files.begin(), open_files.end(), &file), open_files.end());
}

// ---- Errors (declarations used by the sections below) ------------------------

int host_error_number(int err, io_context context, const std::string& name);
[[noreturn]] void fatal(int number, const char* doing, const text_file& file);
bool take_injected(file_op op, const text_file& file, int& number);
void close_quietly(text_file& file);

// ---- Write-behind --------------------------------------------------------------
//
// file_close makes a written file durable with fsync, because the file is
// about to take the source's name. On a big file that fsync would find every
// byte still to be written to the disk, and the run would wait for all of it
// at the end. So a file being written is flushed behind the writes instead:
// after every write_behind_step bytes written out, a thread of its own calls
// fdatasync on the descriptor while the run goes on, and the fsync at close
// finds little left. A flush that fails is remembered and reported by
// file_close, as the fsync's own failure would be (the kernel reports a failed
// write-back once, so the fsync after it might not).
//
// One file at a time is flushed behind; Vorn writes only one.

constexpr std::size_t write_behind_step = std::size_t{4} << 20;

struct write_behind_state {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    const text_file* file = nullptr; // the file flushed behind, or none
    int fd = -1;                     // its descriptor
    bool flush_due = false;          // a flush was asked for and not yet started
    bool stopping = false;           // the worker is to end
    int error = 0;                   // errno of the first flush that failed
    int injected = 0;                // a failed flush made by the test seam: its number
    std::size_t unflushed = 0;       // bytes written out since the last flush was asked for
};
write_behind_state behind;

// Special files (a terminal, /dev/full, a pipe) cannot be synchronised.
bool sync_failed(int result) {
    return result != 0 && errno != EINVAL && errno != EROFS;
}

void write_behind_loop() {
    // Signals (a break, a resized or resumed terminal) are for the main
    // thread, which may be waiting in a system call they are to interrupt.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> guard(behind.lock);
    for (;;) {
        behind.wake.wait(guard, [] { return behind.flush_due || behind.stopping; });
        if (behind.stopping) return; // the fsync at close does the rest
        behind.flush_due = false;
        const int fd = behind.fd;
        guard.unlock();
        const int failed = sync_failed(::fdatasync(fd)) ? errno : 0;
        guard.lock();
        if (failed != 0 && behind.error == 0) behind.error = failed;
    }
}

// Called after each write-out of count bytes to a host file.
void flush_behind(const text_file& file, std::size_t count) {
    if (behind.file != nullptr && behind.file != &file) return;
    behind.unflushed += count;
    if (behind.unflushed < write_behind_step) return;
    behind.unflushed = 0;
    if (behind.file == nullptr) {
        behind.file = &file;
        behind.fd = file.fd;
        try {
            behind.worker = std::thread(write_behind_loop);
        } catch (const std::system_error&) {
            // No thread to be had: the fsync at close does all of it.
            behind.file = nullptr;
            return;
        }
    }
    // An injected sync failure stands for this flush's failure.
    if (int number = 0; behind.injected == 0 && take_injected(file_op::sync, file, number))
        behind.injected = number;
    {
        std::lock_guard<std::mutex> guard(behind.lock);
        behind.flush_due = true;
    }
    behind.wake.notify_one();
}

// Ends the flushing behind the file, if any; 0 or the error number of the
// first flush that failed.
int stop_flush_behind(const text_file& file) {
    if (behind.file != &file) return 0;
    {
        std::lock_guard<std::mutex> guard(behind.lock);
        behind.stopping = true;
    }
    behind.wake.notify_one();
    behind.worker.join();
    int number = behind.injected;
    if (number == 0 && behind.error != 0)
        number = host_error_number(behind.error, io_context::write, file.name);
    behind.file = nullptr;
    behind.fd = -1;
    behind.flush_due = behind.stopping = false;
    behind.error = behind.injected = 0;
    behind.unflushed = 0;
    return number;
}

// Gives up the descriptor and buffer without writing anything; state closed.
void release(text_file& file) {
    stop_flush_behind(file);
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.state = file_state::closed;
    file.buffer.reset();
    file.next = 0;
    file.filled = 0;
    file.data_ended = false;
    file.kept_mode = -1;
    file.memory_source = nullptr;
    file.memory_size = file.memory_taken = 0;
    file.memory_sink = nullptr;
    unregister(file);
}

void open_with(text_file& file, int fd, file_state state) {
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
    register_open(file);
}

// ---- Writing: the write-out --------------------------------------------------

// Writes all bytes, handling partial writes and EINTR; 0 or the errno.
int write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes out the buffer; 0 or the errno. The bytes are given up either way.
int write_out(text_file& file) {
    if (file.memory_sink != nullptr) {
        file.memory_sink->append(reinterpret_cast<const char*>(file.buffer.get()), file.filled);
        file.filled = 0;
        return 0;
    }
    int err = write_all(file.fd, file.buffer.get(), file.filled);
    if (err == 0) flush_behind(file, file.filled);
    file.filled = 0;
    return err;
}

void write_out_or_fail(text_file& file) {
    if (int err = write_out(file); err != 0)
        fatal(host_error_number(err, io_context::write, file.name), "writing", file);
}

// The checks every write operation starts with: open for writing, no injection.
void check_writable(text_file& file) {
    if (file.state == file_state::closed) fatal(103, "writing", file);
    if (file.state == file_state::reading) fatal(105, "writing", file);
    if (int number = 0; take_injected(file_op::write, file, number)) fatal(number, "writing", file);
}

} // namespace

// ---- Start-up and command line -------------------------------------------------

void files_start() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void set_command_line(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
}

// The shell has already split the command line into arguments, so the first
// one is taken whole: "MY FILE.PRG", given as one argument, names that file.
std::string first_argument() {
    return arguments.empty() ? std::string() : arguments.front();
}

// ---- Assignment ----------------------------------------------------------------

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

// ---- Reading ---------------------------------------------------------------------

namespace {

// Opens the regular file at path for reading: its descriptor, or -1 with the
// error number in number. The name is asked first, so that a FIFO (which
// would wait in open for a writer) or a device is never opened; the opened
// file is asked again, since another may have taken the name in between, and
// the open does not wait (O_NONBLOCK) for that case.
int open_regular(const std::string& path, struct stat& st, int& number) {
    if (::stat(path.c_str(), &st) != 0) {
        number = host_error_number(errno, io_context::other, path);
        return -1;
    }
    number = 5; // a directory, FIFO, device or socket is no file to read
    if (!S_ISREG(st.st_mode)) return -1;
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        number = host_error_number(errno, io_context::other, path);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void file_open_read(text_file& file) {
    close_quietly(file);
    if (int number = 0; take_injected(file_op::open_read, file, number)) {
        pending_error = number;
        return;
    }
    if (file.name.empty()) {
        pending_error = 2;
        return;
    }
    const std::string host = host_path(file);
    struct stat st;
    int number = 0;
    const int fd = open_regular(host, st, number);
    if (fd < 0) {
        pending_error = number;
        return;
    }
    file.host_name = host;
    remember_identity(file, st);
    open_with(file, fd, file_state::reading);
}

unsigned char file_read_refill(text_file& file) {
    if (file.state == file_state::closed) fatal(103, "reading", file);
    if (file.state == file_state::writing) fatal(104, "reading", file);
    console_poll();
    if (int number = 0; take_injected(file_op::read, file, number)) fatal(number, "reading", file);
    if (file.data_ended) return end_of_input;
    ssize_t n;
    if (file.memory_source != nullptr) {
        n = static_cast<ssize_t>(std::min(file_buffer_size, file.memory_size - file.memory_taken));
        if (n > 0)
            std::memcpy(file.buffer.get(), file.memory_source + file.memory_taken,
                        static_cast<std::size_t>(n));
        file.memory_taken += static_cast<std::size_t>(n);
    } else {
        do n = ::read(file.fd, file.buffer.get(), file_buffer_size);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0) fatal(host_error_number(errno, io_context::read, file.name), "reading", file);
    file.next = 0;
    file.filled = static_cast<std::size_t>(n);
    if (n == 0) {
        file.data_ended = true;
        return end_of_input;
    }
    return file.buffer[file.next++];
}

// ---- Writing ---------------------------------------------------------------------

namespace {

// True when a variable holds the file (device and inode) open for reading.
bool held_for_reading(const struct stat& st) {
    for (const text_file* other : open_files) {
        struct stat ost;
        if (other->state == file_state::reading && other->fd >= 0 &&
            ::fstat(other->fd, &ost) == 0 && ost.st_dev == st.st_dev && ost.st_ino == st.st_ino)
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
    struct stat entry, target;
    if (::lstat(path.c_str(), &entry) != 0) return 0; // nothing there; the open tells the rest
    if (S_ISDIR(entry.st_mode) || held_for_reading(entry)) return 5;
    if (::stat(path.c_str(), &target) == 0 && held_for_reading(target)) return 5;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return host_error_number(errno, io_context::other, path);
    return 0;
}

// A new file of this run at path, opened for writing: its descriptor. Made
// exclusively and without following a link, so a name that someone sets up
// again between the removal and the open is cleared again (twice at most).
int create_new_file(const std::string& path, const text_file& file) {
    for (int attempt = 1;; ++attempt) {
        if (int number = clear_name_for_new_file(path); number != 0)
            fatal(number, "creating", file);
        int fd;
        do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt == 3)
            fatal(host_error_number(errno, io_context::other, path), "creating", file);
    }
}

} // namespace

void file_create(text_file& file) {
    close_quietly(file);
    if (int number = 0; take_injected(file_op::create, file, number))
        fatal(number, "creating", file);
    const std::string host = host_path(file);
    const int fd = create_new_file(host, file);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fatal(host_error_number(err, io_context::other, host), "creating", file);
    }
    file.host_name = host;
    remember_identity(file, st);
    open_with(file, fd, file_state::writing);
}

void file_copy_permissions(text_file& written, const text_file& read) {
    struct stat st;
    if (written.state != file_state::writing || written.fd < 0 ||
        read.state != file_state::reading || read.fd < 0 || ::fstat(read.fd, &st) != 0)
        return;
    // The owner first: a change of owner clears the set-ID bits. Another
    // user's file keeps at least its group where the process is a member.
    if (::fchown(written.fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(written.fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // The file stays the process's own.
    }
    const auto mode = static_cast<mode_t>(st.st_mode & 07777);
    if (::fchmod(written.fd, mode) != 0) {
        // A file system without permission bits: nothing to keep.
        return;
    }
    written.kept_mode = static_cast<int>(mode);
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
        std::size_t part = std::min(text.size(), file_buffer_size - file.filled);
        std::memcpy(file.buffer.get() + file.filled, text.data(), part);
        file.filled += part;
        text.remove_prefix(part);
    }
}

void file_write_blanks_checked(text_file& file, std::size_t count) {
    check_writable(file);
    while (count > 0) {
        if (file.filled == file_buffer_size) write_out_or_fail(file);
        std::size_t part = std::min(count, file_buffer_size - file.filled);
        std::memset(file.buffer.get() + file.filled, ' ', part);
        file.filled += part;
        count -= part;
    }
}

// ---- Closing, deleting, renaming ---------------------------------------------------

namespace {

// Writes out the last buffer and makes every byte durable, or ends the run
// with the fatal write error: a write that fails only here (a small file's
// one buffer on a full disk) is the same fault as one that fails earlier. A
// flush behind the writes that failed counts as well, since the kernel
// reports a failed write-back once and the fsync after it might not.
void flush_to_disk_or_fail(text_file& file) {
    if (int number = 0; take_injected(file_op::flush, file, number)) {
        file.filled = 0; // given up, as a failed write-out gives them up
        fatal(number, "writing", file);
    }
    const int err = write_out(file);
    int number = err != 0 ? host_error_number(err, io_context::write, file.name) : 0;
    // The writes may have cleared set-ID bits given at the start.
    if (number == 0 && file.kept_mode >= 0 &&
        ::fchmod(file.fd, static_cast<mode_t>(file.kept_mode)) != 0) {
        // As at the start: what cannot be set stays.
    }
    const int behind_number = stop_flush_behind(file);
    if (number == 0) number = behind_number;
    if (number == 0) take_injected(file_op::sync, file, number);
    if (number == 0 && sync_failed(::fsync(file.fd)))
        number = host_error_number(errno, io_context::write, file.name);
    if (number != 0) fatal(number, "writing", file);
}

} // namespace

void file_close(text_file& file) {
    if (file.state == file_state::closed) {
        pending_error = 103;
        return;
    }
    int injected_number = 0;
    bool failing = take_injected(file_op::close, file, injected_number);
    if (file.memory_source != nullptr || file.memory_sink != nullptr) {
        if (file.state == file_state::writing) write_out(file);
        release(file);
        if (failing) pending_error = injected_number;
        return;
    }
    if (file.state == file_state::writing) flush_to_disk_or_fail(file);
    // Every byte is on the disk now; a failing close is only reported.
    int err = 0;
    if (::close(file.fd) != 0 && errno != EINTR) err = errno;
    file.fd = -1;
    release(file);
    if (failing)
        pending_error = injected_number;
    else if (err != 0)
        pending_error = host_error_number(err, io_context::write, file.name);
}

void file_delete(text_file& file) {
    if (int number = 0; take_injected(file_op::erase, file, number))
        fatal(number, "deleting", file);
    if (file.state != file_state::closed) release(file);
    const std::string host = host_path(file);
    if (::unlink(host.c_str()) != 0)
        fatal(host_error_number(errno, io_context::other, host), "deleting", file);
    file.host_name = host;
    forget_identity(file);
}

namespace {

// Makes the directory's entries durable; failures are ignored (the rename
// has happened and cannot be reported as failed).
void sync_directory(const std::string& dir) {
    int fd = ::open(dir_for_open(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool same_inode(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(dir_for_open(a), &sa) == 0 && ::stat(dir_for_open(b), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Renames without ever replacing: 0 or the error number. The test that the
// target's name is free is the kernel's own, exact and atomic (the link or
// rename fails with EEXIST), so no directory is read and no other run can
// take the name in between.
int rename_no_replace(const std::string& source, const std::string& target) {
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) == 0) {
        if (::unlink(source.c_str()) == 0) return 0;
        int err = errno;
        ::unlink(target.c_str()); // undo: the source keeps its only name
        return host_error_number(err, io_context::other, source);
    }
    int err = errno;
    if (err == EEXIST) return 5;
    if (err != EPERM && err != EOPNOTSUPP && err != ENOTSUP && err != EMLINK)
        return host_error_number(err, io_context::other, target);
#ifdef __linux__
    // No hard links on this filesystem (or a directory): rename atomically
    // without replacing.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    err = errno;
    if (err == EEXIST) return 5;
    // The filesystem cannot rename without replacing either: refuse.
    if (err == EINVAL) return 5;
    return host_error_number(err, io_context::other, target);
#else
    return 5;
#endif
}

} // namespace

void file_rename(text_file& file, std::string_view new_name) {
    if (int number = 0; take_injected(file_op::rename, file, number)) {
        pending_error = number;
        return;
    }
    if (file.state != file_state::closed) {
        pending_error = 5;
        return;
    }
    std::string target(new_name.substr(0, file_name_limit));
    const std::string source = host_path(file);
    struct stat st;
    if (file.name.empty() || ::lstat(source.c_str(), &st) != 0) {
        pending_error = file.name.empty() ? 2 : host_error_number(errno, io_context::other, source);
        return;
    }
    if (target.empty()) {
        pending_error = 2;
        return;
    }
    if (int number = rename_no_replace(source, target); number != 0) {
        pending_error = number;
        return;
    }
    sync_directory(dir_part(target));
    if (!same_inode(dir_part(source), dir_part(target))) sync_directory(dir_part(source));
    file.name = target;
    file.host_name = target;
    if (installed_rename_hook != nullptr) installed_rename_hook(file);
}

bool file_same_host_file(const text_file& a, const text_file& b) {
    const host_identity* ia = identity_of(a);
    const host_identity* ib = identity_of(b);
    return ia != nullptr && ib != nullptr && ia->dev == ib->dev && ia->ino == ib->ino;
}

int last_io_error() {
    int number = pending_error;
    pending_error = 0;
    return number;
}

void file_read_failed(const text_file& file, int error_number) {
    fatal(error_number, "reading", file);
}

// ---- Errors and the end of the run -------------------------------------------------

namespace {

int host_error_number(int err, io_context context, const std::string& name) {
    switch (err) {
    case ENOENT: {
        std::string dir = dir_part(name);
        struct stat st;
        if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return 3;
        return 2;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
    case EMLINK:
        return 5;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case EINVAL:
        return 12;
    case ENXIO:
    case ENODEV:
        return 15;
    case EXDEV:
        return 17;
    case EIO:
        return context == io_context::read ? 100 : context == io_context::write ? 101 : 31;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 101;
    default:
        return 31;
    }
}

// "Runtime error NNN at DOING NAME." at the console's cursor (and on standard
// error when standard output is not a terminal), then the end of the run.
[[noreturn]] void fatal(int number, const char* doing, const text_file& file) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string report = std::string("Runtime error ") + digits + " at " + doing + " " +
                         (file.name.empty() ? std::string("a file without a name") : file.name) +
                         ".";
    put_text(report);
    put_line_end();
    if (!::isatty(1)) {
        report += '\n';
        [[maybe_unused]] int err =
            write_all(2, reinterpret_cast<const unsigned char*>(report.data()), report.size());
    }
    exit_run(number);
}

// A variable that is open is closed as file_close does; the pending error is
// left as it was.
void close_quietly(text_file& file) {
    if (file.state == file_state::closed) return;
    int saved = pending_error;
    file_close(file);
    pending_error = saved;
}

} // namespace

void exit_run(int exit_code) {
    // A second call while the first is finishing (a break request taken by
    // console_finish) skips straight to the end.
    if (!exiting) {
        exiting = true;
        // Best effort: write out what is buffered and close every open file;
        // failures are ignored, nothing here can be fatal.
        std::vector<text_file*> files = open_files;
        for (text_file* file : files) {
            if (file->state == file_state::writing && file->buffer) (void)write_out(*file);
            release(*file);
        }
        file_unlock_work_files();
        console_finish();
    }
    exiting = false;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (installed_hook != nullptr) {
        installed_hook(exit_code);
        std::abort(); // the hook must not return
    }
    std::_Exit(exit_code);
}

// ---- Test seams ------------------------------------------------------------------

namespace {

bool take_injected(file_op op, const text_file& file, int& number) {
    for (auto it = injected.begin(); it != injected.end(); ++it) {
        if (it->op == op && same_any_case(it->name, file.name)) {
            number = it->number;
            injected.erase(it);
            file_failure_waiting = !injected.empty();
            return true;
        }
    }
    return false;
}

} // namespace

bool file_failure_waiting = false;

void inject_file_failure(file_op op, std::string_view name, int error_number) {
    injected.push_back({op, std::string(name), error_number});
    file_failure_waiting = true;
}

void clear_file_failures() {
    injected.clear();
    file_failure_waiting = false;
    installed_rename_hook = nullptr;
}

void set_rename_hook(rename_hook hook) {
    installed_rename_hook = hook;
}

void set_exit_hook(exit_hook hook) {
    installed_hook = hook;
}

// ---- Memory seam -------------------------------------------------------------------

void file_open_memory(text_file& file, std::string_view bytes) {
    close_quietly(file);
    open_with(file, -1, file_state::reading);
    static const unsigned char no_bytes = 0; // an empty view may hold no pointer
    file.memory_source =
        bytes.empty() ? &no_bytes : reinterpret_cast<const unsigned char*>(bytes.data());
    file.memory_size = bytes.size();
    file.memory_taken = 0;
}

void file_create_memory(text_file& file, std::string& sink) {
    close_quietly(file);
    sink.clear();
    open_with(file, -1, file_state::writing);
    file.memory_sink = &sink;
}
