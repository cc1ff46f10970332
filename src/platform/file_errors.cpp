// The file layer's error numbers and the runtime-error report.
#include "platform/file_errors.h"

#include "host/host.h"
#include "platform/console.h"
#include "platform/file_names.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>

namespace {

// ENOENT is 3, "path not found", when the name's directory is not there.
int not_found_number(const std::string& name) {
    const std::string dir = dir_part(name);
    host_file_info info;
    // A bare name such as A.PRG has an empty directory part and gives 2 without a host call. For
    // sub/A.PRG, 3 results when sub is absent or is not a directory.
    if (!dir.empty() &&
        (host_calls.stat(dir.c_str(), info) != 0 || info.kind != host_file_kind::directory))
        return 3;
    return 2;
}

} // namespace

// An err of 0 has no case here and would come out as 31, so call this only after a failure. The
// name matters for ENOENT alone, the context for EIO alone.
int host_error_number(int err, io_context context, const std::string& name) {
    switch (err) {
    case ENOENT:
        return not_found_number(name);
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
#ifdef EDQUOT // not on Windows
    case EDQUOT:
#endif
    case EFBIG:
        return 101;
    default:
        return 31;
    }
}

void report_runtime_error(int number, const char* doing, const std::string& name) {
    // Room for seven characters and the terminator; %03d pads, so 5 prints as 005, and snprintf
    // cuts off anything longer.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string report = std::string("Runtime error ") + digits + " at " + doing + " " +
                         (name.empty() ? std::string("a file without a name") : name) + ".";
    // Must come before end_file_or_run, which does not come back here.
    report_here(report);
    end_file_or_run(number);
}
