// The work files' lock: one run at a time makes file.out and file.in in a
// directory and swaps them with the source.
//
// Two runs in one folder at once would otherwise write the same file.out and
// delete each other's file.in. The lock is flock(2) on the working directory
// itself (host_calls.lock), so no lock file is ever left in the user's
// folder, and it is advisory: only Vorn's runs wait for it. The kernel drops
// it with the process, however the process ends; the end of the run gives it
// up once the files' buffers are written out. A first try never waits, so
// that the run can say what it waits for before it does.
#include "platform/work_lock.h"

#include "host/host.h"
#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/process.h"

#include <cerrno>
#include <utility>

namespace {

host_fd lock_fd = -1; // the working directory, locked; -1 when no lock is held
host_fd wait_fd = -1; // the working directory, opened by a try that found the lock held

// A file system that cannot lock (NFS without a lock daemon, some FUSE mounts).
bool locks_unsupported(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS;
}

void hold(host_fd fd) {
    lock_fd = fd;
    at_exit_run(file_unlock_work_files, finish_order::first);
}

// A lock that failed: the run goes on unlocked where the file system has no
// locks, and stops on any other failure.
lock_attempt lock_failed(host_fd fd, int err) {
    (void)host_calls.close(fd);
    if (locks_unsupported(err)) return lock_attempt::unsupported;
    report_runtime_error(host_error_number(err, io_context::other, "."), "locking",
                         "the working directory");
}

} // namespace

// A folder that cannot be opened (one the user may write but not read, mode
// 733) cannot be locked: the run stops there, before it writes anything,
// rather than work unlocked in silence.
lock_attempt file_try_lock_work_files() {
    file_unlock_work_files();
    host_fd fd = -1;
    if (const int err = host_calls.open_directory(".", fd); err != 0)
        report_runtime_error(host_error_number(err, io_context::other, "."), "locking",
                             "the working directory");
    const int err = host_calls.lock(fd, false);
    if (err == 0) {
        hold(fd);
        return lock_attempt::locked;
    }
    if (err == EWOULDBLOCK) {
        wait_fd = fd;
        return lock_attempt::held_elsewhere;
    }
    return lock_failed(fd, err);
}

lock_attempt file_lock_work_files() {
    if (wait_fd < 0) {
        const lock_attempt tried = file_try_lock_work_files();
        if (tried != lock_attempt::held_elsewhere) return tried;
    }
    const host_fd fd = std::exchange(wait_fd, -1);
    for (;;) {
        const int err = host_calls.lock(fd, true);
        if (err == 0) {
            hold(fd);
            return lock_attempt::locked;
        }
        // The break handler does not restart system calls, so a Ctrl-C ends
        // the wait with EINTR; console_poll takes the break and ends the run.
        if (err != EINTR) return lock_failed(fd, err);
        console_poll();
    }
}

void file_unlock_work_files() {
    if (wait_fd >= 0) {
        (void)host_calls.close(wait_fd);
        wait_fd = -1;
    }
    if (lock_fd < 0) return;
    (void)host_calls.close(lock_fd); // closing the only descriptor gives the lock up
    lock_fd = -1;
}
