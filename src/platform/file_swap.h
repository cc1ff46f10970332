// The swap (file_swap.cpp): the reformatted file takes the source's place,
// and the source is kept as file.in.
#pragma once

#include "platform/file_variable.h"

#include <string_view>

// The caught failure of a swap (file_swap), or of a second reading
// (file_read_again), whose source's name no longer leads to the file the run
// read, or leads to it written to since.
inline constexpr int source_changed_error = 254;

// True when the name the variable found its file under still leads to that
// very file (the same device and inode), and not to one that took the name
// since (an editor that saves by writing a new file and renaming it), and
// that file has the size and the time of change it had when it was opened
// (not an editor's save into the same file).
bool file_still_named(const text_file& read);

// The step of file_swap that failed.
enum class swap_step : unsigned char {
    done,    // the swap was made
    keep,    // the source could not be given its second name: nothing changed
    changed, // the source's name leads to another file, or none: nothing changed
    replace, // the written file could not take the source's name: undone
    undo,    // replace or changed, but the second name could not be taken away again
    sync,    // made, but the folder's new entries could not be made durable
    crossed, // made, but the file that took the source's name during the run
             // could not be given it back: it has the written file's old name
};

// Puts the written file in the place of the read one, both closed: the read
// file first gets the second name keep_name (a hard link, or a copy where the
// file system has none), then the written file takes the read file's name in
// one step that replaces it, and only while that name still leads to the
// file that was read. At every moment the read file's name holds one of the
// two files; a step that fails undoes the ones before it. Caught: the number
// of the failure is the pending error (source_changed_error when the name
// leads elsewhere). The variables take their new names.
swap_step file_swap(text_file& read, text_file& written, std::string_view keep_name);
