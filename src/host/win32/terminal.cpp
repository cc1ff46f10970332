// The terminal on a Windows host: puts the console in its virtual-terminal
// mode, so that the terminal driver (src/platform/terminal.cpp) draws on it
// as on a POSIX terminal; keeps the keyboard from echoing while the run works
// and raw for the waits; turns the console's key events into the bytes the
// keyboard code decodes (UTF-8 and the VT sequences of the keys without a
// character); and gives the console back its modes and code page on every
// way out, Ctrl-C, Ctrl-Break and the window's close button included, with
// the bytes the driver left for that.
//
// A console is told from a file, a pipe or the NUL device by GetConsoleMode:
// the C runtime's _isatty is true for NUL as well. When the console cannot be
// put in virtual-terminal mode (an old console host), the probe says so and
// the run is headless.
#include "host/win32/console_keys.h"

#include "host/host.h"
#include "host/utf16.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD vt_output = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
// The keyboard's modes: the user's own (saved at the start and put back on
// every way out); quiet while the run works (no echo, so that keys typed
// ahead do not land in the frame, but Ctrl-C still a console event); raw for
// a key wait (every key an event of its own, no line editing, Ctrl-C a key,
// a resize an event).
constexpr DWORD line_input = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
enum keyboard_mode_kind : LONG { user_modes = 0, quiet_modes_on = 1, raw_modes_on = 2 };
constexpr UINT utf8_code_page = 65001;
// After a close of the window Windows ends the process within 5 s: the run
// has this long to take the break and restore the console itself.
constexpr DWORD close_grace_ms = 4000;

// ---- Host state --------------------------------------------------------------

// Read by the console control handler, which Windows runs on a thread of its
// own, hence plain flags.
volatile LONG modes_saved = 0;   // saved_input_mode holds the keyboard's modes
volatile LONG keyboard_mode = 0; // a keyboard_mode_kind, the one in force
volatile LONG drawing = 0;       // we draw on the console, whose modes are saved
volatile LONG redraw_all = 0;    // a resize: draw everything anew
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
UINT saved_code_page = 0;
HANDLE wake_event = nullptr; // set by the control handler: a key wait wakes up

// The bytes that give the console back (host_set_release_bytes), read by the
// control handler's thread too: a fixed buffer whose size is set last, so that
// the handler writes either the old bytes, none, or the new ones whole.
char release_bytes[host_release_bytes_max];
volatile LONG release_size = 0;
std::string pending_keys; // key bytes made from events and not yet handed out

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}
HANDLE keyboard_handle() {
    return GetStdHandle(STD_INPUT_HANDLE);
}
HANDLE screen_handle() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool is_console(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The visible window, not the buffer behind it: what is drawn beyond the
// window would scroll out of sight. A console that does not tell is taken
// for 80 x 25.
void window_size(int& columns, int& rows) {
    columns = 80; // the screen's size
    rows = 25;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen_handle(), &info)) return;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (width > 0 && height > 0) {
        columns = width;
        rows = height;
    }
}

// What a console shows of them, through the host's write (as UTF-16).
void write_text(std::string_view bytes) {
    (void)host_write_all(standard_output, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size());
}

void set_keyboard_mode(keyboard_mode_kind mode) {
    if (!modes_saved) return;
    InterlockedExchange(&keyboard_mode, mode);
    DWORD modes = saved_input_mode;
    if (mode == quiet_modes_on) modes &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    if (mode == raw_modes_on)
        modes = (modes & ~(line_input | ENABLE_VIRTUAL_TERMINAL_INPUT)) | ENABLE_WINDOW_INPUT;
    SetConsoleMode(keyboard_handle(), modes);
}

// Gives the console back what the run changed: the keyboard's modes (the keys
// typed and not read dropped, so that they do not run at the prompt), the
// attributes and cursor, the output modes and the code page. Called by the
// main thread at the end, and by the control handler when the main thread
// does not get there in time.
void restore_console() {
    if (InterlockedExchange(&keyboard_mode, user_modes) != user_modes) {
        FlushConsoleInputBuffer(keyboard_handle());
        SetConsoleMode(keyboard_handle(), saved_input_mode);
    }
    if (InterlockedExchange(&drawing, 0)) {
        // Attributes reset, the cursor shown below the rows drawn, so that
        // the prompt comes under the final screen.
        write_text(std::string_view(release_bytes, static_cast<std::size_t>(release_size)));
        SetConsoleMode(screen_handle(), saved_output_mode);
        if (saved_code_page != 0) SetConsoleOutputCP(saved_code_page);
    }
}

