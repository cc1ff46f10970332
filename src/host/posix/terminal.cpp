// The terminal on a POSIX host: keeps the keyboard from echoing while the
// run works and in raw mode for the waits, measures the window, reads the
// keys, and gives the terminal back on every way out, signals included, with
// the bytes the terminal driver (src/platform/terminal.cpp) left for
// that.
#include "host/host.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// ---- Host state --------------------------------------------------------------

// The keyboard's modes: the user's own (saved at the start and put back on
// every way out), quiet while the run works (no echo, so that keys typed
// ahead do not land in the frame, but Ctrl-C still raises SIGINT), and raw
// for a key wait (byte 3 is the break then).
enum keyboard_mode_kind : int { user_modes = 0, quiet_modes_on = 1, raw_modes_on = 2 };

// Read by the signal handlers, hence plain flags.
volatile std::sig_atomic_t modes_saved = 0;   // saved_modes holds the keyboard's modes
volatile std::sig_atomic_t keyboard_mode = 0; // a keyboard_mode_kind, the one in force
volatile std::sig_atomic_t drawing = 0;       // the terminal is the run's (host_terminal_open)
volatile std::sig_atomic_t redraw_all = 0;    // SIGCONT, SIGWINCH: draw everything anew
termios saved_modes;
termios quiet_modes;
termios raw_modes;
constexpr int keyboard_fd = 0;
constexpr int screen_fd = 1;
// The descriptor of the terminal whose modes are saved: the keyboard's, or,
// when the keys come from elsewhere (vorn NAME </dev/null, a `while read`
// loop over a list) and the screen is drawn on a terminal, the screen's,
// which keys typed there still reach: quiet, they do not land in the frame,
// and what was typed is dropped at the end instead of running at the prompt.
volatile std::sig_atomic_t modes_fd = keyboard_fd;

// The bytes that give the terminal back (host_set_release_bytes), for the
// signal handlers too: a plain buffer and its length, written whole.
char release_bytes[host_release_bytes_max];
volatile std::sig_atomic_t release_size = 0;

// Async-signal-safe: hands the terminal back as the driver last said (the
// attributes reset, the cursor shown and below what was drawn).
void write_close_sequence() {
    ssize_t ignored = write(screen_fd, release_bytes, static_cast<std::size_t>(release_size));
    (void)ignored;
}

// Async-signal-safe. The mode is noted first, so that a signal that comes
// in between restores the user's modes all the same.
void set_keyboard_mode(keyboard_mode_kind mode) {
    if (!modes_saved) return;
    keyboard_mode = mode;
    const termios& modes = mode == raw_modes_on     ? raw_modes
                           : mode == quiet_modes_on ? quiet_modes
                                                    : saved_modes;
    tcsetattr(modes_fd, TCSANOW, &modes);
}

