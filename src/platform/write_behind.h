// The write-behind flusher: a file being written is flushed to the disk by a
// thread of its own while the run goes on (used by text_file.cpp only).
#pragma once

#include "host/host.h"

#include <cstddef>

// Called after each write-out of count bytes to the file open at fd.
void flush_behind(host_fd fd, std::size_t count);
// Ends the flushing behind the file at fd, if any, once a flush asked for has
// been made: 0, or the errno of the first flush that failed.
int stop_flush_behind(host_fd fd);
