// Whole runs on the Windows host (under wine) with the source held open by
// another program (here a handle of the test's own, which Windows' sharing
// rules treat alike), and with a read-only source: whatever the holder does,
// the source stays whole under its own name or under file.in, no file.in is
// left behind as a second name of the source, and the read-only attribute
// stays on the source's bytes. Built and run in the Windows build only.
#include "host/win32/host_win32.h"
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string source = "IF x\r\ny\r\nENDIF\r\n";
const std::string reformatted = "IF x\r\n   y\r\nENDIF\r\n\x1a\x1a";

HANDLE hold(DWORD share) {
    return CreateFileW(L"T.PRG", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool read_only(const wchar_t* name) {
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

constexpr DWORD share_no_delete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// An editor holds the source open without delete sharing: the source cannot
// be given the second name that the swap could take away again, so nothing
// is linked and nothing renamed. Once the editor lets go, the next run swaps.
TEST(FileSwapWin32, ASourceHeldWithoutDeleteSharingIsLeftAlone) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    const HANDLE holder = hold(share_no_delete);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(), "Cannot rename filvar_1 to file.in\n");
    CloseHandle(holder);
    EXPECT_EQ(dir.listing(), "T.PRG file.out");
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(), "");
    EXPECT_EQ(dir.listing(), "T.PRG file.in");
    EXPECT_EQ(dir.read("T.PRG"), reformatted);
    EXPECT_EQ(dir.read("file.in"), source);
}

// A virus scanner holds it open with delete sharing for the whole run: the
// second name is made, the replace is refused, and the second name goes
// again; the source is under its own name, read-only as it was.
TEST(FileSwapWin32, ASourceHeldWithDeleteSharingIsUndone) {
    for (const bool is_read_only : {false, true}) {
        SCOPED_TRACE(is_read_only ? "read-only" : "writable");
        scratch_dir dir;
        dir.write("T.PRG", source);
        if (is_read_only) {
            ASSERT_TRUE(SetFileAttributesW(L"T.PRG", FILE_ATTRIBUTE_READONLY));
        }
        const HANDLE holder = hold(win32_host::share_all);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(console_reported_lines(), "Cannot rename filvar_2 to T.PRG\n");
        CloseHandle(holder); // a name delete pending goes with the last handle
        EXPECT_EQ(dir.listing(), "T.PRG file.out");
        EXPECT_EQ(dir.read("T.PRG"), source);
        EXPECT_EQ(read_only(L"T.PRG"), is_read_only);
        EXPECT_EQ(dir.read("file.out"), reformatted);
    }
}

// The scanner lets go while the replace is being tried again: the swap is
// made.
HANDLE scanner = INVALID_HANDLE_VALUE;
std::thread letting_go;

TEST(FileSwapWin32, AHolderThatLetsGoInTimeLetsTheSwapThrough) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    scanner = hold(win32_host::share_all);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    after_host_call(host_call::link, "T.PRG", [] {
        letting_go = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            CloseHandle(scanner);
        });
    });
    EXPECT_EQ(run_whole({"T"}), 0);
    ASSERT_TRUE(letting_go.joinable());
    letting_go.join();
    EXPECT_EQ(console_reported_lines(), "");
    EXPECT_EQ(dir.listing(), "T.PRG file.in");
    EXPECT_EQ(dir.read("T.PRG"), reformatted);
    EXPECT_EQ(dir.read("file.in"), source);
}

// A read-only source comes out as a read-only file.in, and the reformatted
// text under the source's name, which Windows refuses to replace while it is
// read-only.
TEST(FileSwapWin32, AReadOnlySourceBecomesAReadOnlyFileIn) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    ASSERT_TRUE(SetFileAttributesW(L"T.PRG", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(), "");
    EXPECT_EQ(dir.listing(), "T.PRG file.in");
    EXPECT_EQ(dir.read("T.PRG"), reformatted);
    EXPECT_FALSE(read_only(L"T.PRG"));
    EXPECT_EQ(dir.read("file.in"), source);
    EXPECT_TRUE(read_only(L"file.in"));
}

} // namespace
