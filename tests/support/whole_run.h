// Runs the whole program in-process on a memory console, in the current
// (scratch) directory.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, and the keys typed (an LF is
// Enter). Returns the exit code. Host failures (fake_host.h) set up before
// the call apply to this run and are cleared after it.
int run_whole(const std::vector<std::string>& arguments, const std::string& keys = "");

// The 80 characters of a row of the memory screen from a column, as UTF-8,
// trailing blanks removed.
std::string screen_text(int column, int row, int length);
