// The Windows host's entries of the host-call table, called directly: the
// Windows forms of the rules the file layer keeps on POSIX (identity, disk
// files only, a rename that never replaces, the stored spelling, binary
// bytes, names that Windows would read as other names, files that another
// program holds open, read-only files). Built and run in the Windows build
// only.
#include "host/host.h"
#include "host/utf16.h"
#include "host/win32/host_win32.h"
#include "platform/file_names.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

const host_call_table& host = host_call_defaults;

host_file_info info_of(const char* path) {
    host_file_info info;
    EXPECT_EQ(host.stat(path, info), 0) << path;
    return info;
}

TEST(HostCallsWin32, IdentityTellsFilesApartAndFindsALinkTheSame) {
    scratch_dir dir;
    dir.write("A.PRG", "a");
    dir.write("B.PRG", "b");
    ASSERT_EQ(host.link("A.PRG", "second.prg"), 0);
    const host_file_info a = info_of("A.PRG"), b = info_of("B.PRG"), second = info_of("second.prg");
    EXPECT_EQ(a.kind, host_file_kind::regular);
    EXPECT_NE(a.inode, b.inode); // the C runtime's st_ino would be 0 for both
    EXPECT_EQ(a.device, second.device);
    EXPECT_EQ(a.inode, second.inode);
    host_fd fd = -1;
    ASSERT_EQ(host.open_read("B.PRG", fd), 0);
    host_file_info opened;
    EXPECT_EQ(host.fstat(fd, opened), 0);
    EXPECT_EQ(opened.inode, b.inode);
    EXPECT_EQ(host.close(fd), 0);
}

TEST(HostCallsWin32, DevicesAreNoRegularFiles) {
    scratch_dir dir;
    for (const char* device : {"NUL", "CON", "NUL.PRG", "COM1"}) {
        host_file_info info;
        if (host.stat(device, info) == 0) {
            EXPECT_NE(info.kind, host_file_kind::regular) << device;
        }
        host_fd fd = -1;
        EXPECT_NE(host.create_new(device, fd), 0) << device;
    }
    EXPECT_EQ(info_of(".").kind, host_file_kind::directory);
}

TEST(HostCallsWin32, ARenameNeverReplaces) {
    scratch_dir dir;
    dir.write("file.out", "new");
    dir.write("T.PRG", "old");
    EXPECT_EQ(host.rename_exclusive("file.out", "T.PRG"), EEXIST);
    EXPECT_EQ(host.rename_exclusive("file.out", "file.out"), EEXIST); // its own exact name
    EXPECT_EQ(host.link("file.out", "T.PRG"), EEXIST);
    EXPECT_EQ(dir.read("T.PRG"), "old");
    EXPECT_EQ(host.rename_exclusive("file.out", "other.prg"), 0);
    EXPECT_EQ(dir.read("other.prg"), "new");
    EXPECT_FALSE(dir.exists("file.out"));
}

TEST(HostCallsWin32, CreateNewRefusesATakenName) {
    scratch_dir dir;
    dir.write("file.out", "kept");
    host_fd fd = -1;
    EXPECT_EQ(host.create_new("file.out", fd), EEXIST);
    EXPECT_EQ(host.create_new("FILE.OUT", fd), EEXIST);
    EXPECT_EQ(dir.read("file.out"), "kept");
}

TEST(HostCallsWin32, TheStoredSpellingIsFound) {
    scratch_dir dir;
    dir.write("Test.Prg", "x");
    std::string stored;
    EXPECT_EQ(host.stored_name("TEST.PRG", stored), 0);
    EXPECT_EQ(stored, "Test.Prg");
    EXPECT_EQ(host.stored_name("none.prg", stored), ENOENT);
}

