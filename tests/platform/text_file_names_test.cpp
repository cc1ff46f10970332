// Unit tests of the text files by name: deleting, renaming, and whether two
// variables name the same host file.

#include "platform/text_file_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using namespace text_file_tests;

// ---- Deleting ------------------------------------------------------------------------

using TextFileDelete = TextFile;

// Deleting works on an open variable: it removes the name and also closes the descriptor, so no
// file_close is needed before or after.
TEST_F(TextFileDelete, WhileOpenForReading) {
    dir.write("file.in", "old");
    file_assign(a, "file.in");
    file_open_read(a);
    ASSERT_EQ(last_io_error(), 0);
    file_delete(a);
    EXPECT_FALSE(dir.exists("file.in"));
    EXPECT_EQ(a.state, file_state::closed);
    EXPECT_EQ(a.fd, -1);
}

// The user's own FILE.IN is not file.in.
TEST_F(TextFileDelete, TakesTheExactName) {
    dir.write("FILE.IN", "old");
    file_assign(a, "file.in");
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 2);
    EXPECT_EQ(dir.read("FILE.IN"), "old");
}

TEST_F(TextFileDelete, MissingFileIsFatal2) {
    file_assign(a, "file.in");
    // A failing delete ends the run through the exit hook, which throws, so the number comes back
    // as the exit code and not through last_io_error as for a rename.
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 2);
    EXPECT_EQ(console_row_text(1), "Runtime error 002 at deleting file.in.");
}

TEST_F(TextFileDelete, InjectedFailureDeletesNothing) {
    dir.write("file.in", "old");
    file_assign(a, "file.in");
    file_open_read(a);
    // The injection is given as FILE.IN yet hits file.in, so its name is matched without regard to
    // case. EACCES becomes number 5.
    fail_host_call(host_call::unlink, "FILE.IN", EACCES);
    EXPECT_EQ(exit_code_of([&] { file_delete(a); }), 5);
    EXPECT_EQ(dir.read("file.in"), "old");
}

// ---- Renaming ------------------------------------------------------------------------

using TextFileRename = TextFile;

TEST_F(TextFileRename, MovesTheBytesAndTheVariableTakesTheName) {
    dir.write("test.prg", "source bytes");
    file_assign(a, "test.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("test.prg"));
    EXPECT_EQ(dir.read("file.in"), "source bytes");
    EXPECT_EQ(a.name, "file.in");
    // No new file_assign comes before this open: the rename put the new name into the variable,
    // and reading 's' shows that it leads to the moved bytes.
    file_open_read(a);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(file_read_char(a), 's');
}

TEST_F(TextFileRename, TheSourceFoundWithoutRegardToCase) {
    dir.write("TEST.PRG", "source");
    // With plain file_assign the name would be exact and the rename would fail with 2; here the
    // lookup finds TEST.PRG, and that entry is the one that goes.
    file_assign_any_case(a, "test.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("TEST.PRG"));
    EXPECT_EQ(dir.read("file.in"), "source");
}

// One row of the clash table: a file that exists beforehand and the name that file.out is to take.
// The rows use one spelling for both, because a difference in case would be no clash.
struct rename_clash_case {
    std::string existing;
    std::string target;
};

class TextFileRenameClash : public TextFile,
                            public ::testing::WithParamInterface<rename_clash_case> {};

TEST_P(TextFileRenameClash, FailsWith5AndChangesNeitherFile) {
    dir.write("file.out", "new text");
    dir.write(GetParam().existing, "old text");
    file_assign(a, "file.out");
    file_rename(a, GetParam().target);
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("file.out"), "new text");
    EXPECT_EQ(dir.read(GetParam().existing), "old text");
    EXPECT_EQ(a.name, "file.out");
    // The iterator skips . and .., so the count is file.out plus the existing file; a third entry
    // would be something the failed rename left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, TextFileRenameClash,
                         ::testing::Values(rename_clash_case{"test.prg", "test.prg"},
                                           rename_clash_case{"TEST.PRG", "TEST.PRG"},
                                           rename_clash_case{"file.in", "file.in"}));

// The test that the target is free is exact: a file whose name differs in
// case (a case twin of the source, the user's FILE.IN) does not take it.
TEST_F(TextFileRename, ANameOfAnotherCaseIsFree) {
    const std::pair<const char*, const char*> cases[] = {{"test.prg", "TEST.PRG"},
                                                         {"FILE.IN", "file.in"}};
    for (auto [twin, target] : cases) {
        SCOPED_TRACE(twin);
        dir.write("file.out", "new text");
        dir.write(twin, "twin");
        // The rename leaves the variable named after the target and moves file.out away, so each
        // round writes the file and assigns the name afresh. The second pair differs from the
        // first by more than case, so the files left from round one do not clash.
        file_assign(a, "file.out");
        file_rename(a, target);
        EXPECT_EQ(last_io_error(), 0);
        EXPECT_EQ(dir.read(twin), "twin");
        EXPECT_EQ(dir.read(target), "new text");
        EXPECT_FALSE(dir.exists("file.out"));
    }
}

TEST_F(TextFileRename, OntoAnExistingDirectoryFails5) {
    dir.write("file.out", "x");
    fs::create_directory("test.prg");
    file_assign(a, "file.out");
    file_rename(a, "test.prg");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("file.out"), "x");
}

