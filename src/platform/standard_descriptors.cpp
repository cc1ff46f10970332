// The start of the process: descriptors 0, 1 and 2 are made to exist before
// the run opens anything.
//
// A program started with one of them closed (`vorn TEST <&-`, a daemon, a
// careless parent) would otherwise get that number for the first file it
// opens: the source would become standard input, and the key reads of the
// introductory screen would eat its first bytes; file.out would become
// standard output, and the final screen would be written into it.
#include "platform/text_file.h"

#include <cerrno>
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

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (!descriptor_open(fd)) fill_descriptor(fd);
}
