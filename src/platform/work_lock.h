// The work files' lock (work_lock.cpp): one run at a time makes file.out and
// file.in in a folder and swaps them with the source.
#pragma once

// The exclusive advisory lock on the working directory, where file.out and
// file.in are made. The kernel drops it when the process ends, so a run
// killed leaves none behind.
enum class lock_attempt : unsigned char {
    locked,         // the lock is held
    held_elsewhere, // another run holds it: file_lock_work_files waits for it
    unsupported,    // the folder's file system cannot lock: the run goes on without
};
// Tries to take the lock without waiting. A working directory that cannot be
// opened to lock it (one that may be written but not read) is the fatal
// "Runtime error 005 at locking the working directory.", as is a lock that
// fails for another reason than the file system's lack of locks.
lock_attempt file_try_lock_work_files();
// Takes the lock, waiting while another run holds it; a break request during
// the wait ends the run (255). After a try that found it held, that try's
// wait; otherwise a try first. Returns locked, or unsupported when the file
// system turns out to have no locks; any other failure is fatal, as in a try.
lock_attempt file_lock_work_files();
// Gives the lock up; nothing when none is held.
void file_unlock_work_files();
