// The swap at the end of a run, as the folder sees it: whatever happens
// between two of its host calls, the source's name holds the source or the
// reformatted text, and a swap that cannot be made leaves the folder as it
// was, with file.out beside the source.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An IF without its ENDIF: the reformatted text differs from the source.
const std::string source = "IF x\r\ny\r\n";
const std::string reformatted =
    "IF x\r\n   y\r\n    ~ <---- Structure error at or above this point.\x1a\x1a";

// ---- A process stopped in the middle of the swap -------------------------------

struct killed {};

int calls_before_the_kill = 0;

[[noreturn]] void kill_here() {
    throw killed{};
}

// Counting starts once file.out is closed: every host call after that
// belongs to the swap or the end of the run.
void arm_the_kill() {
    after_host_calls(calls_before_the_kill, kill_here);
}

// Runs vorn T, stopped for good after the given number of host calls from
// the close of file.out on. True when the stop came before the run ended.
bool run_killed_after(int calls) {
    calls_before_the_kill = calls;
    after_host_call(host_call::close, "file.out", arm_the_kill);
    try {
        run_whole({"T"});
    } catch (const killed&) {
        clear_host_failures();
        for (text_file* f : {&run_state.filvar_1, &run_state.filvar_2, &run_state.filvar_3})
            file_assign(*f, "");
        return true;
    }
    return false;
}

// A process killed after each host call of the swap in turn: the name holds
// one of the two texts every time, the source's bytes are under its name or
// under file.in, and a later run in the folder (on another program) cannot
// take the program's name away.
TEST(Swap, AProcessKilledAtAnyStepLeavesTheProgramUnderItsName) {
    int stops = 0;
    for (int calls = 1;; ++calls) {
        SCOPED_TRACE(calls);
        scratch_dir dir;
        dir.write("T.PRG", source);
        dir.write("file.in", "an earlier run's file.in");
        dir.write("U.PRG", "x = 1\r\n");
        if (!run_killed_after(calls)) break;
        ++stops;
        const std::string named = dir.read("T.PRG");
        ASSERT_TRUE(named == source || named == reformatted) << dir.listing();
        if (named == reformatted) {
            EXPECT_EQ(dir.read("file.in"), source) << dir.listing();
        }
        EXPECT_EQ(run_whole({"U"}), 0);
        EXPECT_EQ(dir.read("T.PRG"), named) << dir.listing();
        ASSERT_LT(calls, 100) << "the run never ends";
    }
    EXPECT_GE(stops, 4); // the swap's steps were all reached
}

// ---- The source's name leads to another file -------------------------------------

// An editor that saves by writing a new file and renaming it over the old one,
// while the run reads the old one: the new version keeps its name, the
// reformatted old one stays in file.out, and no file.in is made or deleted.
void save_a_new_version() {
    fs::rename("T.PRG", "T.old");
    std::FILE* f = std::fopen("T.new", "wb");
    std::fputs("the user's new version\r\n", f);
    std::fclose(f);
    fs::rename("T.new", "T.PRG");
}

TEST(Swap, AnEditorsSaveDuringTheRunIsNotPushedAside) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    dir.write("file.in", "an earlier run's file.in");
    after_host_call(host_call::create_new, "file.out", save_a_new_version);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(dir.read("T.PRG"), "the user's new version\r\n");
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_EQ(dir.read("file.in"), "an earlier run's file.in");
    const std::string reported = console_reported_lines();
    EXPECT_EQ(reported.substr(0, reported.find('\n')), "Not swapped: T.PRG changed during the run");
    EXPECT_EQ(screen_text(27, 7, 13), "");
    EXPECT_EQ(screen_text(54, 7, 14), "");
}

// An editor that saves into the same file (no new file renamed over it)
// leaves the name leading to the file read, but not to what was read: its
// size or its time of change tells. The save comes after the first read, so
// the run read the old version, and then perhaps part of the new one.
void save_in_place() {
    std::FILE* f = std::fopen("T.PRG", "wb");
    std::fputs("the user's new version\r\n", f);
    std::fclose(f);
}
void save_in_place_the_same_size() {
    const auto before = fs::last_write_time("T.PRG");
    std::FILE* f = std::fopen("T.PRG", "wb");
    std::fputs("IF z\r\nw\r\n", f);
    std::fclose(f);
    fs::last_write_time("T.PRG", before + std::chrono::seconds(1));
}

