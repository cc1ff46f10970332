// The POSIX host's own entries (host_call_defaults), called as they are: the
// results the file layer builds on, on a real file system.
#include "host/host.h"

#include "platform/console.h"
#include "platform/text_file.h"
#include "support/fake_host.h"
#include "support/pipeline.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- Making file.out -----------------------------------------------------------------

// A name that is taken is refused, whatever holds it, and what holds it stays
// whole: never opened for writing through it, never followed to where a link
// leads, nothing made there.
TEST(PosixHost, CreateNewRefusesATakenName) {
    const struct {
        const char* what;
        const char* link_to; // nullptr: file.out is the file itself
        bool target_exists;
    } cases[] = {
        {"a file", nullptr, true},
        {"a link to a file", "target", true},
        {"a dangling link", "target", false},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        if (c.link_to == nullptr) {
            dir.write("file.out", "someone's own");
        } else {
            if (c.target_exists) dir.write(c.link_to, "someone's own");
            ASSERT_EQ(::symlink(c.link_to, "file.out"), 0) << c.what;
        }
        host_fd fd = -1;
        const int err = host_call_defaults.create_new("file.out", fd);
        if (err == 0) (void)host_call_defaults.close(fd);
        EXPECT_EQ(err, EEXIST) << c.what;
        const char* held = c.link_to == nullptr ? "file.out" : c.link_to;
        if (c.target_exists) {
            EXPECT_EQ(dir.read(held), "someone's own") << c.what;
        } else {
            EXPECT_FALSE(dir.exists(held)) << c.what << ": made where the link leads";
        }
    }
}

// A new file is for the user alone at first, whatever the umask: the
// source's permissions come after.
TEST(PosixHost, CreateNewMakesAFileForTheUserAlone) {
    scratch_dir dir;
    const mode_t saved = ::umask(0);
    host_fd fd = -1;
    const int err = host_call_defaults.create_new("file.out", fd);
    ::umask(saved);
    ASSERT_EQ(err, 0);
    host_file_info info;
    EXPECT_EQ(host_call_defaults.fstat(fd, info), 0);
    EXPECT_EQ(host_call_defaults.close(fd), 0);
    EXPECT_EQ(info.kind, host_file_kind::regular);
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(dir.read("file.out"), "");
}

// Someone sets the name up again each time the file layer has cleared it:
// file_create tries three times, then stops the run with error 5, and the
// file that holds the name is never written through.
void set_the_name_up_again() {
    std::ofstream("file.out", std::ios::binary) << "someone's own";
}

TEST(PosixHost, FileCreateNeverWritesThroughANameSetUpAgain) {
    scratch_dir dir;
    console_start_in_memory("");
    install_throwing_exit_hook();
    clear_host_failures();
    dir.write("file.out", "an old file.out");
    after_host_call(host_call::unlink, "file.out", set_the_name_up_again);
    text_file file;
    file_assign(file, "file.out");
    int code = -1;
    try {
        file_create(file);
        file_write_text(file, "the run's text");
        file_close(file);
    } catch (const run_ended& e) {
        code = e.exit_code;
    }
    const int clearings = host_calls_made(host_call::unlink, "file.out");
    const int creations = host_calls_made(host_call::create_new, "file.out");
    clear_host_failures();
    set_exit_hook(nullptr);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(console_row_text(1), "Runtime error 005 at creating file.out.");
    EXPECT_EQ(dir.read("file.out"), "someone's own");
    EXPECT_EQ(clearings, 3);
    EXPECT_EQ(creations, 3);
}

} // namespace