// Ctrl-C and Ctrl-Break ask for a break, which the console takes at its next
// output or key read and ends the run with 255, restoring the console on the
// way; a second one while the first is still not taken ends the process here,
// as a second Ctrl-C does on POSIX. The close button (and a logoff or shut
// down) ends the process once the handler returns, so the handler waits for
// the main thread to end the run, and ends it itself if that takes too long.
BOOL WINAPI on_console_event(DWORD event) {
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!closing && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (host_break_requested && !closing && !host_breaks_held) {
        restore_console();
        ExitProcess(255);
    }
    host_break_requested = 1;
    if (wake_event != nullptr) SetEvent(wake_event);
    if (!closing) return TRUE;
    Sleep(close_grace_ms);
    restore_console();
    ExitProcess(255);
}

// ---- Keys --------------------------------------------------------------------

// The VT sequence a key without a character sends on a POSIX terminal, which
// the keyboard code turns into the PC's key code; nullptr for a key it does
// not know (Shift, Ctrl, Alt alone and the like).
const char* key_sequence(WORD virtual_key, bool shift) {
    switch (virtual_key) {
    case VK_UP:
        return "\x1b[A";
    case VK_DOWN:
        return "\x1b[B";
    case VK_RIGHT:
        return "\x1b[C";
    case VK_LEFT:
        return "\x1b[D";
    case VK_HOME:
        return "\x1b[H";
    case VK_END:
        return "\x1b[F";
    case VK_INSERT:
        return "\x1b[2~";
    case VK_DELETE:
        return "\x1b[3~";
    case VK_PRIOR:
        return "\x1b[5~";
    case VK_NEXT:
        return "\x1b[6~";
    case VK_TAB:
        return shift ? "\x1b[Z" : "\t";
    default:
        break;
    }
    static constexpr const char* function_keys[12] = {
        "\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",
        "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    if (virtual_key >= VK_F1 && virtual_key <= VK_F12) return function_keys[virtual_key - VK_F1];
    return nullptr;
}

char16_t high_half = 0; // the first half of a surrogate pair typed, awaiting its second

} // namespace

// ---- Keys (console_keys.h) -------------------------------------------------------

void append_key_event(std::string& out, const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return;
    const bool shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    const auto unit = static_cast<char16_t>(key.uChar.UnicodeChar);
    std::string bytes;
    if (unit == 0 || (key.wVirtualKeyCode == VK_TAB && shift)) {
        const char* sequence = key_sequence(key.wVirtualKeyCode, shift);
        if (sequence == nullptr) return;
        bytes = sequence;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_half = unit;
        return;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && high_half != 0) {
        const char16_t pair[2] = {high_half, unit};
        high_half = 0;
        bytes = utf8_from_utf16(std::u16string_view(pair, 2));
    } else {
        high_half = 0;
        bytes = utf8_from_utf16(std::u16string_view(&unit, 1));
    }
    const WORD repeat = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
    for (WORD k = 0; k < repeat; ++k) out += bytes;
}

namespace {

// Takes the events waiting in the console's input; false when one of them
// asks for a redraw (a resize).
bool take_console_events() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(keyboard_handle(), records, 64, &count)) return true;
    bool resized = false;
    for (DWORD k = 0; k < count; ++k) {
        if (records[k].EventType == KEY_EVENT)
            append_key_event(pending_keys, records[k].Event.KeyEvent);
        if (records[k].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    }
    if (resized) InterlockedExchange(&redraw_all, 1);
    return !resized;
}

int hand_out_keys(unsigned char* buffer, int size) {
    const std::size_t n =
        pending_keys.size() < static_cast<std::size_t>(size) ? pending_keys.size() : size;
    std::memcpy(buffer, pending_keys.data(), n);
    pending_keys.erase(0, n);
    return static_cast<int>(n);
}

