// The process: its command line, the finishers that the console and the file
// layer register, and the end of the run. The console and the file layer meet
// here instead of in each other: either ends the run through exit_run, and
// exit_run finishes both.
#pragma once

#include <string>

// Keeps the program's arguments for first_argument().
void set_command_line(int argc, char** argv);
// The first argument as given, blanks and all; empty when there is none.
std::string first_argument();

// When a finisher runs at the end of the run: the files' (written out,
// closed) before the console's (drawn a last time, or dumped), so that what
// the files' finisher shows is on the screen the console leaves behind.
enum class finish_order : unsigned char { first, last };

// exit_run calls the finisher before the process ends, those of `first`
// before those of `last`, each group in the order registered. A finisher
// registered again is not added a second time.
void at_exit_run(void (*finisher)(), finish_order order);

// Ends the run with the exit code: the finishers run, the standard streams
// are flushed, and the host ends the process. An exit_run while the finishers
// run (a break request that one of them takes) skips straight to the end.
[[noreturn]] void exit_run(int exit_code);

// ---- The work on one file of many ----------------------------------------------
//
// A check or a diff of many files goes on after a file whose work ended in a
// fatal error (a read that failed, a line too long): while a file boundary is
// set, such an error ends only that file's work.

// Thrown by end_file_or_run past a file boundary; the caller of the work on
// the file catches it.
struct file_work_ended {
    int exit_code;
};
void set_file_boundary(bool set);
// With a file boundary set: the files' finishers run (every open file is
// closed) and file_work_ended is thrown. Otherwise exit_run.
[[noreturn]] void end_file_or_run(int exit_code);
