// The host calls on Windows: each entry of host_calls in Win32 calls, with
// names turned from the program's UTF-8 into UTF-16 and Windows' errors into
// the errno values of the table (the file layer's numbers for them are the
// DOS numbers Windows still uses for 2 to 17). The entries that take names
// (what a name is, links, renames, deleting) are in host_names.cpp;
// host_win32.h holds what the two files share.
//
// How the POSIX rules of the file layer look here:
// - A host_fd is a slot of this file's handle table; 0, 1 and 2 are the
//   standard handles. Files are opened in binary: the file layer reads and
//   writes the bytes themselves, its own byte 26 included.
// - A file's identity (device and inode) is the volume's serial number and
//   the file index of GetFileInformationByHandle; the C runtime's st_ino is
//   always 0.
// - Only disk files (GetFileType) are regular files: NUL, CON, COM1 and the
//   like are devices, so a run on one of them cannot assign its source.
// - lstat and create_new never follow a link (a symbolic link or a junction
//   is a reparse point, opened as itself); stat and open_read do.
// - An editor or a virus scanner that holds a file open makes Windows refuse
//   it with a sharing violation for a moment, and a name whose file was
//   deleted while still held open is delete pending until it is let go: such
//   calls are tried again for a short while before the failure is reported.
// - The lock of the work files is a mutex named after the working
//   directory's identity: advisory, no file in the user's folder, and freed
//   by Windows when the process ends, however it ends.
#include "host/host.h"
#include "host/utf16.h"
#include "host/win32/host_win32.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace win32_host {

// ---- Errors ------------------------------------------------------------------

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_ACCESS:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_INVALID_DRIVE:
        return ENODEV;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY: // a drive gone in the middle of a read, say
        return EIO;
    default:
        return EFAULT; // no number of its own: 31, a general failure
    }
}

int last_errno() {
    return errno_of(GetLastError());
}

DWORD last_nt_status() {
    using status_getter = ULONG(WINAPI*)();
    static const auto get = reinterpret_cast<status_getter>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
    return get != nullptr ? get() : 0;
}

bool held_elsewhere(DWORD error, DWORD nt_status) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_DELETE_PENDING ||
           (error == ERROR_ACCESS_DENIED && nt_status == status_delete_pending);
}

int info_of_handle(HANDLE handle, host_file_info& info) {
    info = host_file_info{};
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return last_errno();
        info.kind = host_file_kind::other; // a device or a pipe
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(handle, &facts)) return last_errno();
    const DWORD attributes = facts.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        info.kind = host_file_kind::link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = host_file_kind::directory;
    } else {
        info.kind = host_file_kind::regular;
    }
    info.device = facts.dwVolumeSerialNumber;
    info.inode = (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;
    info.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    info.size = (std::uint64_t{facts.nFileSizeHigh} << 32) | facts.nFileSizeLow;
    info.modified =
        static_cast<std::int64_t>((std::uint64_t{facts.ftLastWriteTime.dwHighDateTime} << 32) |
                                  facts.ftLastWriteTime.dwLowDateTime); // 100 ns units
    return 0;
}

} // namespace win32_host

