// The host: everything Vorn asks of the operating system, in one contract
// that each system's folder fulfils (src/host/posix, src/host/win32); the
// build takes the folder of the system it builds for. Nothing above this
// folder calls the system itself.
//
// Sections: the file calls (a table of function pointers), the terminal, the
// clock, the start of the process, and the entry point.
//
// ---- The file calls ----
//
// The file layer (src/platform's text files, file names, the swap, the lock,
// the flush behind the writes), the standard output and error, and the end of
// the process (process.cpp) call the host only through host_calls, so that
// - a test can swap an entry: a failure then comes from the very call a real
//   one would come from, and takes the same way through the file layer
//   (tests/support/fake_host.h wraps the whole table for that);
// - another host (Win32) fills the same table: the signatures name no POSIX
//   type. A file is a host_fd, a small number the host hands out; what the
//   host says about a name or a file is a host_file_info; a failure is an
//   errno value (<cerrno>), which a host of another kind gives for its own
//   errors. The file layer turns those into its error numbers.
//
// Each entry returns 0 or the errno value of its failure. An interrupted call
// is repeated by the entry itself (EINTR never comes back), but for lock,
// whose caller looks for a break request between the tries.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using host_fd = int;

enum class host_file_kind : unsigned char { regular, directory, link, other };

// What the host says about a name or an open file.
struct host_file_info {
    host_file_kind kind = host_file_kind::other;
    std::uint64_t device = 0; // with inode, the file's identity on the host
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits, 07777 at most
    std::uint32_t owner = 0; // user and group numbers
    std::uint32_t group = 0;
    // With the identity, what tells a file written to in place (an editor
    // that saves into the same file) from one left alone: its size and the
    // time its contents last changed, in the host's own units.
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};

// set_owner with this for the owner changes only the group.
inline constexpr std::uint32_t host_same_owner = 0xFFFFFFFFu;

struct host_call_table {
    // ---- Names ----
    // What a name leads to (following links) or is itself (not following).
    int (*stat)(const char* path, host_file_info& info);
    int (*lstat)(const char* path, host_file_info& info);
    // Calls each(name, context) for every entry of the directory.
    int (*list_directory)(const char* dir, void (*each)(const char* name, void* context),
                          void* context);
    // The last component of an existing name as its directory spells it. A
    // host whose names are exact gives the name's own; one that finds names
    // without regard to case (Windows) the stored spelling, which a file
    // taking the name's place is to keep.
    int (*stored_name)(const char* path, std::string& name);
    int (*unlink)(const char* path);
    // A second name for the file (a hard link); fails with EEXIST when the
    // new name is taken.
    int (*link)(const char* from, const char* to);
    // Renames without ever replacing: EEXIST when the new name is taken;
    // EINVAL or ENOSYS where the host or its file system cannot do that.
    int (*rename_exclusive)(const char* from, const char* to);
    // Renames in one step that replaces a file of the new name: at every
    // moment the new name holds the old file or the renamed one.
    int (*rename_replace)(const char* from, const char* to);
    // Swaps the files of two names in one step; ENOSYS, EINVAL or EOPNOTSUPP
    // where the host or its file system cannot.
    int (*rename_exchange)(const char* a, const char* b);

    // ---- Opening and closing ----
    // Opens for reading without waiting in the open (for a writer of a FIFO,
    // a device); make_blocking then makes reads wait for their bytes.
    int (*open_read)(const char* path, host_fd& fd);
    int (*make_blocking)(host_fd fd);
    // Creates a new file for writing, never through a link: EEXIST when the
    // name is taken.
    int (*create_new)(const char* path, host_fd& fd);
    // Opens a directory, to sync or lock it.
    int (*open_directory)(const char* path, host_fd& fd);
    int (*close)(host_fd fd);

    // ---- Open files ----
    int (*fstat)(host_fd fd, host_file_info& info);
    // Up to size bytes into buffer; got is 0 at the end of the data.
    int (*read)(host_fd fd, unsigned char* buffer, std::size_t size, std::size_t& got);
    // Up to size bytes; wrote may be fewer (a full disk gives a short write,
    // then ENOSPC).
    int (*write)(host_fd fd, const unsigned char* bytes, std::size_t size, std::size_t& wrote);
    // Every byte and the file's own data on the disk (fsync); the bytes only
    // (fdatasync), for the flushes behind the writes.
    int (*sync)(host_fd fd);
    int (*sync_data)(host_fd fd);
    int (*set_owner)(host_fd fd, std::uint32_t owner, std::uint32_t group);
    // ENOSYS where the host keeps no permission bits.
    int (*set_mode)(host_fd fd, std::uint32_t mode);
    // Gives the file open at `to` the extended attributes (access control
    // lists among them) of the one open at `from`, as far as the file system
    // of `to` keeps them; those it cannot keep, or that the process may not
    // set, are left out. 0, or the errno of a failure of another kind.
    int (*copy_attributes)(host_fd from, host_fd to);
    // An exclusive advisory lock. Waiting for it: EINTR when a signal ended
    // the wait. Not waiting: EWOULDBLOCK when another process holds it.
    int (*lock)(host_fd fd, bool wait);

    // ---- The process ----
    // The user the process acts as (its effective user id); ENOSYS on a host
    // without user numbers.
    int (*process_user)(std::uint32_t& user);
    // Keeps the calling thread (not the main one) out of the signals meant
    // for the main thread.
    void (*quiet_thread)();
    // Ends the process with the exit code. Must not return; one that does
    // (a test's) ends the process by abort.
    void (*end_process)(int exit_code);
};

