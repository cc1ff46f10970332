// Creating, writing and closing files (text_file_write.cpp): file.out made as
// a new file of the run's own, the permissions it is given, the writes, and
// the close that makes every byte durable. The modes of the operations are
// those of text_file.h.
#pragma once

#include "platform/file_variable.h"
#include "platform/short_copy.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Creates the file as a new regular file of its own: an entry of that name
// that is no directory (a file, a link of either kind, a FIFO) is removed,
// never what it leads to. A directory of that name, and an entry that is or
// leads to a file a variable holds open for reading, fail with 5 before
// anything is removed.
void file_create(text_file& file); // fatal
// Opens the file for writing with no host file behind it: every byte written
// is dropped, and closing never fails. A check of the source makes the same
// pass as a run and writes nothing.
void file_create_discard(text_file& file);
// The same, with every byte written appended to bytes (emptied first).
void file_create_capture(text_file& file, std::string& bytes);
// Opens standard output for writing: the filter's output. Flushed and closed
// as a file is; a write that fails is fatal.
void file_create_standard_output(text_file& file);
void file_write_text(text_file& file, std::string_view text); // fatal
// file_write_blanks (below, fatal) appends that many blanks.
// Closing a file open for writing writes out its buffer and flushes it to the
// disk: a failure of either is the fatal write error, as a failed write is.
// Only the close itself, once every byte reached the disk, is caught.
void file_close(text_file& file);
// file_close of a variable that is open, its errors ignored: the pending
// error stays as it was. For a variable bound or opened anew.
void file_close_quietly(text_file& file);
// Gives the file open for writing the permission bits and the extended
// attributes (access control lists among them) of the one open for reading
// and, where the process may set them, its owner and group. A failure to set
// the bits or the attributes is kept in permissions_error (a host without
// permission bits has none to fail); an owner or group the process may not
// give stays as created. file_close sets the bits once more after the last
// write-out, before the flush to the disk: a write by a process without the
// privilege to keep them clears the set-ID bits.
void file_copy_permissions(text_file& written, const text_file& read);

// Slow paths of the inline operations below.
void file_write_flush_and_put(text_file& file, unsigned char byte);
void file_write_blanks_checked(text_file& file, std::size_t count);

// Appends one byte unchanged. Fatal on failure.
inline void file_write_char(text_file& file, unsigned char byte) {
    if (file.state == file_state::writing && file.filled < file_buffer_size) {
        file.buffer[file.filled++] = byte;
        return;
    }
    file_write_flush_and_put(file, byte);
}

// ---- The write window ------------------------------------------------------------
//
// A writer that handles a run of bytes alike works on the buffer itself (see
// text_file.h, the read window): it asks for the room, writes in it, and then
// commits what it wrote, which is the same as that many calls of
// file_write_char.

// The room left for writing, from the returned position on: a writer puts
// from 1 to room bytes there and then hands them over with file_write_commit.
inline unsigned char* file_write_room(text_file& file, std::size_t& room) {
    room = file.state == file_state::writing ? file_buffer_size - file.filled : 0;
    return file.buffer.get() + file.filled;
}
inline void file_write_commit(text_file& file, std::size_t count) {
    file.filled += count;
}

// Appends the blanks. Fatal on failure.
inline void file_write_blanks(text_file& file, std::size_t count) {
    std::size_t room = 0;
    unsigned char* to = file_write_room(file, room);
    if (count - 1 < room) { // 0 < count <= room
        fill_short(to, ' ', count);
        file_write_commit(file, count);
        return;
    }
    file_write_blanks_checked(file, count);
}

// The same as file_write_char for each of the bytes in turn: what fits in the
// buffer is copied at once, and a byte that finds the buffer full (or the
// variable not open for writing) takes file_write_char's slow path, with its
// checks and write-out, just where that byte would.
inline void file_write_chars(text_file& file, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        if (file.state == file_state::writing && file.filled < file_buffer_size) {
            const std::size_t room = file_buffer_size - file.filled;
            const std::size_t part = count < room ? count : room;
            std::memcpy(file.buffer.get() + file.filled, bytes, part);
            file.filled += part;
            bytes += part;
            count -= part;
        } else {
            file_write_flush_and_put(file, *bytes);
            ++bytes;
            --count;
        }
    }
}