// The save comes after the first read, or between the swap's two steps (the
// second name made), where the check after the exchange finds it.
TEST(Swap, AnEditorsSaveIntoTheSameFileIsNotSwappedOver) {
    const struct {
        const char* what;
        host_call after;
        void (*save)();
        std::string saved;
    } saves[] = {
        {"a new size", host_call::read, save_in_place, "the user's new version\r\n"},
        {"the same size", host_call::read, save_in_place_the_same_size, "IF z\r\nw\r\n"},
        {"between the steps", host_call::link, save_in_place, "the user's new version\r\n"}};
    for (const auto& c : saves) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("T.PRG", source);
        after_host_call(c.after, "T.PRG", c.save);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(dir.read("T.PRG"), c.saved);
        EXPECT_FALSE(dir.exists("file.in"));
        EXPECT_TRUE(dir.exists("file.out"));
        const std::string reported = console_reported_lines();
        EXPECT_EQ(reported.substr(0, reported.find('\n')),
                  "Not swapped: T.PRG changed during the run");
        EXPECT_EQ(screen_text(27, 7, 13), "");
        EXPECT_EQ(screen_text(54, 7, 14), "");
    }
}

// The same save between the two steps of the swap: the exchange finds the
// new version under the name, and puts it back.
TEST(Swap, ASaveBetweenTheStepsIsPutBack) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    after_host_call(host_call::link, "T.PRG", save_a_new_version);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(dir.read("T.PRG"), "the user's new version\r\n");
    EXPECT_EQ(dir.read("file.out"), reformatted);
    EXPECT_FALSE(dir.exists("file.in"));
    EXPECT_EQ(dir.read("T.old"), source);
}

// The exchange took the saved version out of the name and could not put it
// back: the swap of the file read stands (the source under file.in, the
// reformatted text under its name), the saved version is file.out, the run
// says so, and file.in, the only name left of the file read, stays.
TEST(Swap, ASavedVersionThatCannotBePutBackIsFileOut) {
#ifdef _WIN32
    // Windows has no exchange: the check before the rename finds the saved
    // version, and ASaveBetweenTheStepsIsPutBack covers that.
    GTEST_SKIP() << "Windows has no rename that exchanges two names";
#endif
    scratch_dir dir;
    dir.write("T.PRG", source);
    after_host_call(host_call::link, "T.PRG", save_a_new_version);
    fail_host_call(host_call::rename_exchange, "file.out", EIO, 1);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(dir.read("T.PRG"), reformatted);
    EXPECT_EQ(dir.read("file.out"), "the user's new version\r\n");
    EXPECT_EQ(dir.read("file.in"), source);
    const std::string reported = console_reported_lines();
    EXPECT_EQ(reported.substr(0, reported.find('\n')),
              "The version of T.PRG saved during the run is file.out");
    EXPECT_EQ(screen_text(27, 7, 13), "file.in");
    EXPECT_EQ(screen_text(54, 7, 14), "T.PRG");
}

// ---- Hosts without links or without an exchange ------------------------------------

struct host_case {
    const char* what;
    host_call call;
    const char* file;
    int error;
};

