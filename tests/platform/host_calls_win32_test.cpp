// The Windows host's entries of the host-call table, called directly: the
// Windows forms of the rules the file layer keeps on POSIX (identity, disk
// files only, a rename that never replaces, the stored spelling, binary
// bytes). Built and run in the Windows build only.
#include "platform/host_calls.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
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

} // namespace
