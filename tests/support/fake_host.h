// A fake host for the tests, the benchmarks and the fuzz target. It takes the
// place of the host calls (src/host/host.h) and hands each call on
// to the real host, unless a test told it otherwise:
// - a call fails with an errno value, where the host's own failure would come
//   from: the file layer above takes the failure the way it takes a real one;
// - a full disk: writes to a file stop at a size;
// - a call is slowed down, or followed by an action (a test requests a break
//   there, as a Ctrl-C at that moment would);
// - what set_owner was asked for, call by call;
// - memory files: a source read from bytes in memory and a file written into
//   a string, for a pipeline without a disk;
// - the end of the process: a hook instead (a test throws from it).
//
// The file a call is about is the name it is given (for link and the
// renames the first), or for a call on an open file the name that
// file was opened or created under. A test names it without regard to case;
// "" names every file. The fake is in place from the start of a program that
// links it, passing every call through that no test asked for.
#pragma once

#include "host/host.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entries of host_calls that the fake can fail, slow down or count.
enum class host_call : unsigned char {
    stat,
    lstat,
    list_directory,
    unlink,
    link,
    rename_exclusive,
    rename_replace,
    rename_exchange,
    open_read,
    make_blocking,
    create_new,
    open_directory,
    close,
    fstat,
    read,
    write,
    sync,      // the sync at close
    sync_data, // the flushes behind the writes
    set_owner,
    set_mode,
    copy_attributes,
    lock,
    process_user,
};

// The call of that entry on the file fails with the errno value once `after`
// such calls have gone through; once only. A close fails after it has closed
// the file (its bytes are on the disk by then); every other call that fails
// does nothing.
void fail_host_call(host_call call, std::string_view file, int error, int after = 0);
// Writes to the file stop once it holds `bytes` bytes since its creation: the
// write that reaches the mark is cut short there, and every later one fails
// with ENOSPC, as on a full disk.
void fill_disk_at(std::string_view file, std::size_t bytes);
// Every call of that entry on the file waits that long first.
void slow_host_call(host_call call, std::string_view file, std::chrono::milliseconds delay);
// After every call of that entry on the file that succeeded, the action runs.
void after_host_call(host_call call, std::string_view file, void (*action)());
// Once `count` more calls of any entry have been made (whatever their file
// and result), the action runs after the last of them, once: a test that
// throws from it stops the program there, as a kill would.
void after_host_calls(int count, void (*action)());
// The calls of that entry on the file since the last clear_host_failures.
int host_calls_made(host_call call, std::string_view file);
// The owner and group that each set_owner call on the file asked for (failed
// ones too), in order, since the last clear_host_failures.
struct owner_request {
    std::uint32_t owner;
    std::uint32_t group;
};
std::vector<owner_request> owner_requests(std::string_view file);
// Failures given to fail_host_call that have not fired yet.
std::size_t host_failures_waiting();
// Drops every failure, full disk, slow call, action and count.
void clear_host_failures();

// A memory file that opening the exact name for reading finds: a regular
// file holding the bytes, which must outlive its reading.
void fake_source(std::string_view name, std::string_view bytes);
// Creating the exact name makes a memory file whose bytes go to the string
// (emptied by the creation). The name never exists for the host's other
// calls.
void fake_sink(std::string_view name, std::string& bytes);
// Forgets every memory file.
void clear_fake_files();

// exit_run calls the hook instead of ending the process; the hook must not
// return (a test throws from it). nullptr puts the host's own end back.
using exit_hook = void (*)(int exit_code);
void set_exit_hook(exit_hook hook);
