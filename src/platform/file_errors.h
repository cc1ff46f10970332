// The file layer's error numbers and the runtime-error report.
//
// Host failures, errno values (host/host.h), become the numbers the file
// operations give (text_file.h):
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
#pragma once

#include <string>

enum class io_context : unsigned char { read, write, other };

// The number of the host failure err in an operation of that kind on the
// named file.
int host_error_number(int err, io_context context, const std::string& name);

// "Runtime error NNN at DOING NAME." at the console's cursor (and, through
// report_line, on standard error when the run is headless), then the end of
// the run with the number as exit code (or of the work on one file of many,
// process.h). An empty name is "a file without a name".
[[noreturn]] void report_runtime_error(int number, const char* doing, const std::string& name);
