// The work files' lock: one run at a time makes file.out and file.in in a
// directory and swaps them with the source.
//
// Two runs in one folder at once would otherwise write the same file.out and
// delete each other's file.in. The lock is flock(2) on the working directory
// itself (host_calls.lock), so no lock file is ever left in the user's
// folder, and it is advisory: only Vorn's runs wait for it. The kernel drops
// it with the process, however the process ends; the end of the run gives it
// up once the files' buffers are written out.
#include "platform/console.h"
#include "platform/host_calls.h"
#include "platform/text_file.h"

#include <cerrno>

namespace {

host_fd lock_fd = -1; // the working directory, locked; -1 when no lock is held

} // namespace

void file_lock_work_files() {
    file_unlock_work_files();
    host_fd fd = -1;
    // An unreadable directory: creating file.out will tell.
    if (host_calls.open_directory(".", fd) != 0) return;
    for (;;) {
        const int err = host_calls.lock(fd);
        if (err == 0) {
            lock_fd = fd;
            at_exit_run(file_unlock_work_files, finish_order::first);
            return;
        }
        if (err != EINTR) break;
        // The break handler does not restart system calls, so a Ctrl-C ends
        // the wait with EINTR; console_poll takes the break and ends the run.
        console_poll();
    }
    // A file system that cannot lock (ENOLCK, EOPNOTSUPP, EINVAL: NFS without
    // a lock daemon, some FUSE mounts): the run goes on without the lock
    // rather than refuse to work.
    (void)host_calls.close(fd);
}

void file_unlock_work_files() {
    if (lock_fd < 0) return;
    (void)host_calls.close(lock_fd); // closing the only descriptor gives the lock up
    lock_fd = -1;
}
