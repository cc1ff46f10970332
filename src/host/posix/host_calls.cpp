// The host calls on a POSIX host: each entry of host_calls is one system call
// (or one tried again after an interruption), its result turned into the
// table's terms.
#include "host/host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <vector>

namespace {

host_file_info info_of(const struct stat& st) {
    host_file_info info;
    if (S_ISREG(st.st_mode)) {
        info.kind = host_file_kind::regular;
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = host_file_kind::directory;
    } else if (S_ISLNK(st.st_mode)) {
        info.kind = host_file_kind::link;
    }
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    info.owner = static_cast<std::uint32_t>(st.st_uid);
    info.group = static_cast<std::uint32_t>(st.st_gid);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return info;
}

// 0, or errno after a call that gave -1.
int result_of(int returned) {
    return returned == 0 ? 0 : errno;
}

int posix_stat(const char* path, host_file_info& info) {
    struct stat st;
    if (::stat(path, &st) != 0) return errno;
    info = info_of(st);
    return 0;
}

int posix_lstat(const char* path, host_file_info& info) {
    struct stat st;
    if (::lstat(path, &st) != 0) return errno;
    info = info_of(st);
    return 0;
}

int posix_list_directory(const char* dir, void (*each)(const char* name, void* context),
                         void* context) {
    DIR* d = ::opendir(dir);
    if (d == nullptr) return errno;
    // readdir gives null both at the end and on an error, which only errno
    // tells apart: a listing cut short is a failure, not a short folder.
    int err = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (e == nullptr) {
            err = errno;
            break;
        }
        each(e->d_name, context);
    }
    ::closedir(d);
    return err;
}

int posix_stored_name(const char* path, std::string& name) {
    const char* slash = std::strrchr(path, '/');
    name = slash == nullptr ? path : slash + 1;
    return 0;
}

int posix_unlink(const char* path) {
    return result_of(::unlink(path));
}

int posix_link(const char* from, const char* to) {
    return result_of(::linkat(AT_FDCWD, from, AT_FDCWD, to, 0));
}

int posix_rename_exclusive(const char* from, const char* to) {
#ifdef __linux__
    return result_of(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    (void)from;
    (void)to;
    return ENOSYS;
#endif
}

int posix_rename_replace(const char* from, const char* to) {
    return result_of(::rename(from, to));
}

int posix_rename_exchange(const char* a, const char* b) {
#ifdef __linux__
    return result_of(::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE));
#else
    (void)a;
    (void)b;
    return ENOSYS;
#endif
}

int open_with_flags(const char* path, int flags, host_fd& fd, mode_t mode = 0) {
    int opened;
    do opened = ::open(path, flags | O_CLOEXEC, mode);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) return errno;
    fd = opened;
    return 0;
}

int posix_open_read(const char* path, host_fd& fd) {
    return open_with_flags(path, O_RDONLY | O_NONBLOCK, fd);
}

int posix_make_blocking(host_fd fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    return result_of(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

// For the user alone at first: the file layer gives it the source's
// permissions right after, and a file system that refuses them leaves no
// file that others may read.
int posix_create_new(const char* path, host_fd& fd) {
    return open_with_flags(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, fd, 0600);
}

int posix_open_directory(const char* path, host_fd& fd) {
    return open_with_flags(path, O_RDONLY | O_DIRECTORY, fd);
}

// An interrupted close has closed the descriptor on Linux: not a failure.
int posix_close(host_fd fd) {
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
}

int posix_fstat(host_fd fd, host_file_info& info) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    info = info_of(st);
    return 0;
}

int posix_read(host_fd fd, unsigned char* buffer, std::size_t size, std::size_t& got) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

// A standard output left non-blocking by another program (a terminal shared
// with one) is waited for, as a blocking one would be.
int posix_write(host_fd fd, const unsigned char* bytes, std::size_t size, std::size_t& wrote) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n >= 0) {
            wrote = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        pollfd ready{fd, POLLOUT, 0};
        (void)::poll(&ready, 1, -1);
    }
}

int posix_sync(host_fd fd) {
    return result_of(::fsync(fd));
}

int posix_sync_data(host_fd fd) {
    return result_of(::fdatasync(fd));
}

int posix_set_owner(host_fd fd, std::uint32_t owner, std::uint32_t group) {
    const auto uid = owner == host_same_owner ? static_cast<uid_t>(-1) : static_cast<uid_t>(owner);
    return result_of(::fchown(fd, uid, static_cast<gid_t>(group)));
}

int posix_set_mode(host_fd fd, std::uint32_t mode) {
    return result_of(::fchmod(fd, static_cast<mode_t>(mode)));
}

#ifdef __linux__
// An attribute the file system of the copy cannot keep, or one the process
// may not set (security.* and trusted.* for a user who is not root), is left
// out, as editors leave it out when they save.
bool attribute_left_out(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM || err == EACCES || err == ENODATA;
}

// The names of the attributes of fd, each ended by a NUL; 0 or the errno.
int attribute_names(host_fd fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno;
        names.resize(static_cast<std::size_t>(size));
        if (size == 0) return 0;
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno; // ERANGE: one was added meanwhile
    }
}

int copy_attribute(host_fd from, host_fd to, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) return errno;
        if (size == 0) { // a second call of size 0 would ask for the size again
            value.clear();
            break;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return errno;
    }
    return result_of(::fsetxattr(to, name, value.data(), value.size(), 0));
}
#endif

int posix_copy_attributes(host_fd from, host_fd to) {
#ifdef __linux__
    std::vector<char> names;
    if (const int err = attribute_names(from, names); err != 0)
        return attribute_left_out(err) ? 0 : err;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const int err = copy_attribute(from, to, names.data() + at, value);
        if (err != 0 && !attribute_left_out(err)) return err;
    }
    return 0;
#else
    (void)from;
    (void)to;
    return 0;
#endif
}

int posix_lock(host_fd fd, bool wait) {
    return result_of(::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)); // EWOULDBLOCK when held
}

int posix_process_user(std::uint32_t& user) {
    user = static_cast<std::uint32_t>(::geteuid());
    return 0;
}

void posix_quiet_thread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void posix_end_process(int exit_code) {
    std::_Exit(exit_code);
}

constexpr host_call_table posix_calls = {
    .stat = posix_stat,
    .lstat = posix_lstat,
    .list_directory = posix_list_directory,
    .stored_name = posix_stored_name,
    .unlink = posix_unlink,
    .link = posix_link,
    .rename_exclusive = posix_rename_exclusive,
    .rename_replace = posix_rename_replace,
    .rename_exchange = posix_rename_exchange,
    .open_read = posix_open_read,
    .make_blocking = posix_make_blocking,
    .create_new = posix_create_new,
    .open_directory = posix_open_directory,
    .close = posix_close,
    .fstat = posix_fstat,
    .read = posix_read,
    .write = posix_write,
    .sync = posix_sync,
    .sync_data = posix_sync_data,
    .set_owner = posix_set_owner,
    .set_mode = posix_set_mode,
    .copy_attributes = posix_copy_attributes,
    .lock = posix_lock,
    .process_user = posix_process_user,
    .quiet_thread = posix_quiet_thread,
    .end_process = posix_end_process,
};

} // namespace

const host_call_table host_call_defaults = posix_calls;
host_call_table host_calls = posix_calls;

bool host_path_separator(char c) {
    return c == '/';
}

std::size_t host_drive_length(const std::string&) {
    return 0;
}