TEST_F(TextFileRename, ChangingOnlyTheCaseOfItsOwnName) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    // Because the check for a free target is exact, the variable's own file does not stand in the
    // way; a case-blind check would see test.prg and give 5.
    file_rename(a, "TEST.PRG");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_FALSE(dir.exists("test.prg"));
    EXPECT_EQ(dir.read("TEST.PRG"), "x");
}

TEST_F(TextFileRename, OntoItsOwnExactNameFails5) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "test.prg");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(dir.read("test.prg"), "x");
}

TEST_F(TextFileRename, OpenVariableFails5AndChangesNothing) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(a.state, file_state::reading);
    EXPECT_TRUE(dir.exists("test.prg"));
    EXPECT_FALSE(dir.exists("file.in"));
}

TEST_F(TextFileRename, MissingSourceGives2MissingTargetDirectoryGives3) {
    file_assign(a, "missing.prg");
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 2);
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    // The directory part of the target is missing, which is number 3; a missing source file, as
    // above, is 2.
    file_rename(a, "nodir/file.in");
    EXPECT_EQ(last_io_error(), 3);
    EXPECT_EQ(dir.read("test.prg"), "x");
}

TEST_F(TextFileRename, IntoASubdirectory) {
    fs::create_directory("sub");
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, "sub/file.in");
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(dir.read("sub/file.in"), "x");
    EXPECT_FALSE(dir.exists("test.prg"));
}

TEST_F(TextFileRename, InjectedFailureChangesNothing) {
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    // The rename makes the new name with a link call, which fails on a taken name where a POSIX
    // rename would replace the file. A failure of that call must leave the old name in place and
    // the variable's name unchanged.
    fail_host_call(host_call::link, "TEST.PRG", EACCES);
    file_rename(a, "file.in");
    EXPECT_EQ(last_io_error(), 5);
    EXPECT_EQ(a.name, "test.prg");
    EXPECT_EQ(dir.read("test.prg"), "x");
    EXPECT_FALSE(dir.exists("file.in"));
    file_rename(a, "file.in"); // used up
    EXPECT_EQ(last_io_error(), 0);
}

TEST_F(TextFileRename, AcrossFilesystemsGives17) {
    struct stat here, there;
    // A hard link cannot cross devices, and equal st_dev values mean one file system, on which the
    // rename would succeed.
    if (::stat(".", &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second filesystem at /dev/shm";
    // The target lies outside the scratch directory, so the process id keeps runs at the same time
    // apart.
    std::string target = "/dev/shm/vorn-text-file-test-" + std::to_string(::getpid());
    dir.write("test.prg", "x");
    file_assign(a, "test.prg");
    file_rename(a, target);
    EXPECT_EQ(last_io_error(), 17);
    EXPECT_EQ(dir.read("test.prg"), "x");
    EXPECT_FALSE(fs::exists(target));
}

// ---- The same host file ----------------------------------------------------------------

using TextFileSameHostFile = TextFile;

TEST_F(TextFileSameHostFile, TwoNamesOfOneFileEvenAfterOneIsClosed) {
    dir.write("TEST.PRG", "source");
    ASSERT_EQ(::link("TEST.PRG", "file.in"), 0);
    file_assign_any_case(a, "test.prg");
    // The variable keeps the identity of the file it last opened after the close, so a comparison
    // still works with one side closed.
    file_open_read(a);
    file_close(a); // finish_run asks after closing the source
    file_assign(b, "file.in");
    file_open_read(b);
    EXPECT_TRUE(file_same_host_file(b, a));
    EXPECT_TRUE(file_same_host_file(a, b));
}

TEST_F(TextFileSameHostFile, DifferentFilesOrNothingOpened) {
    dir.write("test.prg", "source");
    // Both files hold the same bytes, so a comparison by content would fail this test.
    dir.write("file.in", "source");
    file_assign(a, "test.prg");
    file_assign(b, "file.in");
    EXPECT_FALSE(file_same_host_file(a, b)); // neither opened yet
    file_open_read(a);
    EXPECT_FALSE(file_same_host_file(a, b));
    file_open_read(b);
    EXPECT_FALSE(file_same_host_file(a, b));
    EXPECT_TRUE(file_same_host_file(a, a));
}

TEST_F(TextFileSameHostFile, AssigningAgainForgetsTheFile) {
    dir.write("test.prg", "source");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_assign(b, "test.prg");
    file_open_read(b);
    EXPECT_TRUE(file_same_host_file(a, b));
    file_close(b);
    // The name is the same as before, but file_assign drops the identity, and b has none again
    // until its next open.
    file_assign(b, "test.prg");
    EXPECT_FALSE(file_same_host_file(a, b));
}

TEST_F(TextFileSameHostFile, FileOutAndTheSourceAreDifferent) {
    dir.write("test.prg", "source");
    file_assign(a, "test.prg");
    file_open_read(a);
    file_assign(b, "file.out");
    file_create(b);
    EXPECT_FALSE(file_same_host_file(a, b));
}

} // namespace