// What is written is read back byte for byte: no CR before an LF, no stop at 26.
TEST(HostCallsWin32, FilesAreBinary) {
    scratch_dir dir;
    const std::string bytes("a\nb\r\n\x1a"
                            "c\x1a\x1a",
                            9);
    host_fd out = -1;
    ASSERT_EQ(host.create_new("file.out", out), 0);
    std::size_t wrote = 0;
    EXPECT_EQ(
        host.write(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), wrote),
        0);
    EXPECT_EQ(wrote, bytes.size());
    EXPECT_EQ(host.sync(out), 0);
    EXPECT_EQ(host.close(out), 0);
    host_fd in = -1;
    ASSERT_EQ(host.open_read("file.out", in), 0);
    unsigned char buffer[64];
    std::size_t got = 0;
    EXPECT_EQ(host.read(in, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), bytes);
    EXPECT_EQ(host.read(in, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(host.close(in), 0);
}

// The lock of the working directory: while one holder has it, another (a
// thread here, another run in life) gets EINTR after each step of its wait;
// the close gives it up, and the other gets it.
TEST(HostCallsWin32, TheFolderLockHasOneHolder) {
    scratch_dir dir;
    host_fd first = -1;
    ASSERT_EQ(host.open_directory(".", first), 0);
    ASSERT_EQ(host.lock(first, true), 0);
    host_fd second = -1;
    ASSERT_EQ(host.open_directory(dir.path.c_str(), second), 0);
    int while_held = -1;
    std::thread([&] { while_held = host.lock(second, true); }).join();
    EXPECT_EQ(while_held, EINTR);
    int tried = -1;
    std::thread([&] { tried = host.lock(second, false); }).join();
    EXPECT_EQ(tried, EWOULDBLOCK);
    EXPECT_EQ(host.close(first), 0);
    int after = -1;
    std::thread([&] {
        after = host.lock(second, true);
        (void)host.close(second); // by its holder, who alone can give it up
    }).join();
    EXPECT_EQ(after, 0);
}

// ---- Names that Windows would read as other names ----------------------------------

std::wstring wide(const std::string& text) {
    const std::u16string units = utf16_from_utf8(text);
    return std::wstring(units.begin(), units.end());
}

// Windows drops a blank or a dot at the end of a name, and reads a ':' past
// the drive as a stream of the file and the rest as wildcards: each of these
// names would find TEST.PRG (or sub\TEST.PRG) if the host let it through.
// None finds anything, every entry that takes a name says ENOENT, and no
// file is touched; "." and ".." keep their meaning.
TEST(HostCallsWin32, NamesThatWindowsWouldReadAsOthersFindNothing) {
    const struct {
        const char* what;
        std::function<int(const char*)> call;
    } entries[] = {
        {"stat",
         [](const char* n) {
             host_file_info i;
             return host.stat(n, i);
         }},
        {"lstat",
         [](const char* n) {
             host_file_info i;
             return host.lstat(n, i);
         }},
        {"stored_name",
         [](const char* n) {
             std::string s;
             return host.stored_name(n, s);
         }},
        {"open_read",
         [](const char* n) {
             host_fd fd = -1;
             const int err = host.open_read(n, fd);
             if (err == 0) host.close(fd);
             return err;
         }},
        {"create_new",
         [](const char* n) {
             host_fd fd = -1;
             const int err = host.create_new(n, fd);
             if (err == 0) host.close(fd);
             return err;
         }},
        {"open_directory",
         [](const char* n) {
             host_fd fd = -1;
             const int err = host.open_directory(n, fd);
             if (err == 0) host.close(fd);
             return err;
         }},
        {"link from", [](const char* n) { return host.link(n, "L.PRG"); }},
        {"link to", [](const char* n) { return host.link("A.PRG", n); }},
        {"rename_exclusive", [](const char* n) { return host.rename_exclusive(n, "R.PRG"); }},
        {"rename_replace from", [](const char* n) { return host.rename_replace(n, "R.PRG"); }},
        {"rename_replace to", [](const char* n) { return host.rename_replace("A.PRG", n); }},
        {"unlink", [](const char* n) { return host.unlink(n); }},
    };
    for (const char* name : {"TEST.PRG ", "TEST.PRG.", "test.prg.", "TEST.PRG. .", "sub.\\TEST.PRG",
                             "sub \\TEST.PRG", "sub.\\..\\TEST.PRG", "TEST.PRG::$DATA",
                             "TEST.PRG:x", "TEST.P?G", "TEST.<RG", "TEST.PR\"", "TEST.P*"}) {
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(entry.what) + " of \"" + name + "\"");
            scratch_dir dir;
            std::filesystem::create_directory("sub");
            dir.write("TEST.PRG", "kept");
            dir.write("sub/TEST.PRG", "kept too");
            dir.write("A.PRG", "a");
            EXPECT_EQ(entry.call(name), ENOENT);
            EXPECT_EQ(dir.read("TEST.PRG"), "kept");
            EXPECT_EQ(dir.read("sub/TEST.PRG"), "kept too");
            EXPECT_EQ(dir.read("A.PRG"), "a");
            EXPECT_FALSE(dir.exists("L.PRG"));
            EXPECT_FALSE(dir.exists("R.PRG"));
        }
    }
    scratch_dir dir;
    std::filesystem::create_directory("sub");
    dir.write("TEST.PRG", "kept");
    for (const char* folder : {"sub.", "sub ", "sub.\\"}) {
        int entries_seen = 0;
        EXPECT_EQ(
            host.list_directory(
                folder, [](const char*, void* seen) { ++*static_cast<int*>(seen); }, &entries_seen),
            ENOENT)
            << folder;
        EXPECT_EQ(entries_seen, 0) << folder;
    }
    host_file_info info;
    EXPECT_EQ(host.stat(".\\TEST.PRG", info), 0);
    EXPECT_EQ(host.stat("sub\\..\\TEST.PRG", info), 0);
    EXPECT_EQ(host.stat("sub\\.", info), 0);
}

