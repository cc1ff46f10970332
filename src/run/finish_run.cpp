// Finishing: the summary marks, the file-name test, the end of file.out, and
// the swap that puts the reformatted text in the source's place.
//
// The source is only ever renamed, never rewritten, so whatever fails, its
// bytes stay under its own name or under file.in.
#include "run/finish_run.h"
#include "format/marker.h"
#include "platform/keyboard.h"
#include "run/findings.h"
#include "run/keywords.h"
#include "run/run_state.h"
#include "screens/progress_screen.h"

#include <string>

namespace {

// ---- Summary marks -----------------------------------------------------------

// A mark stands at its column, unless the count on its row reaches that far
// (a count of four digits and more, or three for the CASE mark one column
// further left): then right after the number, which it would cover.
void mark(int column, int row, counter count, std::string_view text, bool& flag) {
    const int after_count =
        screen_pos::count_column + static_cast<int>(std::to_string(count).size());
    go_to(column < after_count ? after_count : column, row);
    put_text(text);
    flag = true;
}

// A pair's mark stands on the row of the smaller count: the keyword that is
// missing.
void compare_pair(const keyword_rule& opener) {
    const keyword_rule& closer = partner_of(opener);
    const counter opened = run_state.*opener.count;
    const counter closed = run_state.*closer.count;
    if (opened > closed)
        mark(screen_pos::mark_column, closer.row, closed, "<----- Error", run_state.count_error);
    if (opened < closed)
        mark(screen_pos::mark_column, opener.row, opened, "<----- Error", run_state.count_error);
}

// In the order of the rules: each opener's pair, and the CASE mark after its
// DO CASE pair, over the mark that one may have left on the same row.
void show_summary_marks() {
    auto& s = run_state;
    for (const keyword_rule& rule : keyword_rules) {
        if (rule.role == keyword_role::opens) compare_pair(rule);
        if (rule.role == keyword_role::case_ && s.case_misplaced) {
            const keyword_rule& do_case = partner_of(rule);
            mark(screen_pos::case_mark_column, do_case.row, run_state.*do_case.count,
                 "<- CASE out of structure", s.count_error);
        }
    }
    if (s.n_stripped > 0)
        mark(screen_pos::mark_column, screen_pos::stripped_row, s.n_stripped,
             "<----- Bits stripped", s.bits_stripped);
}

void clear_standby_line() {
    go_to(screen_pos::standby_clear_column, screen_pos::standby_row);
    put_text(std::string(55, ' '));
}

// ---- File-name test ------------------------------------------------------------

// Positions past the end of the name read as blanks.
char file_name_at(std::size_t position) {
    const auto& name = run_state.file_name;
    return position >= 1 && position <= name.size() ? name[position - 1] : ' ';
}

bool is_letter(char c, char upper) {
    return c == upper || c == upper + ('a' - 'A');
}

// A name passes when any one of the three characters after its first '.' is
// where P, R or G of "PRG" would be.
void test_file_name() {
    const auto dot = run_state.file_name.find('.');
    if (dot == std::string::npos) {
        run_state.name_corrupt = true;
        return;
    }
    const std::size_t j = dot + 1;
    run_state.name_corrupt = !is_letter(file_name_at(j + 1), 'P') &&
                             !is_letter(file_name_at(j + 2), 'R') &&
                             !is_letter(file_name_at(j + 3), 'G');
}

// The user must see the message: a '~' typed by mistake (the key the final
// message names) does not end the wait.
void report_corrupt_name() {
    go_to(screen_pos::message_column, screen_pos::name_abort_row);
    put_text("Filename corruption - abort");
    if (run_state.check_only) return; // a check waits for no one
    while (read_key() == marker_tilde) {
    }
}

// ---- Ending file.out and closing -----------------------------------------------

void end_output() {
    auto& s = run_state;
    if (s.indent > 1) s.struct_error = true; // a structure is still open
    if ((s.struct_error || s.count_error) && s.mark_allowed) {
        file_write_text(s.filvar_2, structure_marker);
        s.marker_line = s.lines_formatted; // on the last line, after its text
    }
    file_write_char(s.filvar_2, end_of_input);
    file_write_char(s.filvar_2, end_of_input);
}

// The message stands at (21,21), where the discrepancy lines cover it; the
// log of a headless run gets it as a line of its own, so a script can tell
// what failed.
void report_failure(const std::string& message, std::string_view name = {}) {
    report_at(screen_pos::message_column, screen_pos::message_row, message + std::string(name));
    run_state.struct_error = true;
}

// Returns false when file.out could not be closed, or not be given the
// source's permissions. Its bytes reached the disk (a failure to write or
// flush them ended the run), but a host that refuses the close is not
// trusted with the swap, and a file.out that others may read where the
// source was the user's own must not take its place: file.out then keeps its
// name.
bool close_files() {
    auto& s = run_state;
    file_close(s.filvar_1);
    if (last_io_error() != 0) report_failure("Cannot close filvar_1, filename ", s.source_spelling);
    file_close(s.filvar_2);
    if (last_io_error() != 0) {
        report_failure("Cannot close filvar_2");
        return false;
    }
    if (s.filvar_2.permissions_error == 0) return true;
    report_failure("Cannot set the permissions of filvar_2");
    return false;
}

// ---- Replacing the source ----------------------------------------------------------

// A file.in left by an earlier run goes, unless it is the source itself under
// another name (a link), whose bytes would go with it.
void make_room_for_file_in() {
    auto& s = run_state;
    file_assign(s.filvar_3, "file.in");
    file_open_read(s.filvar_3);
    if (last_io_error() != 0) return;
    if (file_same_host_file(s.filvar_3, s.filvar_1)) {
        file_close(s.filvar_3);
        last_io_error();
        return;
    }
    file_delete(s.filvar_3);
}

void show_header_field(int column, std::string_view text) {
    set_foreground(black);
    set_background(light_grey);
    go_to(column, screen_pos::header_field_row);
    put_text(std::string(13, ' '));
    go_to(column, screen_pos::header_field_row);
    put_text(text);
    set_foreground(white);
    set_background(black);
}

void report_source_changed() {
    report_failure("Not swapped: " + run_state.source_spelling + " changed during the run");
}

// What the screen says of a swap is what was done: the header fields show
// the names that changed, the messages the step that failed. file.out takes
// the source's own spelling, so that on a case-sensitive host the
// reformatted text lands where the source was found (TEST.PRG for the
// argument TEST), and the header shows that name: the file the user's next
// command must name.
void show_swap(swap_step step) {
    const auto& s = run_state;
    switch (step) {
    case swap_step::done:
    case swap_step::sync:
    case swap_step::crossed:
        show_header_field(screen_pos::file_in_column, "file.in");
        show_header_field(screen_pos::file_out_column, s.source_spelling);
        if (step == swap_step::sync) report_failure("Cannot sync the folder after the swap");
        if (step == swap_step::crossed)
            report_failure("The version of " + s.source_spelling +
                           " saved during the run is file.out");
        return;
    case swap_step::keep:
        report_failure("Cannot rename filvar_1 to file.in");
        return;
    case swap_step::changed:
        report_source_changed();
        return;
    case swap_step::replace:
        report_failure("Cannot rename filvar_2 to ", s.source_spelling);
        return;
    case swap_step::undo:
        report_failure("Cannot rename filvar_2 to ", s.source_spelling);
        report_failure("file.in is left as a second name of ", s.source_spelling);
        return;
    }
}

// The swap is made only while the source's name still leads to the file the
// run read; an old file.in goes only then, since another run's file.in may be
// the only copy of a source that this run did not read.
//
// Breaks are held back from the last write of file.out (end_output) to the
// end of the swap: a Ctrl-C in the last flush or between the swap's steps
// cannot end the run with the screen and the exit status telling another
// story than the files. A break that came meanwhile ends the run now only
// when nothing was renamed; after a swap the run ends as it would have.
void replace_source() {
    auto& s = run_state;
    if (!file_still_named(s.filvar_1)) {
        report_source_changed();
        return;
    }
    make_room_for_file_in();
    const swap_step step = file_swap(s.filvar_1, s.filvar_2, "file.in");
    last_io_error();
    show_swap(step);
    if (step == swap_step::done || step == swap_step::sync || step == swap_step::crossed)
        console_drop_break();
}

void show_result() {
    const auto& s = run_state;
    if (discrepancies_found()) {
        go_to(screen_pos::discrepancy_column, screen_pos::discrepancy_row);
        put_text("Discrepancies found as shown. Search file ");
        put_text(s.source_spelling);
        go_to(screen_pos::discrepancy_column, screen_pos::discrepancy_row + 1);
        put_text("for \"~\" character. Error occurs above that mark.");
    } else {
        go_to(screen_pos::message_column, screen_pos::message_row);
        put_text("No discrepancies found.");
    }
}

} // namespace

bool discrepancies_found() {
    const auto& s = run_state;
    return s.struct_error || s.bits_stripped || s.count_error;
}

void finish_run() {
    run_state.source_spelling =
        run_state.filvar_1.host_name.empty() ? run_state.file_name : run_state.filvar_1.host_name;
    show_summary_marks();
    clear_standby_line();
    // The filter's name is only the one its diagnostics give standard input.
    if (run_state.mode != run_mode::filter) test_file_name();
    if (run_state.name_corrupt) {
        // Nothing more changes in the folder: the wait for a key holds up no
        // other run, and file.out, as written so far, is no longer held open.
        file_close(run_state.filvar_2);
        last_io_error();
        file_unlock_work_files();
        report_corrupt_name();
        report_findings();
        return;
    }
    end_output();
    console_hold_breaks(true);
    // An incomplete file.out never bears the source's name; the source then
    // keeps its own. A check swaps nothing.
    if (close_files() && !run_state.check_only) replace_source();
    console_hold_breaks(false);
    file_unlock_work_files();
    show_result();
    report_findings();
}
