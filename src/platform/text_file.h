// Sequential text files in the working directory; with process.h, which it
// includes, the command line and the end of the run.
//
// Every operation works in one of two modes. Caught: a failure stores its
// error number as the pending one, which the caller reads with last_io_error()
// right after. Fatal: a failure ends the run at once with
// "Runtime error NNN at LOCATION." at the console's cursor and the error number
// as exit code.
//
// Error numbers: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied (also a rename onto an existing name), 8 not enough memory,
// 100 read fault, 101 disk full, 103 file not open, 104 not open for reading,
// 105 not open for writing; other host failures get other numbers from 1 to
// 255.
//
// A name is the exact name of its file; only a variable bound with
// file_assign_any_case (the source) finds its file without regard to case.
//
// Every call to the host goes through host_calls (host_calls.h).
#pragma once

#include "platform/file_variable.h"
#include "platform/process.h"
#include "platform/short_copy.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// ---- Start of the process --------------------------------------------------

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing), so that no file of the run takes one of
// their numbers. The first thing the program does (standard_descriptors.cpp).
void open_standard_descriptors();

// Start-up of the file layer: a write past the process's file-size limit
// (ulimit -f) then fails as a full disk does instead of ending the process
// with SIGXFSZ (host_calls_posix.cpp).
void files_start();

// The command line and exit_run, the end of the run, are the process's
// (process.h). The file layer's part of the end: bytes still buffered for
// files open for writing are written out, every open variable is closed and
// the work files' lock is given up; the console keeps its content and cursor.

// ---- File operations -------------------------------------------------------

void file_assign(text_file& file, std::string_view name); // never fails
// file_assign for the source: its name then finds the file without regard to
// letter case, the exact spelling first, else the first match in byte order.
void file_assign_any_case(text_file& file, std::string_view name);
// file_assign for a path of any length, which is not cut to 79 characters
// (the files of a check or a diff); with any_case, as file_assign_any_case.
void file_assign_path(text_file& file, std::string_view path, bool any_case);
// Opens a regular file (following links) for reading; anything else (a
// directory, FIFO, device or socket) fails with 5, and nothing waits in open.
void file_open_read(text_file& file); // caught
// Opens standard input for reading, whatever it is (a pipe, a file, a
// terminal): the filter's source. Never fails; a read that fails is fatal.
void file_open_standard_input(text_file& file);
// The whole of the regular file at path, every byte (a diff shows the file as
// it is): 0, or the error number of the open or the read that failed.
int file_read_whole(std::string_view path, std::string& bytes);
// Creates the file as a new regular file of its own: an entry of that name
// that is no directory (a file, a link of either kind, a FIFO) is removed,
// never what it leads to. A directory of that name, and an entry that is or
// leads to a file a variable holds open for reading, fail with 5 before
// anything is removed.
void file_create(text_file& file); // fatal
// Opens the file for writing with no host file behind it: every byte written
// is dropped, and closing never fails. A check of the source makes the same
// pass as a run and writes nothing.
void file_create_discard(text_file& file);
// The same, with every byte written appended to bytes (emptied first).
void file_create_capture(text_file& file, std::string& bytes);
// Opens standard output for writing: the filter's output. Flushed and closed
// as a file is; a write that fails is fatal.
void file_create_standard_output(text_file& file);
void file_write_text(text_file& file, std::string_view text); // fatal
// file_write_blanks (below, fatal) appends that many blanks.
// Closing a file open for writing writes out its buffer and flushes it to the
// disk: a failure of either is the fatal write error, as a failed write is.
// Only the close itself, once every byte reached the disk, is caught.
void file_close(text_file& file);
// file_close of a variable that is open, its errors ignored: the pending
// error stays as it was. For a variable bound or opened anew.
void file_close_quietly(text_file& file);
void file_delete(text_file& file);                            // fatal
void file_rename(text_file& file, std::string_view new_name); // caught
int last_io_error();
// Gives the file open for writing the permission bits and the extended
// attributes (access control lists among them) of the one open for reading
// and, where the process may set them, its owner and group. A failure to set
// the bits or the attributes is kept in permissions_error (a host without
// permission bits has none to fail); an owner or group the process may not
// give stays as created. file_close sets the bits once more after the last
// write-out, before the flush to the disk: a write by a process without the
// privilege to keep them clears the set-ID bits.
void file_copy_permissions(text_file& written, const text_file& read);
// Ends the run with the fatal error of reading the file, as a failed read
// would: for a reader that cannot hold what it has read (no_memory_error).
[[noreturn]] void file_read_failed(const text_file& file, int error_number);
// True when both variables have opened the very same host file (the same
// device and inode), whatever names they found it under.
bool file_same_host_file(const text_file& a, const text_file& b);

// Slow paths of the inline operations below.
unsigned char file_read_refill(text_file& file);
void file_write_flush_and_put(text_file& file, unsigned char byte);
void file_write_blanks_checked(text_file& file, std::size_t count);

// The next byte, unchanged; at the end of the data 26, without advancing, so
// every later call gives 26 again. Fatal on failure.
inline unsigned char file_read_char(text_file& file) {
    if (file.next < file.filled) return file.buffer[file.next++];
    return file_read_refill(file);
}

// Appends one byte unchanged. Fatal on failure.
inline void file_write_char(text_file& file, unsigned char byte) {
    if (file.state == file_state::writing && file.filled < file_buffer_size) {
        file.buffer[file.filled++] = byte;
        return;
    }
    file_write_flush_and_put(file, byte);
}

