// The main flow of a run: from the command line to the exit code.
#include "run/main_flow.h"
#include "run/command_line.h"
#include "run/finish_run.h"
#include "run/many_files.h"
#include "run/run_state.h"
#include "run/source_pass.h"
#include "run/start_up.h"

#include "host/host.h"
#include "screens/intro_screen.h"
#include "screens/progress_screen.h"

#include <new>

namespace {

// Only the source's name is looked up without regard to case, so that the
// argument TEST finds TEST.PRG. The name found must itself keep to the 14
// characters of a name: on Windows a short name (CUST~3D4.PRG) finds the file
// of a longer one, which the swap would otherwise give a name of its own.
bool open_source() {
    auto& source = run_state.filvar_1;
    file_assign_any_case(source, run_state.file_name);
    file_open_read(source);
    if (last_io_error() != 0) return false;
    if (source.host_name.size() <= file_name_max) return true;
    file_close(source);
    last_io_error();
    return false;
}

// The source could not be opened: say so and touch no file.
void report_open_failure() {
    if (!run_state.check_only) show_intro();
    clear_screen();
    go_to(screen_pos::open_failure_column, screen_pos::open_failure_row);
    put_text("Cannot assign file ");
    put_text(run_state.file_name);
    put_text(" - exiting Vorn.");
}

// One run at a time makes a folder's work files: a second run in the same
// folder waits here, and says so, until the first has swapped its files. A
// folder whose file system cannot lock is worked in unlocked, which the run
// says once it has ended.
void lock_work_files() {
    lock_attempt attempt = file_try_lock_work_files();
    if (attempt == lock_attempt::held_elsewhere) {
        show_lock_wait();
        attempt = file_lock_work_files();
    }
    if (attempt == lock_attempt::unsupported)
        report_after_run("vorn: the working directory cannot be locked (its file system has no "
                         "locks); runs in it at the same time are not kept apart");
}

// The reformatted text is for the source's readers only, from its first
// byte on.
void create_output() {
    lock_work_files();
    file_assign(run_state.filvar_2, "file.out");
    file_create(run_state.filvar_2);
    file_copy_permissions(run_state.filvar_2, run_state.filvar_1);
}

// A check writes its reformatted text nowhere, and asks for no key and no
// lock: it makes the same pass over the source and leaves the folder as it was.
void open_output() {
    if (run_state.check_only) {
        file_assign(run_state.filvar_2, "file.out");
        file_create_discard(run_state.filvar_2);
        return;
    }
    show_intro();
    create_output();
}

void process_source() {
    open_output();
    show_progress_screen();
    read_and_format();
}

// A run that reaches its end exits with 0, whatever it found; a check tells
// its finding: 0 clean, 1 discrepancies, 2 no source to check.
int exit_status(bool source_opened) {
    if (!run_state.check_only) return 0;
    if (!source_opened || run_state.name_corrupt) return 2;
    return discrepancies_found() ? 1 : 0;
}

[[noreturn]] void run_steps() {
    set_text_mode();
    set_bright();
    resolve_file_name();
    init_run_state();
    const bool opened = open_source();
    if (opened) {
        process_source();
    } else {
        report_open_failure();
    }
    go_to(screen_pos::end_column, screen_pos::end_row);
    exit_run(exit_status(opened));
}

} // namespace

// Memory that runs out (a nesting deeper than the host can hold) is a runtime
// error like the others, reported at the source whose reading asked for it.
void run_vorn() {
    try {
        run_steps();
    } catch (const std::bad_alloc&) {
        file_read_failed(run_state.filvar_1, no_memory_error);
    }
}

// A check of one bare name that is no folder shows its screen, as a run
// does; any other check is a check of many files.
bool checks_one_name() {
    const auto& paths = run_state.paths;
    if (paths.empty()) return true; // `vorn --check`: the name .prg, as for `vorn`
    int error = 0;
    return paths.size() == 1 && file_name_is_bare(paths.front()) &&
           file_path_kind(paths.front(), error) != path_kind::folder;
}

int vorn_main(int argc, char** argv) {
    host_start();
    if (const int answered = read_command_line(argc, argv); answered != no_answer) return answered;
    switch (run_state.mode) {
    case run_mode::run:
        console_start();
        run_vorn();
    case run_mode::check:
        if (checks_one_name()) {
            console_start_headless();
            run_vorn();
        }
        console_start_silent();
        run_many_files();
    case run_mode::diff:
        console_start_silent();
        run_many_files();
    case run_mode::filter:
        console_start_silent();
        run_filter();
    }
    return 2; // not reached: each mode ends the process
}
