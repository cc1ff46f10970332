/*
 * Checks how the first command-line word becomes the source's file name, and which values a run
 * starts from. Both tests read their results from the global run_state, which each name case
 * overwrites. The command line has to be set before the name is resolved from it.
 */
#include "run/run_state.h"
#include "run/start_up.h"

#include <gtest/gtest.h>

namespace {

struct name_case {
    std::vector<std::string> arguments;
    std::string file_name;
};

void resolve(std::vector<std::string> words) {
    // The program's name goes in before any pointer is taken, since an insertion may move the
    // strings.
    words.insert(words.begin(), "vorn");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    set_command_line(static_cast<int>(words.size()), argv.data());
    resolve_file_name();
}

TEST(ResolveFileName, FromTheFirstArgument) {
    // A name without a dot gets ".prg", one whose first dot is its last character gets "prg", and
    // the result is cut to 14 characters: "ABCDEFGHIJK" plus ".prg" is 15, so the "g" goes.
    const name_case cases[] = {
        {{}, ".prg"},
        {{"TEST"}, "TEST.prg"},
        {{"TEST."}, "TEST.prg"},
        {{"TEST.PRG"}, "TEST.PRG"},
        {{"test.txt"}, "test.txt"},
        {{"."}, ".prg"},
        {{"A.B."}, "A.B."},
        {{"..\\TEST"}, "..\\TEST"},
        {{"ABCDEFGHIJ"}, "ABCDEFGHIJ.prg"},
        {{"ABCDEFGHIJK"}, "ABCDEFGHIJK.pr"},
        {{"ABCDEFGHIJKL"}, "ABCDEFGHIJKL.p"},
        {{"ABCDEFGHIJKLM"}, "ABCDEFGHIJKLM."},
        {{"ABCDEFGHIJKLMN"}, "ABCDEFGHIJKLMN"},
        {{"ABCDEFGHIJK."}, "ABCDEFGHIJK.pr"},
        {{"ABCDEFGHIJKL."}, "ABCDEFGHIJKL.p"},
        {{"ABCDEFGHIJKLM."}, "ABCDEFGHIJKLM."},
        {{"C:\\PRG\\TEST.PRG"}, "C:\\PRG\\TEST.PR"},
        {{"VERYLONGFILENAME.PRG"}, "VERYLONGFILENA"},
        {{"first", "second"}, "first.prg"},
        {{"two words"}, "two words.prg"},
        {{"MY FILE.PRG", "MY.PRG"}, "MY FILE.PRG"},
        {{"A LONG NAME WITH BLANKS.PRG"}, "A LONG NAME WI"},
        {{std::string(4000, 'x')}, std::string(14, 'x')},
    };
    for (const auto& c : cases) {
        // With no arguments there is no element 0 to show.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0].substr(0, 40));
        resolve(c.arguments);
        EXPECT_EQ(run_state.file_name, c.file_name);
    }
}

TEST(InitRunState, GivesEveryFieldItsStartValue) {
    // Values unlike the start values, so that a field left alone by init_run_state() shows.
    run_state.indent = 9;
    run_state.mark_allowed = false;
    run_state.struct_error = true;
    run_state.n_stripped = 5;
    run_state.stack_level = 3;
    init_run_state();
    EXPECT_EQ(run_state.indent, 1);
    EXPECT_TRUE(run_state.mark_allowed);
    EXPECT_FALSE(run_state.struct_error);
    EXPECT_EQ(run_state.n_stripped, 0);
    EXPECT_EQ(run_state.stack_level, 0);
    // The size comes first, because the loop would pass on an empty stack.
    ASSERT_EQ(run_state.tag_stack.size(), 201u);
    for (const auto& entry : run_state.tag_stack) EXPECT_EQ(entry, stack_tag::none);
    ASSERT_EQ(run_state.line_buf.size(), 242u);
    for (auto c : run_state.line_buf) EXPECT_EQ(c, 0);
}

} // namespace
