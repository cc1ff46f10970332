// The Windows host's entries that take names: what a name is, its stored
// spelling, and the calls that remove, link and rename names.
//
// How the POSIX rules of the file layer look here:
// - '\\' separates a name's components as '/' does, and a drive ("C:") may
//   start it: "sub\\T.PRG", "C:\\T.PRG" and "C:T.PRG" (the current folder of
//   drive C) are names of one file each, as "sub/T.PRG" is on POSIX.
// - Windows drops a blank or a dot at the end of a name, so that "TEST.PRG "
//   and "TEST.PRG." would open TEST.PRG: another file than the name says,
//   where a POSIX host finds none. Such a name finds nothing here (ENOENT from
//   every entry that takes a name), and so does one with a character that no
//   Windows name holds (checked_name).
// - The stored spelling of a name is the long name its folder keeps, also for
//   a short name (CUST~3D4.PRG for CUSTOMERREPORT.PRG), and in the letter
//   case the folder keeps.
// - Another program may hold a file open (an editor, a virus scanner, an
//   indexer): Windows then refuses some calls on its names for a moment, and
//   each entry tries them again for a short while. A file held open without
//   delete sharing can neither lose a name nor be replaced: link refuses to
//   give it a second name that the swap could not take away again.
// - The read-only attribute belongs to the file, which all its names share:
//   unlink and rename_replace take it off for the call and put it back on the
//   file that keeps other names (the source under file.in).
// - Renaming onto the very same name is refused, as the link of the POSIX
//   host refuses it; MoveFileExW would call it a success.
#include "host/utf16.h"
#include "host/win32/host_win32.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace win32_host {

