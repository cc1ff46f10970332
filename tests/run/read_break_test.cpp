// A break (Ctrl-C) while the source is read. A source with no keyword line
// and no eighth bit gives the screen nothing to draw while it is worked
// through, so the drawing never looks at the break: the reader does, on each
// refill of the file buffer. The run then ends with 255 within a read or two,
// with nothing renamed, not only once the summary is drawn.
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The source's reads, counted by the read that requests the break: the
// first one, so that more than three buffers are still to come.
int reads = 0;
void break_at_the_first_read() {
    if (++reads == 1) console_request_break();
}

TEST(BreakWhileReading, EndsWithinARefillOrTwo) {
    scratch_dir dir;
    std::string source;
    for (int i = 0; i < 40000; ++i) source += "? y\r\n";
    ASSERT_GT(source.size(), 3 * file_buffer_size);
    dir.write("T.PRG", source);
    reads = 0;
    after_host_call(host_call::read, "T.PRG", break_at_the_first_read);
    EXPECT_EQ(run_whole({"T"}), 255);
    ASSERT_GE(reads, 1) << "the break was never requested";
    EXPECT_LE(reads - 1, 2) << "reads made after the break";
    EXPECT_EQ(dir.listing(), "T.PRG file.out");
    EXPECT_EQ(dir.read("T.PRG"), source);
    EXPECT_LT(dir.read("file.out").size(), source.size());
}

} // namespace
