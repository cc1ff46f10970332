// What the two files of the Windows host share (Windows builds only):
// host_calls.cpp (the table, the handles, open files and the lock) and
// host_names.cpp (the entries that take names). The error mapping and
// the test of a failure that is retried are here too for the Windows host's
// own tests (tests/host/win32/host_calls_win32_test.cpp).
#pragma once

#include "host/host.h"

#include <string>
#include <windows.h>

namespace win32_host {

// ---- Errors ------------------------------------------------------------------

// Windows' error as the table's errno value; 31's EFAULT for one without a
// number of its own.
int errno_of(DWORD error);
int last_errno();
// The NT status of the thread's last failure (RtlGetLastNtStatus), which
// tells a name whose file is being deleted from one the process may not open:
// Windows gives both as ERROR_ACCESS_DENIED. 0 where ntdll does not say.
DWORD last_nt_status();
inline constexpr DWORD status_delete_pending = 0xC0000056;

// True when the failure goes away once another program lets go of the file:
// a sharing or lock violation (an editor, a virus scanner, an indexer holds
// it open), or a name whose file was deleted while another program still
// holds it open (delete pending), which is free again when that program
// closes it.
bool held_elsewhere(DWORD error, DWORD nt_status);

// Such failures are tried again for about half a second.
inline constexpr int sharing_tries = 10;
inline constexpr DWORD sharing_pause_ms = 50;

// Calls attempt (a Win32 call giving true on success) until it succeeds, fails
// in a way that retried(error, nt_status) does not accept, or the tries run
// out: 0 or the errno.
template <typename Attempt, typename Retried> int with_retries(Attempt attempt, Retried retried) {
    for (int tries = 1;; ++tries) {
        if (attempt()) return 0;
        const DWORD error = GetLastError();
        if (tries == sharing_tries || !retried(error, last_nt_status())) return errno_of(error);
        Sleep(sharing_pause_ms);
    }
}

template <typename Attempt> int with_sharing_retries(Attempt attempt) {
    return with_retries(attempt, held_elsewhere);
}

// ---- Names ---------------------------------------------------------------------

// The name in UTF-16 for a Win32 call: 0, or ENOENT for a name that Windows
// would take for another one (checked_name in host_names.cpp).
int checked_name(const char* path, std::wstring& name);

inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the open file is: a disk file, directory or reparse point (a link),
// with its identity (volume serial number and file index), or another kind
// (a device, a pipe).
int info_of_handle(HANDLE handle, host_file_info& info);

// ---- The entries that take names (host_names.cpp) ----------------------------

int win32_stat(const char* path, host_file_info& info);
int win32_lstat(const char* path, host_file_info& info);
int win32_list_directory(const char* dir, void (*each)(const char* name, void* context),
                         void* context);
int win32_stored_name(const char* path, std::string& name);
int win32_unlink(const char* path);
int win32_link(const char* from, const char* to);
int win32_rename_exclusive(const char* from, const char* to);
int win32_rename_replace(const char* from, const char* to);
int win32_rename_exchange(const char* a, const char* b);

} // namespace win32_host
