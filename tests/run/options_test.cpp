// The two options answered before a run: --help and --version, and their
// short forms; no other word.
#include "run/run_state.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, HelpAndVersionAreAnswered) {
    EXPECT_EQ(option_answer("--help").substr(0, 17), "Usage: vorn NAME\n");
    const std::string_view version = option_answer("--version");
    ASSERT_GE(version.size(), 7u);
    EXPECT_EQ(version.substr(0, 5), "vorn ");
    EXPECT_EQ(version.back(), '\n');
    EXPECT_EQ(option_answer("-h"), option_answer("--help"));
    EXPECT_EQ(option_answer("-V"), option_answer("--version"));
}

TEST(Options, EverythingElseIsAFileName) {
    for (const char* argument :
         {"", "TEST", "--HELP", "--help.prg", " --help", "--help ", "--version2", "-v", "help"}) {
        SCOPED_TRACE(argument);
        EXPECT_TRUE(option_answer(argument).empty());
    }
}

} // namespace
