// The start of the process on Windows: descriptors 0, 1 and 2 exist and are
// binary before the run opens anything.
//
// A program started without a console and without redirections (from a GUI,
// a service) has no standard handles, and the C runtime then gives the first
// files it opens those numbers, as on POSIX: each missing one gets the NUL
// device. All three are put in binary mode: the C runtime's default text mode
// would turn each line feed of the headless screen into CR LF, and take a
// byte 26 typed on a piped keyboard for the end of input.
#include "host/host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr DWORD standard_handle_of[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool descriptor_open(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // INVALID_HANDLE_VALUE, or the C runtime's own marks below it for "no console".
    return reinterpret_cast<intptr_t>(handle) > 0;
}

// The lower standard descriptors are open by now, so the open takes `fd`
// itself; the handle of the standard device follows the descriptor.
void fill_descriptor(int fd) {
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0) return;
    if (opened != fd) {
        const bool moved = _dup2(opened, fd) == 0;
        _close(opened);
        if (!moved) return; // the standard handle stays as it was
    }
    SetStdHandle(standard_handle_of[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

} // namespace

void host_start() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!descriptor_open(fd)) fill_descriptor(fd);
        _setmode(fd, _O_BINARY);
    }
}

std::int64_t host_clock_ns() {
    return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
}