// ---- The read and write windows ----------------------------------------------
//
// A reader or writer that handles a run of bytes alike works on the buffer
// itself: it asks for the window, reads or writes in it, and then skips or
// commits what it took, which is the same as that many calls of
// file_read_char or file_write_char (none of which would go to the host). An
// empty window (a variable not open for that, or a buffer used up or full)
// leaves the run to those calls, with their refill or write-out, checks and
// errors. Behind either window the buffer keeps short_slack bytes of its own
// (short_copy.h): a store or load of one short piece that starts in the
// window stays inside the buffer, whatever the window's size.

// The room left for writing, from the returned position on: a writer puts
// from 1 to room bytes there and then hands them over with file_write_commit.
inline unsigned char* file_write_room(text_file& file, std::size_t& room) {
    room = file.state == file_state::writing ? file_buffer_size - file.filled : 0;
    return file.buffer.get() + file.filled;
}
inline void file_write_commit(text_file& file, std::size_t count) {
    file.filled += count;
}

// Appends the blanks. Fatal on failure.
inline void file_write_blanks(text_file& file, std::size_t count) {
    std::size_t room = 0;
    unsigned char* to = file_write_room(file, room);
    if (count - 1 < room) { // 0 < count <= room
        fill_short(to, ' ', count);
        file_write_commit(file, count);
        return;
    }
    file_write_blanks_checked(file, count);
}

// The bytes that file_read_char would give next without going to the host:
// those already in the buffer, count of them from the returned position on. A
// reader takes them from there and hands them out with file_read_skip.
inline const unsigned char* file_read_ahead(const text_file& file, std::size_t& count) {
    count = file.next < file.filled ? file.filled - file.next : 0;
    return file.buffer.get() + (count > 0 ? file.next : 0);
}
inline void file_read_skip(text_file& file, std::size_t count) {
    file.next += count;
}

// The same as file_write_char for each of the bytes in turn: what fits in the
// buffer is copied at once, and a byte that finds the buffer full (or the
// variable not open for writing) takes file_write_char's slow path, with its
// checks and write-out, just where that byte would.
inline void file_write_chars(text_file& file, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        if (file.state == file_state::writing && file.filled < file_buffer_size) {
            const std::size_t room = file_buffer_size - file.filled;
            const std::size_t part = count < room ? count : room;
            std::memcpy(file.buffer.get() + file.filled, bytes, part);
            file.filled += part;
            bytes += part;
            count -= part;
        } else {
            file_write_flush_and_put(file, *bytes);
            ++bytes;
            --count;
        }
    }
}

// ---- Paths and folders (file_tree.cpp) ------------------------------------------

enum class path_kind : unsigned char { none, file, folder, other };
// What the path names, following links: nothing (error_number then 2 or 3),
// a regular file, a folder, or something else (a device, a FIFO; or a name
// that cannot be looked at, with its error number).
path_kind file_path_kind(std::string_view path, int& error_number);
// True when the name has no folder part (and, on Windows, no drive).
bool file_name_is_bare(std::string_view path);
// The name's last component.
std::string file_base_name(std::string_view path);

using file_found = void (*)(const std::string& path, void* context);
using file_unreadable = void (*)(const std::string& path, int error_number, void* context);
// Calls found for every regular file below the folder whose name ends in
// ".prg" in any letter case, in the byte order of their paths (the folder's
// path joined to theirs); folders whose names begin with '.' are skipped, and
// links to folders are not followed (a link to a regular file is taken). A
// folder that cannot be listed goes to unreadable, and the walk goes on.
void file_walk_prg(const std::string& folder, file_found found, file_unreadable unreadable,
                   void* context);

// ---- The swap (file_swap.cpp) ------------------------------------------------

// True when the name the variable found its file under still leads to that
// very file (the same device and inode), and not to one that took the name
// since (an editor that saves by writing a new file and renaming it).
bool file_still_named(const text_file& read);

// The step of file_swap that failed.
enum class swap_step : unsigned char {
    done,    // the swap was made
    keep,    // the source could not be given its second name: nothing changed
    changed, // the source's name leads to another file, or none: nothing changed
    replace, // the written file could not take the source's name: undone
    undo,    // replace or changed, but the second name could not be taken away again
    sync,    // made, but the folder's new entries could not be made durable
};

// Puts the written file in the place of the read one, both closed: the read
// file first gets the second name keep_name (a hard link, or a copy where the
// file system has none), then the written file takes the read file's name in
// one step that replaces it, and only while that name still leads to the
// file that was read. At every moment the read file's name holds one of the
// two files; a step that fails undoes the ones before it. Caught: the number
// of the failure is the pending error (source_changed_error when the name
// leads elsewhere). The variables take their new names.
swap_step file_swap(text_file& read, text_file& written, std::string_view keep_name);

// ---- The work files' lock (work_lock.cpp) ------------------------------------

// The exclusive advisory lock on the working directory, where file.out and
// file.in are made. The kernel drops it when the process ends, so a run
// killed leaves none behind.
enum class lock_attempt : unsigned char {
    locked,         // the lock is held
    held_elsewhere, // another run holds it: file_lock_work_files waits for it
    unsupported,    // the folder's file system cannot lock: the run goes on without
};
// Tries to take the lock without waiting. A working directory that cannot be
// opened to lock it (one that may be written but not read) is the fatal
// "Runtime error 005 at locking the working directory.", as is a lock that
// fails for another reason than the file system's lack of locks.
lock_attempt file_try_lock_work_files();
// Takes the lock, waiting while another run holds it; a break request during
// the wait ends the run (255). After a try that found it held, that try's
// wait; otherwise a try first (nothing to wait for when it is unsupported).
void file_lock_work_files();
// Gives the lock up; nothing when none is held.
void file_unlock_work_files();
