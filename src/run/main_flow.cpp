// The main flow of a run: from the command line to the exit code.
#include "analysis/analyse_line.h"
#include "format/format_line.h"
#include "input/read_line.h"
#include "run/run_state.h"
#include "screens/intro_screen.h"
#include "screens/progress_screen.h"

namespace {

bool open_source() {
    file_assign(run_state.filvar_1, run_state.file_name);
    file_open_read(run_state.filvar_1);
    return last_io_error() == 0;
}

// The source could not be opened: say so and touch no file.
void report_open_failure() {
    show_intro();
    clear_screen();
    go_to(screen_pos::open_failure_column, screen_pos::open_failure_row);
    put_text("Cannot assign file ");
    put_text(run_state.file_name);
    put_text(" - exiting Vorn.");
}

void process_source() {
    show_intro();
    file_assign(run_state.filvar_2, "file.out");
    file_create(run_state.filvar_2);
    show_progress_screen();
    // The test comes before each pair, so even an empty source gives one line:
    // the one that holds the end-of-input character.
    while (!run_state.input_ended) {
        read_line();
        format_line();
    }
    finish_run();
}

} // namespace

void run_vorn() {
    set_text_mode();
    set_bright();
    resolve_file_name();
    init_run_state();
    if (open_source()) {
        process_source();
    } else {
        report_open_failure();
    }
    go_to(screen_pos::end_column, screen_pos::end_row);
    exit_run(0);
}

int vorn_main(int argc, char** argv) {
    if (answer_option(argc, argv)) return 0;
    set_command_line(argc, argv);
    console_start();
    run_vorn();
}
