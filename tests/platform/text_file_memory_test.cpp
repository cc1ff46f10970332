// The fake host's memory files: a variable whose file is a memory file
// behaves as one on a host file.
#include "support/fake_host.h"
#include "support/pipeline.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFileMemory, ReadsEveryByteThenTheEndCharacter) {
    install_throwing_exit_hook();
    // The literal is split because a hex escape takes every hex digit that follows: "\x1aB" would
    // be one escape of 0x1AB, not byte 26 and a B.
    const std::string bytes = std::string("A\x1a"
                                          "B") +
                              std::string(3 * file_buffer_size, 'x');
    fake_source("memory", bytes);
    text_file f;
    file_assign(f, "memory");
    file_open_read(f);
    ASSERT_EQ(last_io_error(), 0);
    std::string read;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        read.push_back(static_cast<char>(file_read_char(f)));
    EXPECT_EQ(read, bytes);
    // A second read past the end must give the same character, so the end is a lasting state.
    EXPECT_EQ(file_read_char(f), end_of_input);
    EXPECT_EQ(file_read_char(f), end_of_input);
    file_close(f);
    EXPECT_EQ(last_io_error(), 0);
    clear_fake_files();
}

TEST(TextFileMemory, WritesReachTheStringOnClose) {
    install_throwing_exit_hook();
    std::string sink;
    // Old content must be gone at the end, as the final comparison is with the new text alone.
    sink = "left from before";
    fake_sink("memory", sink);
    text_file f;
    file_assign(f, "memory");
    file_create(f);
    const std::string text(file_buffer_size + 10, 'y');
    file_write_text(f, text);
    file_write_char(f, 'z');
    file_close(f);
    EXPECT_EQ(last_io_error(), 0);
    EXPECT_EQ(sink, text + "z");
    // The fake host writes into the local sink, so its registration is dropped before the string
    // dies.
    clear_fake_files();
}

TEST(TextFileMemory, PipelineInMemoryMatchesTheOneOnDisk) {
    scratch_dir dir;
    std::string source;
    // One round is 59 bytes, so 5000 rounds make 295000 bytes of source.
    for (int i = 0; i < 5000; ++i)
        source += "DO WHILE x\r\n  IF y ;\r\n   z\r\nELSE\r\n\xc1\r\nENDIF\r\n* note\r\nENDDO\r\n";
    const auto on_disk = format_source(source);
    EXPECT_EQ(format_in_memory(source), on_disk);
    EXPECT_EQ(format_in_memory(""), "");
}

} // namespace
