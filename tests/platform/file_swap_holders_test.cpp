// The swap when another program holds the source (an editor, a virus
// scanner, an indexer) or the file system has no hard links, on any host:
// the fake host refuses the step a holder would refuse (EBUSY, as the
// Windows host gives for a sharing violation once its retries are over), and
// the swap must stop there with everything it did undone, the source whole
// under its own name and the reformatted text in file.out.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string source = "IF x\r\ny\r\nENDIF\r\n";
const std::string reformatted = "IF x\r\n   y\r\nENDIF\r\n\x1a\x1a";

struct refusal {
    host_call call;
    const char* file;
    int error;
    int after = 0;
};

struct holder_case {
    const char* what;
    std::vector<refusal> refusals;
    const char* lines; // what the run's log says
};

// Without an exchange of names (Windows has none, nor some file systems on
// Linux) the written file takes the source's name by a rename that replaces.
const refusal no_exchange = {host_call::rename_exchange, "file.out", ENOSYS};
// A file system without hard links: the source is copied to file.in.
const refusal no_links = {host_call::link, "T.PRG", EOPNOTSUPP};

TEST(FileSwapHolders, AStepAHolderRefusesIsUndone) {
    const char* const kept = "Cannot rename filvar_1 to file.in\n";
    const char* const not_replaced = "Cannot rename filvar_2 to T.PRG\n";
    const holder_case cases[] = {
        {"the link of a source held without delete sharing",
         {{host_call::link, "T.PRG", EBUSY}},
         kept},
        // The run's own open of the source is the first.
        {"the open of the source for its copy",
         {no_links, {host_call::open_read, "T.PRG", EBUSY, 1}},
         kept},
        {"the copy's file.in", {no_links, {host_call::create_new, "file.in", EBUSY}}, kept},
        {"the exchange of the names",
         {{host_call::rename_exchange, "file.out", EBUSY}},
         not_replaced},
        {"the replace of a source held with delete sharing",
         {no_exchange, {host_call::rename_replace, "file.out", EBUSY}},
         not_replaced},
        {"the replace after a copy",
         {no_links, no_exchange, {host_call::rename_replace, "file.out", EBUSY}},
         not_replaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("T.PRG", source);
        for (const auto& r : c.refusals) fail_host_call(r.call, r.file, r.error, r.after);
        EXPECT_EQ(run_whole({"T"}), 0);
        EXPECT_EQ(console_reported_lines(), c.lines);
        EXPECT_EQ(dir.listing(), "T.PRG file.out");
        EXPECT_EQ(dir.read("T.PRG"), source);
        EXPECT_EQ(dir.read("file.out"), reformatted);
        EXPECT_EQ(screen_text(27, 7, 13), ""); // the File in: field
    }
}

// When the holder refuses even the undo (the second name cannot go), the run
// says that file.in is left as a second name of the source: every later run
// then refuses the swap, since file.in is the source itself and is never
// deleted. The source stays whole under both names.
TEST(FileSwapHolders, AnUndoThatIsRefusedIsReported) {
    scratch_dir dir;
    dir.write("T.PRG", source);
    fail_host_call(no_exchange.call, no_exchange.file, no_exchange.error);
    fail_host_call(host_call::rename_replace, "file.out", EBUSY);
    fail_host_call(host_call::unlink, "file.in", EBUSY);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(),
              "Cannot rename filvar_2 to T.PRG\nfile.in is left as a second name of T.PRG\n");
    EXPECT_EQ(dir.listing(), "T.PRG file.in file.out");
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_EQ(dir.read("file.in"), source);
    EXPECT_EQ(run_whole({"T"}), 0);
    EXPECT_EQ(console_reported_lines(), "Cannot rename filvar_1 to file.in\n");
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_EQ(dir.read("file.in"), source);
}

// Copies made into file.in during a run.
int copies = 0;
void count_copy() {
    ++copies;
}

// A link that the file system cannot make (the errno values a host gives for
// that: Windows' FAT and exFAT give EOPNOTSUPP) sends the swap to a copy of
// the source; a link that failed otherwise (a holder, a denial, another
// file system) is a refusal, and no copy is made.
TEST(FileSwapHolders, OnlyAFileSystemWithoutLinksGetsACopy) {
    struct link_failure {
        int error;
        bool copied;
    };
    for (const auto& failure :
         {link_failure{EOPNOTSUPP, true}, link_failure{ENOTSUP, true}, link_failure{EPERM, true},
          link_failure{EMLINK, true}, link_failure{ENOSYS, true}, link_failure{EBUSY, false},
          link_failure{EACCES, false}, link_failure{EXDEV, false}}) {
        SCOPED_TRACE(failure.error);
        scratch_dir dir;
        dir.write("T.PRG", source);
        fail_host_call(host_call::link, "T.PRG", failure.error);
        copies = 0;
        after_host_call(host_call::create_new, "file.in", count_copy);
        EXPECT_EQ(run_whole({"T"}), 0);
        if (failure.copied) {
            EXPECT_EQ(console_reported_lines(), "");
            EXPECT_EQ(copies, 1);
            EXPECT_EQ(dir.listing(), "T.PRG file.in");
            EXPECT_EQ(dir.read("T.PRG"), reformatted);
            EXPECT_EQ(dir.read("file.in"), source);
        } else {
            EXPECT_EQ(console_reported_lines(), "Cannot rename filvar_1 to file.in\n");
            EXPECT_EQ(copies, 0);
            EXPECT_EQ(dir.listing(), "T.PRG file.out");
            EXPECT_EQ(dir.read("T.PRG"), source);
        }
    }
}

} // namespace
