// The owner of a source that the process may not give away: a user who is
// not root running Vorn on a program of another user in a shared folder.
// The host refuses the change of owner (EPERM); the reformatted text then
// keeps the source's group where it can, and its mode in any case.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string source = "IF x\r\ny\r\nENDIF\r\n";
const std::string reformatted = "IF x\r\n   y\r\nENDIF\r\n\x1a\x1a";

// What set_owner was asked for on file.out, kept after each call that went
// through (the run clears the fake's records when it ends).
std::vector<owner_request> asked;
void keep_what_was_asked() {
    asked = owner_requests("file.out");
}

// As root the source is given an owner and a group of its own, whose change
// the fake refuses; as another user it is the user's own, in the user's
// group, and only the calls tell the retry.
TEST(OwnerRefused, TheGroupAloneIsAskedForAndTheModeFollows) {
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{02750}}) {
        SCOPED_TRACE(mode);
        scratch_dir dir;
        dir.write("T.PRG", source);
        if (root) {
            ASSERT_EQ(::chown("T.PRG", owner, group), 0);
        }
        ASSERT_EQ(::chmod("T.PRG", mode), 0);
        asked.clear();
        fail_host_call(host_call::set_owner, "file.out", EPERM);
        after_host_call(host_call::set_owner, "file.out", keep_what_was_asked);
        EXPECT_EQ(run_whole({"T"}), 0);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].owner, owner);
        EXPECT_EQ(asked[0].group, group);
        EXPECT_EQ(asked[1].owner, host_same_owner);
        EXPECT_EQ(asked[1].group, group);
        EXPECT_EQ(dir.read("T.PRG"), reformatted);
        EXPECT_EQ(dir.read("file.in"), source);
        struct stat st {};
        ASSERT_EQ(::stat("T.PRG", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_uid, ::geteuid()); // the change of owner was refused
    }
}

} // namespace