// A line of a handle that is no console, so that what follows it is left to
// the next reader of standard input (the program run after vorn on the same
// input): a disk file a buffer at a time, its file pointer put back to the
// byte after the LF; a pipe (and NUL, a serial port), whose bytes cannot be
// given back, a byte at a time. Fewer bytes, without the LF, at the end of
// the data or at `size`; 0 at the end of the data or on a failure.
DWORD read_handle_line(HANDLE handle, unsigned char* buffer, DWORD size) {
    DWORD got = 0;
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        if (!ReadFile(handle, buffer, size, &got, nullptr)) return 0;
        const void* end = std::memchr(buffer, '\n', got);
        if (end == nullptr) return got;
        const auto line = static_cast<DWORD>(static_cast<const unsigned char*>(end) - buffer) + 1;
        LARGE_INTEGER back;
        back.QuadPart = -static_cast<LONGLONG>(got - line);
        if (line < got && !SetFilePointerEx(handle, back, nullptr, FILE_CURRENT)) return got;
        return line;
    }
    while (got < size) {
        DWORD one = 0;
        if (!ReadFile(handle, buffer + got, 1, &one, nullptr) || one == 0) break;
        if (buffer[got++] == '\n') break;
    }
    return got;
}

// A keyboard that is no console (a file, a pipe, NUL): its bytes a line at a
// time (read_handle_line). A read of a pipe can be neither bounded in time
// nor woken up on Windows, so a thread of its own does the reads, one at a
// time, and the wait for it is bounded and woken by a break like a
// console's. A read that outlasts its wait goes on; its bytes come with the
// next one.
struct stream_reader {
    HANDLE handle = nullptr;
    HANDLE thread = nullptr;
    HANDLE asked = nullptr; // auto-reset: a read is asked for
    HANDLE done = nullptr;  // manual-reset: the read asked for has ended
    bool reading = false;   // a read was asked for and its bytes not taken
    unsigned char bytes[4096];
    DWORD wanted = 0; // bytes the read asked for may take: the caller's size at most
    DWORD got = 0;    // of the last read; 0 at the end of the data or a failure
};
stream_reader reader;

DWORD WINAPI stream_reader_loop(void*) {
    for (;;) {
        WaitForSingleObject(reader.asked, INFINITE);
        reader.got = read_handle_line(reader.handle, reader.bytes, reader.wanted);
        SetEvent(reader.done);
    }
}

bool start_stream_reader(HANDLE handle) {
    if (reader.thread != nullptr) return reader.handle == handle;
    reader.handle = handle;
    reader.asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (reader.asked != nullptr && reader.done != nullptr)
        reader.thread = CreateThread(nullptr, 0, stream_reader_loop, nullptr, 0, nullptr);
    return reader.thread != nullptr;
}

int read_stream(HANDLE handle, unsigned char* buffer, int size, int timeout_ms) {
    if (!pending_keys.empty()) return hand_out_keys(buffer, size);
    if (!start_stream_reader(handle)) {
        // No thread to be had: a plain read, which only its bytes end.
        return static_cast<int>(read_handle_line(handle, buffer, static_cast<DWORD>(size)));
    }
    if (!reader.reading) {
        reader.reading = true;
        reader.wanted = static_cast<DWORD>(size) < sizeof reader.bytes ? static_cast<DWORD>(size)
                                                                       : sizeof reader.bytes;
        ResetEvent(reader.done);
        SetEvent(reader.asked);
    }
    const HANDLE waits[2] = {reader.done, wake_event};
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    const DWORD woke = WaitForMultipleObjects(wake_event != nullptr ? 2 : 1, waits, FALSE, wait);
    if (woke == WAIT_TIMEOUT) return -1;
    if (woke == WAIT_OBJECT_0 + 1) {
        ResetEvent(wake_event);
        return -2;
    }
    reader.reading = false;
    pending_keys.append(reinterpret_cast<const char*>(reader.bytes), reader.got);
    if (pending_keys.empty()) return 0;
    return hand_out_keys(buffer, size);
}

