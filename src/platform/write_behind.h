// The write-behind flusher: a file being written is flushed to the disk by a
// thread of its own while the run goes on (used by the file layer only:
// open_files.cpp and text_file_write.cpp).
#pragma once

#include "host/host.h"

#include <cerrno>
#include <cstddef>

// A sync's result that is a failure: special files (a terminal, /dev/full, a
// pipe) and read-only file systems cannot be synchronised, which is no fault.
inline bool sync_failed(int err) {
    return err != 0 && err != EINVAL && err != EROFS;
}

// Called after each write-out of count bytes to the file open at fd.
void flush_behind(host_fd fd, std::size_t count);
// Ends the flushing behind the file at fd, if any, once a flush asked for has
// been made: 0, or the errno of the first flush that failed.
int stop_flush_behind(host_fd fd);
