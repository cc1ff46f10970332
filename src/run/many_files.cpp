// A check or a diff of many files in one call, and the filter.
//
// Each file gets the pass a check of it alone makes: the run's state set up
// anew, the source read and formatted into a sink (nowhere for a check, into
// memory for a diff), finishing's marks and findings; no screen is shown, no
// key asked for, no lock taken and no file written. A runtime error ends the
// work on that file only (a file boundary, process.h), and the next goes on.
#include "run/many_files.h"
#include "format/unified_diff.h"
#include "run/finish_run.h"
#include "run/run_state.h"
#include "run/source_pass.h"
#include "run/start_up.h"
#include "screens/progress_screen.h"

#include <new>
#include <string>

namespace {

// ---- One file -----------------------------------------------------------------

void report_path_failure(const std::string& path, const std::string& what) {
    report_line("vorn: " + path + ": " + what);
    ++run_state.paths_failed;
}

std::string open_failure(int number) {
    switch (number) {
    case 2:
    case 3:
        return "no such file or folder";
    case 4:
        return "cannot be read (error 004, too many open files)";
    case 5:
        return "cannot be read (error 005, access denied, or no regular file)";
    case source_changed_error:
        return "changed while it was read";
    default:
        return "cannot be read (error " + std::to_string(number) + ")";
    }
}

void show_what_a_run_changes(const std::string& path) {
    std::string source;
    if (const int number = file_read_again(run_state.filvar_1, source); number != 0) {
        report_path_failure(path, open_failure(number));
        return;
    }
    if (source == run_state.reformatted) return;
    ++run_state.files_changed;
    if (write_standard_output(unified_diff(source, run_state.reformatted, path)) != 0) {
        report_line("vorn: cannot write to standard output");
        exit_run(2);
    }
}

// Opens the file and makes the pass; false when it could not be opened (the
// failure told under the name as given).
bool pass_over(const std::string& path, bool any_case, const std::string& given) {
    auto& s = run_state;
    file_assign_path(s.filvar_1, path, any_case);
    file_open_read(s.filvar_1);
    if (const int number = last_io_error(); number != 0) {
        report_path_failure(given, open_failure(number));
        return false;
    }
    ++s.files_done;
    file_assign(s.filvar_2, "file.out");
    if (s.mode == run_mode::diff) {
        file_create_capture(s.filvar_2, s.reformatted);
    } else {
        file_create_discard(s.filvar_2);
    }
    read_and_format();
    return true;
}

// The name test looks at the file's own name, wherever its folder.
void work_on_file(const std::string& path, bool any_case, const std::string& given) {
    auto& s = run_state;
    init_run_state();
    s.file_name = file_base_name(path);
    try {
        try {
            if (!pass_over(path, any_case, given)) return;
        } catch (const std::bad_alloc&) {
            file_read_failed(s.filvar_1, no_memory_error);
        }
    } catch (const file_work_ended&) {
        ++s.paths_failed; // the runtime error was reported
        return;
    }
    if (s.name_corrupt) {
        report_path_failure(s.source_spelling, "is no PRG name (Filename corruption - abort)");
        return;
    }
    if (discrepancies_found()) ++s.files_discrepant;
    if (s.mode == run_mode::diff) show_what_a_run_changes(s.source_spelling);
}

// ---- The paths given ----------------------------------------------------------

void found_file(const std::string& path, void*) {
    work_on_file(path, false, path);
}

void unreadable_folder(const std::string& path, int number, void*) {
    report_path_failure(path, open_failure(number));
}

// A name that names nothing as given is looked for as a run looks for its
// source: ".prg" added when it has no extension, and in any letter case.
std::string as_a_run_finds_it(const std::string& path) {
    const std::string base = file_base_name(path);
    const auto dot = base.find('.');
    if (dot == std::string::npos) return path + ".prg";
    if (dot + 1 == base.size()) return path + "prg";
    return path;
}

void work_on_path(const std::string& path) {
    int number = 0;
    switch (file_path_kind(path, number)) {
    case path_kind::folder:
        file_walk_prg(path, found_file, unreadable_folder, nullptr);
        return;
    case path_kind::file:
        work_on_file(path, false, path);
        return;
    case path_kind::none:
        work_on_file(as_a_run_finds_it(path), true, path);
        return;
    case path_kind::other:
        report_path_failure(path, number != 0 ? open_failure(number) : "is no regular file");
        return;
    }
}

std::string summary() {
    const auto& s = run_state;
    const bool one = s.files_done == 1;
    const std::string of = " of " + std::to_string(s.files_done) + (one ? " file" : " files");
    if (s.mode == run_mode::diff) return std::to_string(s.files_changed) + of + " would change";
    return std::to_string(s.files_discrepant) + of + (one ? " has" : " have") + " discrepancies";
}

int many_files_status() {
    const auto& s = run_state;
    if (s.paths_failed > 0) return 2;
    const counter found = s.mode == run_mode::diff ? s.files_changed : s.files_discrepant;
    return found > 0 ? 1 : 0;
}

} // namespace

void run_many_files() {
    auto& s = run_state;
    s.files_done = s.files_discrepant = s.files_changed = s.paths_failed = 0;
    // No one sees the screen of a check of many files, nor the filter's: it
    // is drawn once, and the stages write their counts and marks over it.
    show_progress_screen();
    set_file_boundary(true);
    for (const std::string& path : s.paths) work_on_path(path);
    set_file_boundary(false);
    report_line(summary());
    exit_run(many_files_status());
}

// The filter: its diagnostics name standard input as --stdin-name says, and
// the exit status is 0 once the whole text is written; a runtime error ends
// it with its number, the output then incomplete.
void run_filter() {
    auto& s = run_state;
    init_run_state();
    s.file_name = s.stdin_name;
    file_assign_path(s.filvar_1, s.stdin_name, false);
    file_open_standard_input(s.filvar_1);
    file_assign(s.filvar_2, "standard output");
    file_create_standard_output(s.filvar_2);
    show_progress_screen();
    try {
        read_and_format();
    } catch (const std::bad_alloc&) {
        file_read_failed(s.filvar_1, no_memory_error);
    }
    exit_run(0);
}
