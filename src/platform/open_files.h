// The file layer's open variables and its pending error (open_files.cpp);
// internal to the file layer, whose interface is text_file.h.
#pragma once

#include "host/host.h"
#include "platform/file_variable.h"

#include <string>
#include <vector>

// The error number the caught operations leave for last_io_error.
extern int pending_error;
// Every variable that is not closed.
extern std::vector<text_file*> open_files;

// The variable is open: the end of the run closes it (finish_files).
void register_open(text_file& file);
void unregister(text_file& file);
// "Runtime error NNN at DOING NAME." with the name the variable's file was
// found under, else its bound name, and the end of the run (or of the file's work, file_errors.h).
[[noreturn]] void fatal(int number, const char* doing, const text_file& file);
// The name the variable's file goes by on the host: the one it was found
// under when it was opened, else its bound name (looked up when case does not
// matter for it).
std::string host_path(const text_file& file);
void remember_identity(text_file& file, const host_file_info& info);
void forget_identity(text_file& file);
// True when info is of the regular file the variable opened, with the size
// and the time of change it had then: the same file, not written to since.
bool unchanged_since_opened(const host_file_info& info, const text_file& file);
// The same for the file open at fd (false when it cannot be looked at).
bool unchanged_since_opened(host_fd fd, const text_file& file);
// True for the filter's standard input and output: the process's own, which
// closing the variable leaves open.
bool holds_a_standard_descriptor(const text_file& file);
// Gives up the descriptor and buffer without writing anything; state closed.
void release(text_file& file);
// The variable holds fd, open for reading or writing, with a new buffer.
void open_with(text_file& file, host_fd fd, file_state state);
// Writes out the buffer; 0 or the errno. The bytes are given up either way.
int write_out(text_file& file);
