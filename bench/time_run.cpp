// Runs one command and reports its wall time and peak resident memory.
//
//   vorn_time_run [-i IN] [-o OUT] [-r REPORT] -- COMMAND [ARG...]
//
// The command's standard input comes from IN and its standard output goes to
// OUT (truncated) when they are given, else they are inherited. When it ends,
// one line "SECONDS MAXRSS_KIB EXIT" is appended to REPORT (or written to
// standard error): the wall time from just before the fork to the end of the
// wait, and the peak resident set of the command as wait4 reports it. The
// exit status is the command's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s [-i IN] [-o OUT] [-r REPORT] -- COMMAND [ARG...]\n", self);
    return 2;
}

void redirect(const char* path, int flags, int target) {
    const int fd = ::open(path, flags, 0666);
    if (fd < 0 || ::dup2(fd, target) < 0) {
        std::perror(path);
        ::_exit(127);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* report = nullptr;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) return usage(argv[0]);
        if (std::strcmp(argv[i], "-i") == 0)
            in = argv[i + 1];
        else if (std::strcmp(argv[i], "-o") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "-r") == 0)
            report = argv[i + 1];
        else
            return usage(argv[0]);
    }
    if (i + 1 >= argc) return usage(argv[0]);
    char** command = argv + i + 1;

    const double start = now_seconds();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        if (in != nullptr) redirect(in, O_RDONLY, 0);
        if (out != nullptr) redirect(out, O_WRONLY | O_CREAT | O_TRUNC, 1);
        ::execvp(command[0], command);
        std::perror(command[0]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 1;
        }
    }
    const double seconds = now_seconds() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    std::FILE* sink = report != nullptr ? std::fopen(report, "a") : stderr;
    if (sink == nullptr) {
        std::perror(report);
        return 1;
    }
    std::fprintf(sink, "%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
    if (sink != stderr) std::fclose(sink);
    return code;
}