// The table every call goes through; it starts as host_call_defaults.
extern host_call_table host_calls;
// The host's own calls, for a test that wraps them or puts them back.
extern const host_call_table host_call_defaults;

// How the host writes names: whether the character separates a name's
// components ('/' on POSIX; '/' and '\\' on Windows), and how many characters
// at the start of a name are a drive ("C:" on Windows, none on POSIX). Pure:
// no call to the host.
bool host_path_separator(char c);
std::size_t host_drive_length(const std::string& name);

inline constexpr host_fd standard_input = 0;
inline constexpr host_fd standard_output = 1;
inline constexpr host_fd standard_error = 2;

// Writes all the bytes through host_calls.write, over short writes: 0 or the
// errno of the failure (ENOSPC for a write that took no byte).
inline int host_write_all(host_fd fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t wrote = 0;
        if (const int err = host_calls.write(fd, bytes, count, wrote); err != 0) return err;
        if (wrote == 0) return ENOSPC;
        bytes += wrote;
        count -= wrote;
    }
    return 0;
}

// ---- The terminal ----------------------------------------------------------
//
// What the terminal driver (src/platform/terminal.cpp) decides on and
// works with: the facts of the terminal, the keyboard's modes, the window's
// size, the keys, and giving the terminal back. The bytes shown go through
// host_calls.write to standard output.

struct host_terminal_facts {
    bool output = false;   // standard output is a terminal (a console on Windows)
    bool keyboard = false; // standard input is one
    std::string term;      // TERM, when term_set
    bool term_set = false;
    std::string no_color; // NO_COLOR, when no_color_set
    bool no_color_set = false;
    // The locale's codeset; empty when the environment names a locale the
    // host does not have, whose name is then locale_name.
    std::string codeset;
    std::string locale_name;
};
host_terminal_facts host_probe_terminal();

// Installs the handler of Ctrl-C (it sets host_break_requested); when the
// terminal is drawn on, also those that give the terminal back on every
// signal that ends the process from outside and then die by it, and those
// of a stop (Ctrl-Z), a continue and a resize.
void host_install_handlers(bool drawing);
// The terminal is the run's: the keyboard's modes saved and its echo turned
// off (with `keyboard`), and on Windows the console's modes and code page.
void host_terminal_open(bool keyboard);
// The window's size; 80 x 25 for a terminal that does not tell.
void host_window_size(int& columns, int& rows);
// A resize or a continue asked for the whole screen anew: seen, or taken.
bool host_redraw_requested();
bool host_take_redraw_request();
// Raw keyboard mode (no echo, no line editing, no signals from keys) for a
// key wait; off goes back to the quiet mode of the run (no echo, Ctrl-C a
// signal).
void host_keyboard_raw(bool on);
// A byte typed in a key wait in raw mode, where the terminal's keys raise no
// signals: true when it is the terminal's suspend key (Ctrl-Z, byte 26, or
// what `stty susp` made it). The job is then stopped as Ctrl-Z stops it while
// the run works (the terminal given back first) and the call returns once it
// is continued, with the raw mode taken back and a redraw due. The quit key
// (Ctrl-\, or what `stty quit` made it) raises SIGQUIT as it does while the
// run works, which ends the run with the terminal given back. Windows has no
// job control: there Ctrl-Z is only dropped, so that it is not taken for a
// character.
bool host_signal_key(int byte);
// The bytes that give the terminal back (the attributes reset, the cursor
// shown and below what was drawn), as the driver last made them: written by
// host_terminal_close and by every signal that ends or stops the process.
inline constexpr std::size_t host_release_bytes_max = 32;
void host_set_release_bytes(std::string_view bytes);
// Gives the terminal back: the user's modes (the keys typed and not read are
// dropped), then the release bytes. Only the first call acts.
void host_terminal_close();
// Up to `size` key bytes from fd: the count; 0 at the end of input (or an
// error); -1 when nothing came within timeout_ms (timeout_ms < 0: wait for
// ever); -2 when a signal interrupted the wait.
int host_read_keys(int fd, unsigned char* buffer, int size, int timeout_ms);
// As host_read_keys, for keys from a file, a pipe, a FIFO or a socket: the
// bytes of one line at most, up to and including its LF, and the rest left in
// fd for the next reader (the shell's next `read`, a `cat` after the run). A
// file that can seek is read a buffer at a time and the offset put back to
// the byte after the LF; any other is read a byte at a time, as the shell's
// `read` does. Fewer bytes, without the LF, at the end of the input, at
// `size`, or when the wait for the rest of the line ran out of time or was
// interrupted after part of it: the next call reads on in the same line.
int host_read_key_line(int fd, unsigned char* buffer, int size, int timeout_ms);

// Set by the Ctrl-C handler (and console_request_break); the console takes
// the break at its next output, key read or console_poll().
extern volatile std::sig_atomic_t host_break_requested;
// Set while breaks are held back (console_hold_breaks): a second Ctrl-C then
// does not end the process either.
extern volatile std::sig_atomic_t host_breaks_held;

// ---- The clock ---------------------------------------------------------------

// Nanoseconds of a clock that only goes forward.
std::int64_t host_clock_ns();

// ---- The start of the process ------------------------------------------------

// Makes descriptors 0, 1 and 2 exist (a closed one gets the null device), so
// that no file of the run takes one of their numbers, and readies the host's
// files (a write past the file-size limit then fails as a full disk does).
// The first thing the program does.
void host_start();

// ---- The entry point ---------------------------------------------------------

// The program, which each system's main (or wmain) calls with the arguments
// as UTF-8 (src/run/main_flow.cpp).
int vorn_main(int argc, char** argv);
