// A file variable of the file layer: what it holds while bound, open and
// closed. The operations on it are in text_file.h; the layer's own parts
// (open_files.h) need only the record.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

inline constexpr std::size_t file_buffer_size = 64 * 1024;
inline constexpr std::size_t file_name_limit = 79;
inline constexpr int no_memory_error = 8;

enum class file_state : unsigned char { closed, reading, writing };

// A file variable. Bind it with file_assign before anything else.
struct text_file {
    std::string name;      // bound name, at most 79 characters
    std::string host_name; // the name the file was found under, once opened
    bool any_case = false; // the name finds its file without regard to case
    file_state state = file_state::closed;
    int fd = -1;                             // host descriptor while open
    std::unique_ptr<unsigned char[]> buffer; // while open: file_buffer_size + short_slack
    std::size_t next = 0;                    // reading: index of the next byte to hand out
    std::size_t filled = 0;                  // reading: bytes held; writing: bytes waiting
    bool data_ended = false;                 // reading: the host has no more bytes
    int kept_mode = -1; // writing: the permission bits file_copy_permissions gave, or -1
    // The error number of a failure to give the file the source's
    // permissions or attributes (file_copy_permissions, file_close); 0 when
    // none failed. Kept after closing.
    int permissions_error = 0;
    bool discards = false; // writing: the bytes go nowhere (file_create_discard)
    // Writing with discards: the bytes go here instead (file_create_capture).
    std::string* capture = nullptr;
    // The host file (device and inode) the variable opened or created last:
    // kept after closing and renaming, forgotten by file_assign and
    // file_delete. With it, the file's size and the time its contents last
    // changed when it was opened.
    bool identity_known = false;
    unsigned long long host_device = 0;
    unsigned long long host_inode = 0;
    unsigned long long host_size = 0;
    long long host_modified = 0;
};