// A file system without hard links gets file.in as a copy of the source; one
// without an exchange gets a rename that replaces the name.
TEST(Swap, WithoutLinksOrExchangeTheSwapIsTheSame) {
    const host_case cases[] = {
        {"no hard links", host_call::link, "T.PRG", EPERM},
        {"no exchange", host_call::rename_exchange, "file.out", EINVAL},
        {"an old kernel", host_call::rename_exchange, "file.out", ENOSYS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("T.PRG", source);
        fail_host_call(c.call, c.file, c.error);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(dir.read("T.PRG"), reformatted);
        EXPECT_EQ(dir.read("file.in"), source);
        EXPECT_EQ(dir.listing(), "T.PRG file.in");
        EXPECT_EQ(screen_text(54, 7, 14), "T.PRG");
    }
}

// A step that fails undoes the steps before it; the message says which one.
TEST(Swap, AFailedStepLeavesTheFolderAsItWas) {
    const struct {
        const char* what;
        host_call call;
        const char* file;
        int error;
        const char* report;
    } cases[] = {
        {"the link", host_call::link, "T.PRG", EIO, "Cannot rename filvar_1 to file.in"},
        {"the copy", host_call::create_new, "file.in", ENOSPC, "Cannot rename filvar_1 to file.in"},
        {"the exchange", host_call::rename_exchange, "file.out", EBUSY,
         "Cannot rename filvar_2 to T.PRG"},
        {"the rename", host_call::rename_replace, "file.out", EBUSY,
         "Cannot rename filvar_2 to T.PRG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("T.PRG", source);
        if (c.call == host_call::create_new) fail_host_call(host_call::link, "T.PRG", EOPNOTSUPP);
        if (c.call == host_call::rename_replace)
            fail_host_call(host_call::rename_exchange, "file.out", ENOSYS);
        fail_host_call(c.call, c.file, c.error);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(dir.listing(), "T.PRG file.out");
        EXPECT_EQ(dir.read("T.PRG"), source);
        EXPECT_EQ(dir.read("file.out"), reformatted);
        const std::string reported = console_reported_lines();
        EXPECT_EQ(reported.substr(0, reported.find('\n')), c.report);
    }
}

// When the second name cannot be taken away again, the message says so.
TEST(Swap, AnUndoThatFailsIsReported) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    fail_host_call(host_call::rename_exchange, "file.out", EBUSY);
    fail_host_call(host_call::unlink, "file.in", EBUSY);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(dir.read("T.PRG"), source);
    const std::string reported = console_reported_lines();
    EXPECT_EQ(reported.substr(0, reported.find("file.out:")),
              "Cannot rename filvar_2 to T.PRG\nfile.in is left as a second name of T.PRG\n");
}

// ---- The lock ---------------------------------------------------------------------

// A file system without locks: the run goes on, and says so once it has ended.
TEST(Swap, AFolderThatCannotLockIsWorkedInAndSaidSo) {
    scratch_dir dir;
    dir.write("T.PRG", "x = 1\r\n");
    fail_host_call(host_call::lock, ".", ENOLCK);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_TRUE(dir.exists("file.in"));
    EXPECT_NE(console_reported_lines().find("cannot be locked"), std::string::npos);
}

// A lock that fails while the run waits for it is taken as a first try's
// failure would be: a file system that stopped locking is worked in unlocked
// and said so; any other failure stops the run before anything is written.
TEST(Swap, ALockThatFailsWhileWaitedForIsNoLockInSilence) {
    {
        scratch_dir dir;
        dir.write("T.PRG", "x = 1\r\n");
        fail_host_call(host_call::lock, ".", EWOULDBLOCK);
        fail_host_call(host_call::lock, ".", ENOLCK);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_TRUE(dir.exists("file.in"));
        EXPECT_NE(console_reported_lines().find("cannot be locked"), std::string::npos);
    }
    {
        scratch_dir dir;
        dir.write("T.PRG", "x = 1\r\n");
        fail_host_call(host_call::lock, ".", EWOULDBLOCK);
        fail_host_call(host_call::lock, ".", EIO);
        EXPECT_EQ(run_whole({"T"}), 31); // an I/O error of no read or write
        EXPECT_EQ(console_reported_lines(),
                  "Waiting for another run of Vorn in this folder to finish its files...\n"
                  "Runtime error 031 at locking the working directory.\n");
        EXPECT_EQ(dir.listing(), "T.PRG");
    }
}

// A folder that cannot be opened to lock it stops the run before anything is
// written.
TEST(Swap, AFolderThatCannotBeOpenedStopsTheRun) {
    scratch_dir dir;
    dir.write("T.PRG", "x = 1\r\n");
    fail_host_call(host_call::open_directory, ".", EACCES);
    EXPECT_EQ(run_whole({"T"}), 5);
    EXPECT_EQ(dir.listing(), "T.PRG");
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += screen_text(1, row, 80) + "\n";
    EXPECT_NE(screen.find("Runtime error 005 at locking the working directory."), std::string::npos)
        << screen;
}

} // namespace