namespace {

using namespace win32_host;

// ---- The handle table ------------------------------------------------------------

struct slot {
    HANDLE handle = nullptr; // nullptr: a free slot
    bool directory = false;
    HANDLE lock = nullptr; // the work files' mutex, owned, for a locked directory
};
std::vector<slot> slots; // host_fd 3 is slots[0]
constexpr host_fd first_slot = 3;

HANDLE handle_of(host_fd fd) {
    if (fd == 0) return GetStdHandle(STD_INPUT_HANDLE);
    if (fd == standard_output) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (fd == standard_error) return GetStdHandle(STD_ERROR_HANDLE);
    const auto index = static_cast<std::size_t>(fd - first_slot);
    if (fd < first_slot || index >= slots.size()) return nullptr;
    return slots[index].handle;
}

slot* slot_of(host_fd fd) {
    const auto index = static_cast<std::size_t>(fd - first_slot);
    if (fd < first_slot || index >= slots.size() || slots[index].handle == nullptr) return nullptr;
    return &slots[index];
}

host_fd add_slot(HANDLE handle, bool directory) {
    std::size_t index = 0;
    while (index < slots.size() && slots[index].handle != nullptr) ++index;
    if (index == slots.size()) slots.emplace_back();
    slots[index] = {handle, directory, nullptr};
    return static_cast<host_fd>(index) + first_slot;
}

// ---- Opening and closing ------------------------------------------------------

// Opens the name with CreateFileW and puts the handle in a slot.
int open_slot(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
              bool directory, host_fd& fd) {
    std::wstring name;
    if (const int err = checked_name(path, name); err != 0) return err;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const int err = with_sharing_retries([&] {
        handle = CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    if (err != 0) return err;
    fd = add_slot(handle, directory);
    return 0;
}

int win32_open_read(const char* path, host_fd& fd) {
    return open_slot(path, GENERIC_READ, share_all, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, false, fd);
}

int win32_make_blocking(host_fd) {
    return 0; // a Windows open never waits for a writer
}

// Others may read file.out while it is written, but not write it or take its name.
int win32_create_new(const char* path, host_fd& fd) {
    const int err = open_slot(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, false, fd);
    if (err != 0) return err;
    // CREATE_NEW on a device name (NUL, COM1) opens the device: no work file.
    if (GetFileType(handle_of(fd)) != FILE_TYPE_DISK) {
        CloseHandle(handle_of(fd));
        slot_of(fd)->handle = nullptr;
        return EACCES;
    }
    return 0;
}

int win32_open_directory(const char* path, host_fd& fd) {
    return open_slot(path, FILE_READ_ATTRIBUTES, share_all, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, true, fd);
}

int win32_close(host_fd fd) {
    slot* s = slot_of(fd);
    if (s == nullptr) return EBADF;
    if (s->lock != nullptr) {
        ReleaseMutex(s->lock);
        CloseHandle(s->lock);
    }
    const bool closed = CloseHandle(s->handle) != 0;
    const DWORD error = GetLastError();
    *s = slot{};
    return closed ? 0 : errno_of(error);
}

int win32_fstat(host_fd fd, host_file_info& info) {
    const HANDLE handle = handle_of(fd);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
    return info_of_handle(handle, info);
}

int win32_read(host_fd fd, unsigned char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    DWORD read = 0;
    const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (ReadFile(handle_of(fd), buffer, ask, &read, nullptr)) {
        got = read;
        return 0;
    }
    const DWORD error = GetLastError();
    // The other end of a pipe closed: the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return errno_of(error);
}

// A console takes the bytes as UTF-16, all of them in one call, so that what
// it shows does not depend on its code page and no character is cut in two.
int write_console(HANDLE console, const unsigned char* bytes, std::size_t size,
                  std::size_t& wrote) {
    const std::u16string wide =
        utf16_from_utf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD done = 0;
        const DWORD part = left > 16384 ? 16384 : static_cast<DWORD>(left);
        if (!WriteConsoleW(console, units, part, &done, nullptr) || done == 0) return EIO;
        units += done;
        left -= done;
    }
    wrote = size;
    return 0;
}

int win32_write(host_fd fd, const unsigned char* bytes, std::size_t size, std::size_t& wrote) {
    wrote = 0;
    const HANDLE handle = handle_of(fd);
    DWORD mode = 0;
    if (fd <= standard_error && GetConsoleMode(handle, &mode))
        return write_console(handle, bytes, size, wrote);
    DWORD done = 0;
    const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!WriteFile(handle, bytes, ask, &done, nullptr)) return last_errno();
    wrote = done;
    return 0;
}

// FlushFileBuffers needs a handle open for writing: a directory's entries
// are made durable by the file system itself, and have nothing to flush here.
int win32_sync(host_fd fd) {
    if (const slot* s = slot_of(fd); s != nullptr && s->directory) return 0;
    if (!FlushFileBuffers(handle_of(fd))) {
        const DWORD error = GetLastError();
        // A console or pipe (standard output, say) cannot be flushed.
        return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ? EINVAL
                                                                                : errno_of(error);
    }
    return 0;
}

// Windows keeps no POSIX owner or permission bits to give a file.
int win32_set_owner(host_fd, std::uint32_t, std::uint32_t) {
    return ENOSYS;
}
int win32_set_mode(host_fd, std::uint32_t) {
    return ENOSYS;
}
// A file's security descriptor stays with its name's directory's defaults.
int win32_copy_attributes(host_fd, host_fd) {
    return 0;
}
int win32_process_user(std::uint32_t&) {
    return ENOSYS;
}

// The mutex of the directory open at fd, waited for in short steps: after
// each one without it, EINTR lets the file layer look for a break request.
constexpr DWORD lock_step_ms = 100;

int win32_lock(host_fd fd, bool wait) {
    slot* s = slot_of(fd);
    if (s == nullptr) return EBADF;
    if (s->lock == nullptr) {
        BY_HANDLE_FILE_INFORMATION facts;
        if (!GetFileInformationByHandle(s->handle, &facts)) return last_errno();
        const std::wstring name =
            L"Local\\vorn-work-files-" + std::to_wstring(facts.dwVolumeSerialNumber) + L"-" +
            std::to_wstring(facts.nFileIndexHigh) + L"-" + std::to_wstring(facts.nFileIndexLow);
        s->lock = CreateMutexW(nullptr, FALSE, name.c_str());
        if (s->lock == nullptr) return last_errno();
    }
    switch (WaitForSingleObject(s->lock, wait ? lock_step_ms : 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder ended without giving it up
        return 0;
    case WAIT_TIMEOUT:
        return wait ? EINTR : EWOULDBLOCK;
    default:
        return last_errno();
    }
}

void win32_quiet_thread() {
    // Console events come to a thread of their own, never to this one.
}

void win32_end_process(int exit_code) {
    std::_Exit(exit_code);
}

constexpr host_call_table win32_calls = {
    .stat = win32_stat,
    .lstat = win32_lstat,
    .list_directory = win32_list_directory,
    .stored_name = win32_stored_name,
    .unlink = win32_unlink,
    .link = win32_link,
    .rename_exclusive = win32_rename_exclusive,
    .rename_replace = win32_rename_replace,
    .rename_exchange = win32_rename_exchange,
    .open_read = win32_open_read,
    .make_blocking = win32_make_blocking,
    .create_new = win32_create_new,
    .open_directory = win32_open_directory,
    .close = win32_close,
    .fstat = win32_fstat,
    .read = win32_read,
    .write = win32_write,
    .sync = win32_sync,
    .sync_data = win32_sync,
    .set_owner = win32_set_owner,
    .set_mode = win32_set_mode,
    .copy_attributes = win32_copy_attributes,
    .lock = win32_lock,
    .process_user = win32_process_user,
    .quiet_thread = win32_quiet_thread,
    .end_process = win32_end_process,
};

} // namespace

const host_call_table host_call_defaults = win32_calls;
host_call_table host_calls = win32_calls;