// Async-signal-safe: the user's own modes again. What was typed while the
// run worked and never read is dropped, so that it shows neither in the
// frame nor at the shell's prompt (nor runs there as a command). SIGTTOU is
// blocked meanwhile: after a Ctrl-Z the shell may already have taken the
// terminal (when another process of the job stopped first), and the
// terminal then lets a process that blocks it set the modes instead of
// stopping it half-way through.
//
// The screen's terminal is shared: runs started together (xargs -P, their
// keys from /dev/null) each find it, and one may save the modes another has
// quieted. So there only the echo this run took away is given back, on the
// modes as they are now, and no other run's change is undone.
void give_keyboard_back() {
    if (keyboard_mode == user_modes) return;
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcflush(modes_fd, TCIFLUSH);
    if (modes_fd == keyboard_fd) {
        tcsetattr(modes_fd, TCSANOW, &saved_modes);
    } else {
        termios now;
        if (tcgetattr(modes_fd, &now) == 0) {
            now.c_lflag |= saved_modes.c_lflag & static_cast<tcflag_t>(ECHO | ECHONL);
            tcsetattr(modes_fd, TCSANOW, &now);
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// True while this process group has the terminal of the saved modes: a run
// continued in the background (bg) must not set the screen's terminal, which
// would stop it.
bool in_foreground() {
    return tcgetpgrp(modes_fd) == getpgrp();
}

// The window's size; a terminal that does not tell is taken for 80 x 25.
void window_size(int& columns, int& rows) {
    winsize ws{};
    columns = 80; // the screen's size
    rows = 25;
    if (ioctl(screen_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns = ws.ws_col;
        rows = ws.ws_row;
    }
}

// ---- Signals -----------------------------------------------------------------

// Async-signal-safe: restores the keyboard's modes and the attributes, and
// puts the cursor below what was drawn.
void restore_from_signal() {
    give_keyboard_back();
    if (drawing) write_close_sequence();
}

[[noreturn]] void die_by_signal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig); // not reached: the default action ends the process
}

extern "C" void on_interrupt(int sig) {
    // A second Ctrl-C while the first is still not taken: the program is not
    // reaching the console, so end it here, as the signal would.
    if (host_break_requested && !host_breaks_held) {
        restore_from_signal();
        die_by_signal(sig);
    }
    host_break_requested = 1;
}

extern "C" void on_fatal_signal(int sig) {
    restore_from_signal();
    die_by_signal(sig);
}

// Ctrl-Z while the run works (keys raise signals then), or typed in a key
// wait, whose raw mode keeps it a byte (host_signal_key sends the
// signal then): the shell gets the terminal in the user's modes with the
// cursor below the screen, as on every way out; once continued, on_continue
// takes the keyboard back and asks for the whole screen again.
extern "C" void on_stop(int sig) {
    const int saved_errno = errno;
    restore_from_signal();
    struct sigaction dfl {};
    struct sigaction ours {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig); // stops here until SIGCONT
    sigaction(sig, &ours, nullptr);
    errno = saved_errno;
}

// Back from a stop: the shell may have reset the modes and drawn over the screen.
extern "C" void on_continue(int) {
    if (keyboard_mode != user_modes && (modes_fd == keyboard_fd || in_foreground()))
        set_keyboard_mode(static_cast<keyboard_mode_kind>(keyboard_mode));
    redraw_all = 1;
}
// Also wakes a key wait up (poll gives EINTR) so that the screen is redrawn.
extern "C" void on_resize(int) {
    redraw_all = 1;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// The locale's codeset, leaving the program's locale as it was; when the
// environment names a locale this host does not have, that name.
void locale_facts(host_terminal_facts& facts) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current ? current : "C";
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        facts.codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, previous.c_str());
        return;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        facts.locale_name = value;
        return;
    }
}

// The value of an environment variable, and whether it is set.
void environment(const char* name, std::string& value, bool& set) {
    const char* found = std::getenv(name);
    set = found != nullptr;
    value = set ? found : "";
}

} // namespace

// ---- The host ----------------------------------------------------------------

volatile std::sig_atomic_t host_break_requested = 0;
volatile std::sig_atomic_t host_breaks_held = 0;

host_terminal_facts host_probe_terminal() {
    host_terminal_facts facts;
    facts.output = isatty(screen_fd) == 1;
    facts.keyboard = isatty(keyboard_fd) == 1;
    environment("TERM", facts.term, facts.term_set);
    environment("NO_COLOR", facts.no_color, facts.no_color_set);
    locale_facts(facts);
    return facts;
}

// The signals that end the process by default and come from outside: from
// another process (kill, a timer, a closed pipe, a CPU limit, abort) or from
// the terminal (Ctrl-\ and a hang-up). Each restores the terminal before the
// process dies by it. Faults of the program itself (SIGSEGV and the like) are
// left to their default, and SIGXFSZ is not among them: a write past the file
// size limit is to fail as a write error.
constexpr int terminating_signals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGABRT, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
};

void host_install_handlers(bool draws) {
    // No SA_RESTART: a key wait must wake up to take the break.
    install(SIGINT, on_interrupt, 0);
    if (!draws) return;
    for (int sig : terminating_signals) install(sig, on_fatal_signal, 0);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_fatal_signal, 0);
#endif
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
    install(SIGTSTP, on_stop, 0);
}

// Only the keys from the keyboard get the raw mode of the waits; the
// screen's terminal is quieted only while this process group has it (a run
// in the background that set its modes would be stopped by the terminal).
void host_terminal_open(bool keyboard) {
    const int fd = keyboard ? keyboard_fd : screen_fd;
    if (tcgetattr(fd, &saved_modes) == 0 && (keyboard || tcgetpgrp(fd) == getpgrp())) {
        modes_fd = fd;
        quiet_modes = saved_modes;
        quiet_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        raw_modes = saved_modes;
        raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        raw_modes.c_cc[VMIN] = 1;
        raw_modes.c_cc[VTIME] = 0;
        modes_saved = 1;
        set_keyboard_mode(quiet_modes_on);
    }
    release_size = 0;
    drawing = 1;
}

