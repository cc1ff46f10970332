// The start of the process on a POSIX host: descriptors 0, 1 and 2 are made
// to exist before the run opens anything; and the host's clock.
//
// A program started with one of them closed (`vorn TEST <&-`, a daemon, a
// careless parent) would otherwise get that number for the first file it
// opens: the source would become standard input, and the key reads of the
// introductory screen would eat its first bytes; file.out would become
// standard output, and the final screen would be written into it.
#include "host/host.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool descriptor_open(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// An open takes the lowest free number, and the lower standard descriptors
// are open by now, so what opens here gets `fd` itself.
void fill_descriptor(int fd) {
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) >= 0) return;
    // No /dev/null (a bare chroot): the root directory holds the number
    // instead. A read of it fails at once, which the keyboard takes as the
    // end of input; a write fails as it would on the closed descriptor.
    open("/", O_RDONLY | O_DIRECTORY);
}

} // namespace

// A write past the process's file-size limit (ulimit -f) then fails with
// EFBIG, a full disk, instead of ending the process with SIGXFSZ.
void host_start() {
    for (int fd = 0; fd <= 2; ++fd)
        if (!descriptor_open(fd)) fill_descriptor(fd);
    ::signal(SIGXFSZ, SIG_IGN);
}

std::int64_t host_clock_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
