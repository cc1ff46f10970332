// The process: the command line, the finishers and the end of the run.
#include "platform/process.h"

#include "host/host.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

std::vector<std::string> arguments; // argv[1..]

std::array<std::vector<void (*)()>, 2> finishers; // by finish_order
bool exiting = false;
bool file_boundary = false; // set_file_boundary

void run_finishers(finish_order order) {
    const std::vector<void (*)()> registered = finishers[static_cast<std::size_t>(order)];
    for (auto* finisher : registered) finisher(); // a finisher may register
}

} // namespace

void set_command_line(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
}

// The shell has already split the command line into arguments, so the first
// one is taken whole: "MY FILE.PRG", given as one argument, names that file.
std::string first_argument() {
    return arguments.empty() ? std::string() : arguments.front();
}

void at_exit_run(void (*finisher)(), finish_order order) {
    auto& group = finishers[static_cast<std::size_t>(order)];
    for (auto* known : group)
        if (known == finisher) return;
    group.push_back(finisher);
}

void exit_run(int exit_code) {
    if (!exiting) {
        exiting = true;
        run_finishers(finish_order::first);
        run_finishers(finish_order::last);
    }
    exiting = false;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    host_calls.end_process(exit_code);
    std::abort(); // an end_process that returned (a test's must throw)
}

void set_file_boundary(bool set) {
    file_boundary = set;
}

void end_file_or_run(int exit_code) {
    if (!file_boundary) exit_run(exit_code);
    run_finishers(finish_order::first);
    throw file_work_ended{exit_code};
}