void host_window_size(int& columns, int& rows) {
    window_size(columns, rows);
}

bool host_redraw_requested() {
    return drawing && redraw_all;
}

// Cleared only once seen set: a signal between the two is then taken with the
// request, never lost.
bool host_take_redraw_request() {
    if (redraw_all == 0) return false;
    redraw_all = 0;
    return true;
}

void host_set_release_bytes(std::string_view bytes) {
    const std::size_t n =
        bytes.size() < host_release_bytes_max ? bytes.size() : host_release_bytes_max;
    release_size = 0; // a signal meanwhile writes nothing half-made
    std::memcpy(release_bytes, bytes.data(), n);
    release_size = static_cast<std::sig_atomic_t>(n);
}

void host_keyboard_raw(bool on) {
    if (modes_fd != keyboard_fd) return;
    if (on) {
        set_keyboard_mode(raw_modes_on);
    } else if (keyboard_mode == raw_modes_on) {
        set_keyboard_mode(quiet_modes_on);
    }
}

bool host_signal_key(int byte) {
    if (!modes_saved || (saved_modes.c_lflag & ISIG) == 0) return false;
    // To the whole foreground group, as the terminal sends it; on_fatal_signal
    // gives the terminal back and ends the run by it.
    const cc_t quit = saved_modes.c_cc[VQUIT];
    if (quit != _POSIX_VDISABLE && byte == quit) {
        kill(0, SIGQUIT);
        return true;
    }
    const cc_t suspend = saved_modes.c_cc[VSUSP];
    if (suspend == _POSIX_VDISABLE || byte != suspend) return false;
    // To the whole job, as the terminal sends it: a shell script that started
    // vorn stops with it, and its shell sees the job stopped. Every other
    // thread blocks the signals, so the handler (on_stop) runs on this one
    // before kill returns, and SIGCONT brings it back here.
    kill(0, SIGTSTP);
    // Also when the stop did not happen (a job whose shell is gone is never
    // stopped by the terminal's keys, and the handler gave the keyboard back
    // all the same): the raw mode of the wait again, the screen anew.
    if (keyboard_mode != user_modes)
        set_keyboard_mode(static_cast<keyboard_mode_kind>(keyboard_mode));
    redraw_all = 1;
    return true;
}

void host_terminal_close() {
    give_keyboard_back();
    keyboard_mode = user_modes;
    if (drawing) {
        write_close_sequence();
        drawing = 0;
    }
}

int host_read_keys(int fd, unsigned char* buffer, int size, int timeout_ms) {
    for (;;) {
        // poll first, also to wait for ever: unlike read, poll is never
        // restarted, so SIGWINCH and SIGCONT wake a wait up for a redraw.
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) return -2;
            return 0;
        }
        if (ready == 0) return -1;
        const ssize_t n = read(fd, buffer, static_cast<std::size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return 0;
        if (errno == EINTR) return -2;
        if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return 0;
    }
}

namespace {

// A file that seeks: a buffer, and the offset put back over what follows the
// line's end (all of it kept when the offset cannot be put back).
int read_line_seeking(int fd, unsigned char* buffer, int size, int timeout_ms) {
    const int n = host_read_keys(fd, buffer, size, timeout_ms);
    if (n <= 0) return n;
    const auto* end =
        static_cast<unsigned char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
    if (end == nullptr) return n;
    const int line = static_cast<int>(end - buffer) + 1;
    if (line < n && lseek(fd, -static_cast<off_t>(n - line), SEEK_CUR) < 0) return n;
    return line;
}

// A pipe, a FIFO, a socket, a terminal in its line mode: what was read cannot
// be given back, so one byte at a time, at most a line of them for a wait.
int read_line_bytes(int fd, unsigned char* buffer, int size, int timeout_ms) {
    int got = 0;
    while (got < size) {
        const int n = host_read_keys(fd, buffer + got, 1, timeout_ms);
        if (n <= 0) return got > 0 ? got : n; // the part read so far first
        if (buffer[got++] == '\n') break;
    }
    return got;
}

} // namespace

int host_read_key_line(int fd, unsigned char* buffer, int size, int timeout_ms) {
    if (size <= 0) return 0;
    if (lseek(fd, 0, SEEK_CUR) >= 0) return read_line_seeking(fd, buffer, size, timeout_ms);
    return read_line_bytes(fd, buffer, size, timeout_ms);
}
