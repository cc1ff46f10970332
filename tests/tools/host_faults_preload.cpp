// A library preloaded into the built program (LD_PRELOAD) by the end-to-end
// test of the POSIX host's own error paths (tests/e2e/host_faults.sh): it
// stands in front of write(2) and close(2), so that the host entries
// (src/host/posix/host_calls.cpp) meet results that no real disk gives on demand, and
// take them the way they take a real one. Each fault is chosen by an
// environment variable that names a file by its last component, and applies
// to every descriptor open on a file of that name (as /proc/self/fd tells):
//
//   VORN_FAULT_WRITE_NOTHING=NAME  a write of one byte or more takes no byte
//                                  and reports no error (returns 0)
//   VORN_FAULT_CLOSE_EIO=NAME      a close closes the descriptor, then
//                                  reports EIO, as after a failed write-back
//
// Every other call goes on to the next definition (the C library's, or the
// sanitizer's when its runtime comes first in the preload list). Linux only:
// RTLD_NEXT and /proc/self/fd. Async-signal-safe where the program needs it
// (a signal handler writes the terminal's close sequence): no allocation, no
// stdio.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// True when the variable is set and fd is open on a file of the name it holds.
bool names_file(int fd, const char* variable) {
    const char* wanted = std::getenv(variable);
    if (wanted == nullptr || *wanted == '\0' || fd < 0) return false;
    char link[32] = "/proc/self/fd/";
    char digits[16];
    std::size_t count = 0;
    for (int n = fd; count == 0 || n > 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    std::size_t at = std::strlen(link);
    while (count > 0) link[at++] = digits[--count];
    link[at] = '\0';
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash == nullptr ? target : slash + 1, wanted) == 0;
}

template <class Function> Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    using write_function = ssize_t (*)(int, const void*, size_t);
    static const auto real = next_definition<write_function>("write");
    if (size > 0 && names_file(fd, "VORN_FAULT_WRITE_NOTHING")) return 0;
    return real(fd, bytes, size);
}

extern "C" int close(int fd) {
    using close_function = int (*)(int);
    static const auto real = next_definition<close_function>("close");
    const bool fails = names_file(fd, "VORN_FAULT_CLOSE_EIO"); // asked before it is gone
    const int result = real(fd);
    if (!fails || result != 0) return result;
    errno = EIO;
    return -1;
}
