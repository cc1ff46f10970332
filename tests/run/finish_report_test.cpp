// The finishing failures that the screen shows at (21,21), where the
// discrepancy lines cover them, are also handed to the run's log (standard
// error when headless), one line each, in the order they happened.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <utility>
#include <vector>

namespace {

struct injected_failure {
    host_call call;
    const char* file;
};

struct report_case {
    const char* what;
    std::vector<injected_failure> failures;
    const char* lines; // what the log gets
};

TEST(FinishReport, EachFailureIsALineOfTheLog) {
    const report_case cases[] = {
        {"nothing fails", {}, ""},
        {"closing the source",
         {{host_call::close, "ABCDEFGHIJ.PRG"}},
         "Cannot close filvar_1, filename ABCDEFGHIJ.PRG\n"},
        {"closing file.out", {{host_call::close, "file.out"}}, "Cannot close filvar_2\n"},
        {"both closes",
         {{host_call::close, "ABCDEFGHIJ.PRG"}, {host_call::close, "file.out"}},
         "Cannot close filvar_1, filename ABCDEFGHIJ.PRG\nCannot close filvar_2\n"},
        // The swap stops at the step that failed, and says which.
        {"keeping the source as file.in",
         {{host_call::link, "ABCDEFGHIJ.PRG"}},
         "Cannot rename filvar_1 to file.in\n"},
        {"putting file.out in the source's place",
         {{host_call::rename_exchange, "file.out"}},
         "Cannot rename filvar_2 to ABCDEFGHIJ.PRG\n"},
        {"giving file.out the source's mode",
         {{host_call::set_mode, "file.out"}},
         "Cannot set the permissions of filvar_2\n"},
        {"syncing the folder after the swap",
         {{host_call::sync, "."}},
         "Cannot sync the folder after the swap\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("ABCDEFGHIJ.PRG", "x\r\n");
        for (const auto& f : c.failures) fail_host_call(f.call, f.file, EACCES);
        EXPECT_EQ(run_whole({"ABCDEFGHIJ.PRG"}), 0);
        EXPECT_EQ(console_reported_lines(), c.lines);
        // The screen keeps its layout: the discrepancy lines over the messages.
        if (c.failures.empty()) {
            EXPECT_EQ(screen_text(21, 21, 23), "No discrepancies found.");
        } else {
            EXPECT_EQ(screen_text(14, 21, 48),
                      "for \"~\" character. Error occurs above that mark.");
        }
    }
}

} // namespace
