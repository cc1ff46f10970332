// The two options answered before a run: only the exact first argument
// "--help" or "--version"; every other argument names the source.
#include "run/run_state.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, HelpAndVersionAreAnswered) {
    EXPECT_EQ(option_answer("--help").substr(0, 17), "Usage: vorn NAME\n");
    const std::string_view version = option_answer("--version");
    ASSERT_GE(version.size(), 7u);
    EXPECT_EQ(version.substr(0, 5), "vorn ");
    EXPECT_EQ(version.back(), '\n');
}

TEST(Options, EverythingElseIsAFileName) {
    for (const char* argument : {"", "TEST", "-h", "--HELP", "--help.prg", " --help", "--help ",
                                 "--version2", "-v", "help"}) {
        SCOPED_TRACE(argument);
        EXPECT_TRUE(option_answer(argument).empty());
    }
}

} // namespace