int read_console(HANDLE handle, unsigned char* buffer, int size, int timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    for (;;) {
        if (!pending_keys.empty()) return hand_out_keys(buffer, size);
        DWORD wait = INFINITE;
        if (timeout_ms >= 0) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const HANDLE waits[2] = {handle, wake_event};
        const DWORD woke =
            WaitForMultipleObjects(wake_event != nullptr ? 2 : 1, waits, FALSE, wait);
        if (woke == WAIT_TIMEOUT) return -1;
        if (woke == WAIT_OBJECT_0 + 1) {
            ResetEvent(wake_event);
            return -2;
        }
        if (woke != WAIT_OBJECT_0) return 0;
        if (!take_console_events()) return pending_keys.empty() ? -2 : hand_out_keys(buffer, size);
    }
}

} // namespace

// ---- The host ----------------------------------------------------------------

volatile std::sig_atomic_t host_break_requested = 0;
volatile std::sig_atomic_t host_breaks_held = 0;

// A console has no TERM; one set by the user (to dumb, say) still counts. The
// console is switched to UTF-8 for the run (host_terminal_open).
host_terminal_facts host_probe_terminal() {
    host_terminal_facts facts;
    DWORD output_mode = 0;
    DWORD input_mode = 0;
    facts.output = is_console(screen_handle(), output_mode);
    // Virtual-terminal mode is tried and taken back: a console that refuses
    // it gets a headless run.
    if (facts.output) {
        facts.output = SetConsoleMode(screen_handle(), output_mode | vt_output) != 0;
        if (facts.output) SetConsoleMode(screen_handle(), output_mode);
    }
    facts.keyboard = is_console(keyboard_handle(), input_mode);
    const char* term = std::getenv("TERM");
    facts.term = term != nullptr ? term : "windows-console";
    facts.term_set = true;
    if (const char* no_color = std::getenv("NO_COLOR"); no_color != nullptr) {
        facts.no_color = no_color;
        facts.no_color_set = true;
    }
    facts.codeset = "UTF-8";
    return facts;
}

void host_install_handlers(bool) {
    if (wake_event == nullptr) wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void host_terminal_open(bool keyboard) {
    if (keyboard && GetConsoleMode(keyboard_handle(), &saved_input_mode)) {
        InterlockedExchange(&modes_saved, 1);
        set_keyboard_mode(quiet_modes_on);
    }
    GetConsoleMode(screen_handle(), &saved_output_mode);
    saved_code_page = GetConsoleOutputCP();
    InterlockedExchange(&drawing, 1);
    SetConsoleOutputCP(utf8_code_page);
    SetConsoleMode(screen_handle(), saved_output_mode | vt_output);
}

void host_window_size(int& columns, int& rows) {
    window_size(columns, rows);
}

bool host_redraw_requested() {
    return drawing && redraw_all;
}

bool host_take_redraw_request() {
    return InterlockedExchange(&redraw_all, 0) != 0;
}

void host_set_release_bytes(std::string_view bytes) {
    const std::size_t n =
        bytes.size() < host_release_bytes_max ? bytes.size() : host_release_bytes_max;
    InterlockedExchange(&release_size, 0);
    std::memcpy(release_bytes, bytes.data(), n);
    InterlockedExchange(&release_size, static_cast<LONG>(n));
}

void host_keyboard_raw(bool on) {
    if (on) {
        set_keyboard_mode(raw_modes_on);
    } else if (keyboard_mode == raw_modes_on) {
        set_keyboard_mode(quiet_modes_on);
    }
}

// No job control here, so Ctrl-Z stops nothing; in a key wait it is dropped
// rather than taken for a character (the arrow it would echo as).
bool host_signal_key(int byte) {
    return byte == 26;
}

void host_terminal_close() {
    restore_console();
}

int host_read_keys(int fd, unsigned char* buffer, int size, int timeout_ms) {
    const HANDLE handle = handle_of(fd);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || size <= 0) return 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) return read_console(handle, buffer, size, timeout_ms);
    return read_stream(handle, buffer, size, timeout_ms);
}

// A file or a pipe is read a line at a time here whichever read is asked for
// (read_stream); a console as its key events come.
int host_read_key_line(int fd, unsigned char* buffer, int size, int timeout_ms) {
    return host_read_keys(fd, buffer, size, timeout_ms);
}
