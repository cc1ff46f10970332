// Sequential text files in the working directory: the file layer's
// interface. This header holds binding, reading, deleting and renaming
// (text_file.cpp); it includes the headers of creating, writing and closing
// (text_file_write.h), of paths and folders (file_tree.h), of the swap
// (file_swap.h) and of the lock (work_lock.h), and with process.h the
// command line and the end of the run.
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
// Every call to the host goes through host_calls (host/host.h).
#pragma once

#include "platform/file_swap.h"
#include "platform/file_tree.h"
#include "platform/file_variable.h"
#include "platform/process.h"
#include "platform/text_file_write.h"
#include "platform/work_lock.h"

#include <cstddef>
#include <string>
#include <string_view>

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
// The whole of the regular file the variable read, every byte (a diff shows
// the file as it is), read anew under the name it was found under: 0, the
// error number of the open or the read that failed, or source_changed_error
// when the name leads to another file by now, or to that one written to
// since the variable opened it, so that the bytes are not those it read.
int file_read_again(const text_file& file, std::string& bytes);
void file_delete(text_file& file);                            // fatal
void file_rename(text_file& file, std::string_view new_name); // caught
int last_io_error();
// Ends the run with the fatal error of reading the file, as a failed read
// would: for a reader that cannot hold what it has read (no_memory_error).
[[noreturn]] void file_read_failed(const text_file& file, int error_number);
// True when both variables have opened the very same host file (the same
// device and inode), whatever names they found it under.
bool file_same_host_file(const text_file& a, const text_file& b);

// The slow path of file_read_char.
unsigned char file_read_refill(text_file& file);

// The next byte, unchanged; at the end of the data 26, without advancing, so
// every later call gives 26 again. Fatal on failure.
inline unsigned char file_read_char(text_file& file) {
    if (file.next < file.filled) return file.buffer[file.next++];
    return file_read_refill(file);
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
