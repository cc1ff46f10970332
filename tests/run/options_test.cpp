// The two options answered before a run: --help and --version, and their
// short forms; no other word.
#include "run/command_line.h"
#include "run/run_state.h"

#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(Options, HelpAndVersionAreAnswered) {
    // The 17 characters take in the line feed, so the first line of the help must end right after
    // NAME.
    EXPECT_EQ(option_answer("--help").substr(0, 17), "Usage: vorn NAME\n");
    const std::string_view version = option_answer("--version");
    // Five characters of "vorn ", at least one of version and the line feed make 7. A shorter
    // answer ends the test here, as back() on an empty view is undefined.
    ASSERT_GE(version.size(), 7u);
    EXPECT_EQ(version.substr(0, 5), "vorn ");
    EXPECT_EQ(version.back(), '\n');
    EXPECT_EQ(option_answer("-h"), option_answer("--help"));
    EXPECT_EQ(option_answer("-V"), option_answer("--version"));
}

TEST(Options, EverythingElseIsAFileName) {
    // Near misses: another case, a blank or more text around the option, no dashes. "-v" is
    // refused although "-V" is answered.
    for (const char* argument :
         {"", "TEST", "--HELP", "--help.prg", " --help", "--help ", "--version2", "-v", "help"}) {
        SCOPED_TRACE(argument);
        EXPECT_TRUE(option_answer(argument).empty());
    }
}

// An answer that standard output cannot take is a failure: exit code 1.
TEST(Options, AnAnswerStandardOutputRefusesIsAFailure) {
    for (std::string option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::string program = "vorn";
        std::vector<char*> argv = {program.data(), option.data(), nullptr};
        fail_host_call(host_call::write, "<standard output>", ENOSPC);
        testing::internal::CaptureStderr();
        const int status = read_command_line(2, argv.data());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "vorn: cannot write to standard output: No space left on device\n");
        // Nothing waiting proves that the refused write was really tried, so the status 1 comes
        // from it.
        EXPECT_EQ(host_failures_waiting(), 0u);
        clear_host_failures();
    }
}

} // namespace
