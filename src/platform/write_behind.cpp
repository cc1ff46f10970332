// The write-behind flusher.
//
// file_close makes a written file durable with a sync, because the file is
// about to take the source's name. On a big file that sync would find every
// byte still to be written to the disk, and the run would wait for all of it
// at the end. So a file being written is flushed behind the writes instead:
// after every write_behind_step bytes written out, a thread of its own syncs
// the file's data while the run goes on, and the sync at close finds little
// left. A flush that fails is remembered and reported by file_close, as the
// sync's own failure would be (the kernel reports a failed write-back once,
// so the sync after it might not).
//
// One file at a time is flushed behind; Vorn writes only one.
#include "platform/write_behind.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t write_behind_step = std::size_t{4} << 20;

struct write_behind_state {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    host_fd fd = -1;           // the file flushed behind, or none
    host_fd counted = -1;      // the file whose bytes unflushed counts
    bool flush_due = false;    // a flush was asked for and not yet started
    bool stopping = false;     // the worker is to end
    int error = 0;             // errno of the first flush that failed
    std::size_t unflushed = 0; // bytes written out since the last flush was asked for
};
write_behind_state behind;

// A flush asked for is made even when the worker is told to stop meanwhile,
// so that file_close sees what it found.
void write_behind_loop() {
    // Signals (a break, a resized or resumed terminal) are for the main
    // thread, which may be waiting in a system call they are to interrupt.
    host_calls.quiet_thread();
    std::unique_lock<std::mutex> guard(behind.lock);
    for (;;) {
        behind.wake.wait(guard, [] { return behind.flush_due || behind.stopping; });
        if (!behind.flush_due) return; // stopping: the sync at close does the rest
        behind.flush_due = false;
        const host_fd fd = behind.fd;
        guard.unlock();
        const int err = host_calls.sync_data(fd);
        guard.lock();
        if (sync_failed(err) && behind.error == 0) behind.error = err;
    }
}

bool start_worker(host_fd fd) {
    behind.fd = fd;
    try {
        behind.worker = std::thread(write_behind_loop);
    } catch (const std::system_error&) {
        // No thread to be had: the sync at close does all of it.
        behind.fd = -1;
        return false;
    }
    return true;
}

} // namespace

void flush_behind(host_fd fd, std::size_t count) {
    if (behind.fd != -1 && behind.fd != fd) return;
    if (behind.counted != fd) {
        behind.counted = fd;
        behind.unflushed = 0;
    }
    behind.unflushed += count;
    if (behind.unflushed < write_behind_step) return;
    behind.unflushed = 0;
    if (behind.fd == -1 && !start_worker(fd)) return;
    {
        std::lock_guard<std::mutex> guard(behind.lock);
        behind.flush_due = true;
    }
    behind.wake.notify_one();
}

int stop_flush_behind(host_fd fd) {
    if (behind.counted == fd) {
        behind.counted = -1;
        behind.unflushed = 0;
    }
    if (behind.fd == -1 || behind.fd != fd) return 0;
    {
        std::lock_guard<std::mutex> guard(behind.lock);
        behind.stopping = true;
    }
    behind.wake.notify_one();
    behind.worker.join();
    const int err = behind.error;
    behind.fd = -1;
    behind.flush_due = behind.stopping = false;
    behind.error = 0;
    return err;
}