// The source's lookup keeps the name's directory part, whichever separator or
// drive it has, and puts the stored spelling after it.
TEST(HostCallsWin32, TheLookupKeepsTheDirectoryPart) {
    scratch_dir dir;
    std::filesystem::create_directory("sub");
    dir.write("TEST.PRG", "here");
    dir.write("sub/TEST.PRG", "in sub");
    const std::string drive = dir.path.substr(0, 2); // the working folder's drive, "C:" say
    ASSERT_EQ(host_drive_length(drive), 2u) << dir.path;
    const struct {
        std::string given;
        std::string found;
    } cases[] = {
        {"sub\\test.prg", "sub\\TEST.PRG"},
        {"sub/test.prg", "sub/TEST.PRG"},
        {".\\sub\\Test.Prg", ".\\sub\\TEST.PRG"},
        // The current folder of the working folder's drive is the working folder.
        {drive + "test.prg", drive + "TEST.PRG"},
        {drive + "sub\\test.prg", drive + "sub\\TEST.PRG"},
        {dir.path + "\\sub\\test.PRG", dir.path + "\\sub\\TEST.PRG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_any_case(c.given), c.found) << c.given;
        std::string stored;
        EXPECT_EQ(host.stored_name(c.given.c_str(), stored), 0) << c.given;
        EXPECT_EQ(stored, "TEST.PRG") << c.given;
    }
}

// A short name (8.3) finds the file of a long name; the stored name is the
// long one, so the run sees the name the file really has (and refuses one
// over 14 characters).
TEST(HostCallsWin32, AShortNameGivesTheLongName) {
    scratch_dir dir;
    std::filesystem::create_directory("sub");
    dir.write("CUSTOMERREPORT.PRG", "c");
    dir.write("sub/CUSTOMERREPORT.PRG", "c");
    wchar_t short_form[MAX_PATH];
    const DWORD length = GetShortPathNameW(L"CUSTOMERREPORT.PRG", short_form, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || std::wstring(short_form) == L"CUSTOMERREPORT.PRG")
        GTEST_SKIP() << "this file system makes no short names";
    const std::wstring short_wide(short_form);
    const std::string short_name =
        utf8_from_utf16(std::u16string(short_wide.begin(), short_wide.end()));
    ASSERT_NE(short_name, "CUSTOMERREPORT.PRG");
    host_file_info info;
    EXPECT_EQ(host.stat(short_name.c_str(), info), 0) << short_name;
    std::string stored;
    EXPECT_EQ(host.stored_name(short_name.c_str(), stored), 0);
    EXPECT_EQ(stored, "CUSTOMERREPORT.PRG");
    EXPECT_EQ(find_any_case(short_name), "CUSTOMERREPORT.PRG");
    EXPECT_EQ(find_any_case("sub\\" + short_name), "sub\\CUSTOMERREPORT.PRG");
}

// ---- Files that another program holds open ---------------------------------------------

HANDLE hold(const char* name, DWORD share) {
    return CreateFileW(wide(name).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

constexpr DWORD share_no_delete = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct held_case {
    const char* what;
    DWORD share;               // how the holder shares T.PRG
    std::function<int()> call; // what it does, with T.PRG ("t") and U.PRG ("u") there
    int refused;               // its failure while T.PRG is held
    const char* left;          // a name the call would have made, or nullptr
};

// A call that another program's hold refuses is tried again for about half
// a second: it succeeds once the holder lets go within that time, and fails
// after it, having changed nothing, while the holder holds on.
TEST(HostCallsWin32, EveryEntryOfTheSwapWaitsForAHolder) {
    const held_case cases[] = {
        // Windows would link it: the second name could then never go again.
        {"link of a file held without delete sharing", share_no_delete,
         [] { return host.link("T.PRG", "L.PRG"); }, EBUSY, "L.PRG"},
        {"unlink", share_no_delete, [] { return host.unlink("T.PRG"); }, EBUSY, nullptr},
        {"open_read", 0,
         [] {
             host_fd fd = -1;
             const int err = host.open_read("T.PRG", fd);
             if (err == 0) host.close(fd);
             return err;
         },
         EBUSY, nullptr},
        {"rename_exclusive of the held file", share_no_delete,
         [] { return host.rename_exclusive("T.PRG", "V.PRG"); }, EBUSY, "V.PRG"},
        {"rename_replace of the held file", share_no_delete,
         [] { return host.rename_replace("T.PRG", "U.PRG"); }, EBUSY, nullptr},
        // A file held open even with delete sharing cannot be replaced.
        {"rename_replace onto the held file", win32_host::share_all,
         [] { return host.rename_replace("U.PRG", "T.PRG"); }, EACCES, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            scratch_dir dir;
            dir.write("T.PRG", "t");
            dir.write("U.PRG", "u");
            const HANDLE holder = hold("T.PRG", c.share);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(c.call(), c.refused);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_GE(waited, std::chrono::milliseconds(400));
            EXPECT_LT(waited, std::chrono::seconds(5));
            CloseHandle(holder);
            EXPECT_EQ(dir.read("T.PRG"), "t");
            EXPECT_EQ(dir.read("U.PRG"), "u");
            if (c.left != nullptr) {
                EXPECT_FALSE(dir.exists(c.left)) << c.left;
            }
        }
        {
            scratch_dir dir;
            dir.write("T.PRG", "t");
            dir.write("U.PRG", "u");
            const HANDLE holder = hold("T.PRG", c.share);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            std::thread lets_go([holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                CloseHandle(holder);
            });
            EXPECT_EQ(c.call(), 0);
            lets_go.join();
        }
    }
}

// What a holder that shares everything (a virus scanner, an indexer) leaves
// alone: a second name, and the file's facts.
TEST(HostCallsWin32, AHolderThatSharesEverythingLetsItBeLinked) {
    scratch_dir dir;
    dir.write("T.PRG", "t");
    const HANDLE holder = hold("T.PRG", win32_host::share_all);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.link("T.PRG", "L.PRG"), 0);
    host_file_info info;
    EXPECT_EQ(host.stat("T.PRG", info), 0);
    EXPECT_EQ(host.lstat("L.PRG", info), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    CloseHandle(holder);
    EXPECT_EQ(dir.read("L.PRG"), "t");
}

// ---- Read-only files -------------------------------------------------------------------

bool read_only(const char* name) {
    const DWORD attributes = GetFileAttributesW(wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void make_read_only(const char* name) {
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
}

// The swap's steps on a read-only source: its second name keeps the
// attribute (it is the file's), whether the replace went through or failed,
// and so does the source's own name when the second name goes again.
TEST(HostCallsWin32, AReadOnlySourceStaysReadOnly) {
    {
        scratch_dir dir;
        dir.write("T.PRG", "old");
        dir.write("file.out", "new");
        make_read_only("T.PRG");
        ASSERT_EQ(host.link("T.PRG", "file.in"), 0);
        EXPECT_EQ(host.rename_replace("file.out", "T.PRG"), 0);
        EXPECT_EQ(dir.read("T.PRG"), "new");
        EXPECT_FALSE(read_only("T.PRG"));
        EXPECT_EQ(dir.read("file.in"), "old");
        EXPECT_TRUE(read_only("file.in"));
        EXPECT_EQ(info_of("file.in").mode, 0444u);
    }
    {
        // The replace refused (the source held open): nothing changed.
        scratch_dir dir;
        dir.write("T.PRG", "old");
        dir.write("file.out", "new");
        make_read_only("T.PRG");
        ASSERT_EQ(host.link("T.PRG", "file.in"), 0);
        const HANDLE holder = hold("T.PRG", win32_host::share_all);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_NE(host.rename_replace("file.out", "T.PRG"), 0);
        CloseHandle(holder);
        EXPECT_EQ(dir.read("T.PRG"), "old");
        EXPECT_TRUE(read_only("T.PRG"));
        EXPECT_EQ(dir.read("file.out"), "new");
        // The undo: the second name goes, the source keeps the attribute.
        EXPECT_EQ(host.unlink("file.in"), 0);
        EXPECT_FALSE(dir.exists("file.in"));
        EXPECT_TRUE(read_only("T.PRG"));
        // A read-only file with one name goes as on POSIX.
        EXPECT_EQ(host.unlink("T.PRG"), 0);
        EXPECT_FALSE(dir.exists("T.PRG"));
    }
}

// ---- Errors --------------------------------------------------------------------------------

// A file system without hard links (FAT, exFAT) answers CreateHardLinkW so
// that the swap copies the source instead; a sharing violation and a name
// delete pending are tried again, a plain denial is not.
TEST(HostCallsWin32, ErrorsAsTheFileLayerTakesThem) {
    using win32_host::errno_of;
    using win32_host::held_elsewhere;
    EXPECT_EQ(errno_of(ERROR_INVALID_FUNCTION), EOPNOTSUPP);
    EXPECT_EQ(errno_of(ERROR_NOT_SUPPORTED), EOPNOTSUPP);
    EXPECT_EQ(errno_of(ERROR_TOO_MANY_LINKS), EMLINK);
    EXPECT_EQ(errno_of(ERROR_NOT_SAME_DEVICE), EXDEV);
    EXPECT_EQ(errno_of(ERROR_SHARING_VIOLATION), EBUSY);
    EXPECT_EQ(errno_of(ERROR_ACCESS_DENIED), EACCES);
    EXPECT_TRUE(held_elsewhere(ERROR_SHARING_VIOLATION, 0));
    EXPECT_TRUE(held_elsewhere(ERROR_LOCK_VIOLATION, 0));
    EXPECT_TRUE(held_elsewhere(ERROR_ACCESS_DENIED, win32_host::status_delete_pending));
    EXPECT_FALSE(held_elsewhere(ERROR_ACCESS_DENIED, 0xC0000022)); // STATUS_ACCESS_DENIED
    EXPECT_FALSE(held_elsewhere(ERROR_FILE_NOT_FOUND, 0));
}

} // namespace