namespace {

// ---- What a name is ----------------------------------------------------------------

std::wstring wide(std::string_view text) {
    const std::u16string units = utf16_from_utf8(text);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(const std::wstring& text) {
    return utf8_from_utf16(std::u16string(text.begin(), text.end()));
}

// A component that Windows takes as it is written. "." and ".." are the
// folders they always are; a blank or a dot at the end would be dropped, and
// the characters of the list are wildcards of FindFirstFileW or no part of a
// name at all (':' past the drive would name a stream of a file).
constexpr std::string_view refused_characters = "<>:\"|?*";

bool component_kept(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return true;
    if (part.back() == ' ' || part.back() == '.') return false;
    for (const char c : part)
        if (static_cast<unsigned char>(c) < 32 ||
            refused_characters.find(c) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

int checked_name(const char* path, std::wstring& name) {
    const std::string_view text = path;
    if (text.empty()) return ENOENT;
    std::size_t start = host_drive_length(std::string(text));
    for (std::size_t i = start; i <= text.size(); ++i) {
        if (i < text.size() && !host_path_separator(text[i])) continue;
        if (!component_kept(text.substr(start, i - start))) return ENOENT;
        start = i + 1;
    }
    name = wide(text);
    return 0;
}

namespace {

// ---- What a name leads to ------------------------------------------------------------

// The facts of the name, opened for its attributes only (which no sharing
// mode of another process refuses; a name whose file is being deleted is
// tried again); a link itself when not following.
int info_of_name(const char* path, host_file_info& info, bool follow) {
    std::wstring name;
    if (const int err = checked_name(path, name); err != 0) return err;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const int err = with_sharing_retries([&] {
            handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        });
        err != 0)
        return err;
    const int err = info_of_handle(handle, info);
    CloseHandle(handle);
    return err;
}

// ---- Attributes --------------------------------------------------------------------

// The attributes a program may set; the others (a directory, a link,
// compression) are the file system's own.
constexpr DWORD settable_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Through a handle with FILE_WRITE_ATTRIBUTES; the file's times stay as they
// are (0 in FILE_BASIC_INFO), and so would its attributes for a 0: none is
// FILE_ATTRIBUTE_NORMAL.
bool set_attributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    attributes &= settable_attributes;
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool read_only_file(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file's identity: its volume and its file index.
struct file_identity {
    DWORD volume = 0;
    ULONGLONG index = 0;
};

file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& facts) {
    return {facts.dwVolumeSerialNumber,
            (ULONGLONG{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow};
}

bool is_file(HANDLE file, const file_identity& identity) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &facts)) return false;
    const file_identity found = identity_of(facts);
    return found.volume == identity.volume && found.index == identity.index;
}

constexpr DWORD attribute_access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr DWORD entry_flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// ---- Deleting a name -------------------------------------------------------------------

// Classes and flags of Windows 10 that older headers lack.
constexpr auto file_disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD disposition_delete = 0x1;
constexpr DWORD disposition_posix_semantics = 0x2;
struct disposition_info_ex {
    DWORD flags;
};

// Marks the name of the open entry for deletion. With POSIX semantics
// (Windows 10 on NTFS) the name goes at once, also while another program (a
// virus scanner) holds the file open with delete sharing; elsewhere it goes
// when the last handle on the file is closed, and is delete pending until then.
bool mark_deleted(HANDLE entry) {
    disposition_info_ex posix{disposition_delete | disposition_posix_semantics};
    if (SetFileInformationByHandle(entry, file_disposition_info_ex, &posix, sizeof posix))
        return true;
    FILE_DISPOSITION_INFO classic{};
    classic.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry, FileDispositionInfo, &classic, sizeof classic) != 0;
}

// ---- Replacing a read-only file ----------------------------------------------------------

// The read-only file that a rename is to replace, its attribute taken off.
struct cleared_file {
    bool cleared = false;
    DWORD attributes = 0;
    file_identity identity;
};

// Takes the read-only attribute off the file of the name, when it has it,
// through a handle that is closed again before the rename: Windows refuses to
// replace a file that is open. 0 or the errno.
int clear_read_only(const std::wstring& name, cleared_file& file) {
    if (!read_only_file(GetFileAttributesW(name.c_str()))) return 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const int err = with_sharing_retries([&] {
            handle = CreateFileW(name.c_str(), attribute_access, share_all, nullptr, OPEN_EXISTING,
                                 entry_flags, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        });
        err != 0)
        return err;
    BY_HANDLE_FILE_INFORMATION facts;
    const bool done = GetFileInformationByHandle(handle, &facts) &&
                      set_attributes(handle, facts.dwFileAttributes &
                                                 ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!done) return errno_of(error);
    file = {true, facts.dwFileAttributes, identity_of(facts)};
    return 0;
}

// The folder of a name as Windows opens it: the part before its last
// separator, "C:." for a name on a drive's own folder, "." for none.
std::string folder_of(const std::string& path) {
    std::size_t end = host_drive_length(path);
    for (std::size_t i = end; i < path.size(); ++i)
        if (host_path_separator(path[i])) end = i + 1;
    if (end == 0) return ".";
    if (end == host_drive_length(path)) return path.substr(0, end) + ".";
    return path.substr(0, end);
}

// The file found again by its identity: under the name while the rename has
// not happened, else by its file index (it keeps its other names, file.in),
// with a handle on its folder or the working one to say which volume.
HANDLE reopen(const std::wstring& name, const std::string& path, const file_identity& identity) {
    HANDLE file = CreateFileW(name.c_str(), attribute_access, share_all, nullptr, OPEN_EXISTING,
                              entry_flags, nullptr);
    if (is_file(file, identity)) return file;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(identity.index);
    for (const std::string& folder : {folder_of(path), std::string(".")}) {
        const HANDLE hint =
            CreateFileW(wide(folder).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (hint == INVALID_HANDLE_VALUE) continue;
        file = OpenFileById(hint, &id, attribute_access, share_all, nullptr, entry_flags);
        CloseHandle(hint);
        if (is_file(file, identity)) return file;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    return INVALID_HANDLE_VALUE;
}

// Gives the file its attributes back, as far as it can still be found.
void put_read_only_back(const std::wstring& name, const std::string& path,
                        const cleared_file& file) {
    if (!file.cleared) return;
    const HANDLE handle = reopen(name, path, file.identity);
    if (handle == INVALID_HANDLE_VALUE) return;
    set_attributes(handle, file.attributes);
    CloseHandle(handle);
}

// A file that another program holds open, even with delete sharing, cannot
// be replaced (ERROR_ACCESS_DENIED) until it lets go: tried again as a
// sharing violation is.
bool replace_held(DWORD error, DWORD nt_status) {
    return held_elsewhere(error, nt_status) || error == ERROR_ACCESS_DENIED;
}

// ---- Linking -----------------------------------------------------------------------------

// 0 when the entry can be opened for deleting, which another program that
// holds it open without delete sharing prevents (EBUSY once the retries are
// over).
int may_be_deleted(const std::wstring& name) {
    HANDLE entry = INVALID_HANDLE_VALUE;
    const int err = with_sharing_retries([&] {
        entry = CreateFileW(name.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING, entry_flags,
                            nullptr);
        return entry != INVALID_HANDLE_VALUE;
    });
    if (err == 0) CloseHandle(entry);
    return err;
}

int checked_names(const char* a, std::wstring& wide_a, const char* b, std::wstring& wide_b) {
    if (const int err = checked_name(a, wide_a); err != 0) return err;
    return checked_name(b, wide_b);
}

} // namespace

// ---- The entries ---------------------------------------------------------------------------

int win32_stat(const char* path, host_file_info& info) {
    return info_of_name(path, info, true);
}

int win32_lstat(const char* path, host_file_info& info) {
    return info_of_name(path, info, false);
}

int win32_list_directory(const char* dir, void (*each)(const char* name, void* context),
                         void* context) {
    std::wstring folder;
    if (const int err = checked_name(dir, folder); err != 0) return err;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return last_errno();
    do {
        each(narrow(found.cFileName).c_str(), context);
    } while (FindNextFileW(search, &found));
    // The search ends with ERROR_NO_MORE_FILES; any other error cut the
    // listing short, which is a failure, not a short folder.
    const DWORD ended = GetLastError();
    FindClose(search);
    return ended == ERROR_NO_MORE_FILES ? 0 : errno_of(ended);
}

// The spelling the directory keeps: what the user sees in Explorer, which a
// name given in another case, or as its short name, still finds.
// FindFirstFileW gives the long name (cFileName) for either.
int win32_stored_name(const char* path, std::string& name) {
    std::wstring wide_path;
    if (const int err = checked_name(path, wide_path); err != 0) return err;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide_path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return last_errno();
    FindClose(search);
    name = narrow(found.cFileName);
    return 0;
}

// The entry itself goes, opened as itself (FILE_FLAG_OPEN_REPARSE_POINT): a
// link, never what it leads to. A read-only file goes too, as a POSIX unlink
// takes it: the attribute is taken off through the handle that deletes the
// name and, when the file has other names (the source and its file.in), put
// back on before that handle is closed, so that they keep it.
int win32_unlink(const char* path) {
    std::wstring name;
    if (const int err = checked_name(path, name); err != 0) return err;
    const bool read_only = read_only_file(GetFileAttributesW(name.c_str()));
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | (read_only ? FILE_WRITE_ATTRIBUTES : 0);
    return with_sharing_retries([&] {
        const HANDLE entry = CreateFileW(name.c_str(), access, share_all, nullptr, OPEN_EXISTING,
                                         entry_flags, nullptr);
        if (entry == INVALID_HANDLE_VALUE) return false;
        BY_HANDLE_FILE_INFORMATION facts{};
        const bool cleared =
            read_only && GetFileInformationByHandle(entry, &facts) &&
            set_attributes(entry,
                           facts.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        const bool marked = mark_deleted(entry);
        const DWORD error = GetLastError();
        if (cleared && (!marked || facts.nNumberOfLinks > 1))
            set_attributes(entry, facts.dwFileAttributes);
        CloseHandle(entry);
        SetLastError(error);
        return marked;
    });
}

// A file that another program holds open without delete sharing could get
// its second name here, but then neither be replaced nor lose that name
// again: the swap would leave file.in behind as a second name of the source,
// which every later run refuses. The link is made only once the file can be
// opened for deleting; otherwise nothing is linked (EBUSY).
int win32_link(const char* from, const char* to) {
    std::wstring source, target;
    if (const int err = checked_names(from, source, to, target); err != 0) return err;
    if (const int err = may_be_deleted(source); err != 0) return err;
    return with_sharing_retries(
        [&] { return CreateHardLinkW(target.c_str(), source.c_str(), nullptr) != 0; });
}

int win32_rename_exclusive(const char* from, const char* to) {
    std::wstring source, target;
    if (const int err = checked_names(from, source, to, target); err != 0) return err;
    if (std::string_view(from) == std::string_view(to)) return EEXIST;
    return with_sharing_retries(
        [&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0; });
}

// MoveFileExW with MOVEFILE_REPLACE_EXISTING replaces the new name's file in
// one step (on NTFS a rename with ReplaceIfExists). A read-only file there
// loses its attribute for the step and gets it back afterwards: the source
// that file.out replaces stays read-only as file.in, or under its own name
// when the step failed.
int win32_rename_replace(const char* from, const char* to) {
    std::wstring source, target;
    if (const int err = checked_names(from, source, to, target); err != 0) return err;
    cleared_file replaced;
    if (const int err = clear_read_only(target, replaced); err != 0) return err;
    const int err = with_retries(
        [&] {
            return MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        replace_held);
    put_read_only_back(target, to, replaced);
    return err;
}

// Windows has no rename that swaps two names.
int win32_rename_exchange(const char*, const char*) {
    return ENOSYS;
}

} // namespace win32_host

bool host_path_separator(char c) {
    return c == '/' || c == '\\';
}

// "C:" and the like; a UNC name (\\server\share) starts with separators.
std::size_t host_drive_length(const std::string& name) {
    const bool letter = name.size() >= 2 &&
                        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return letter && name[1] == ':' ? 2 : 0;
}
