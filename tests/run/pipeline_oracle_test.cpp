// The fuzz target's oracle (support/pipeline_oracle.h) in the ordinary test
// runs: the seed corpus and a batch of generated sources go through the line
// pipeline in memory and must keep every byte, in every build, also where no
// clang is at hand to fuzz.
#include "format/format_line.h"
#include "support/pipeline.h"
#include "support/pipeline_oracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;

const fs::path corpus_dir = fs::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The checks the fuzz target makes after each input.
void expect_nothing_lost(const std::string& source) {
    const std::string output = format_in_memory(source);
    EXPECT_EQ(run_state.n_stripped, pipeline_oracle::high_bytes_read(source));
    if (!pipeline_oracle::applies(source)) return;
    EXPECT_EQ(pipeline_oracle::check(source, output, structure_marker), "");
    EXPECT_EQ(output.find('~') != std::string::npos, run_state.struct_error);
    EXPECT_EQ(run_state.marker_line, pipeline_oracle::marker_line(output, structure_marker));
}

TEST(PipelineOracle, SeedCorpusKeepsEveryByte) {
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(corpus_dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        expect_nothing_lost(read_file(entry.path()));
        ++inputs;
    }
    EXPECT_GE(inputs, 10); // the corpus was found
}

// Sources put together from the pieces that mean something to Vorn, and
// random bytes, from a fixed seed.
TEST(PipelineOracle, GeneratedSourcesKeepEveryByte) {
    const char* pieces[] = {"DO WHILE x", "ENDDO",  "IF y",      "IF",      "ELSE", "ENDIF",
                            "DO CASE",    "CASE 1", "OTHERWISE", "ENDCASE", "TEXT", "ENDTEXT",
                            "* note",     "? a;",   "\r\n",      "\n",      "\r",   "   ",
                            " ",          "\t",     ";",         "\x1a",    "\xa0", "\x8a",
                            "\xc9\xc6",   "\0",     "~",         "<",       "x = 1"};
    std::mt19937 random(20240611);
    for (int n = 0; n < 300; ++n) {
        std::string source;
        const int parts = static_cast<int>(random() % 60);
        for (int i = 0; i < parts; ++i) {
            if (random() % 8 == 0) {
                source.push_back(static_cast<char>(random() % 256));
            } else {
                const char* piece = pieces[random() % std::size(pieces)];
                source += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
            }
        }
        SCOPED_TRACE(::testing::PrintToString(source));
        expect_nothing_lost(source);
        if (::testing::Test::HasFailure()) return;
    }
}

// The oracle itself must tell a lost, an invented or a doubled byte.
TEST(PipelineOracle, TellsLostAndInventedBytes) {
    const std::string marker(structure_marker);
    using pipeline_oracle::check;
    EXPECT_EQ(check("IF x\r\n  y\r\n", "IF x\r\n   y\r\n", marker), "");
    EXPECT_EQ(check("a\xe1\x1a tail", "a  a", marker), ""); // stripped, cut at 26
    EXPECT_EQ(check("ENDDO\r\n", "ENDDO" + marker + "\r\n", marker), "");
    EXPECT_NE(check("IF x\r\n", "IF \r\n", marker), "");   // a byte lost
    EXPECT_NE(check("IF x\r\n", "IF xx\r\n", marker), ""); // a byte invented
    EXPECT_NE(check("x\r\n", "x\r\n\x1a", marker), "");    // an end character written
    EXPECT_NE(check("x\r\n", "x" + marker + marker + "\r\n", marker), "");
    EXPECT_NE(check("x\r\n", "x ~ <--\r\n", marker), "");           // a marker cut short
    EXPECT_FALSE(pipeline_oracle::applies("a\xfe"));                // '~' once stripped
    EXPECT_TRUE(pipeline_oracle::applies("a\x1a~"));                // never read
    EXPECT_EQ(pipeline_oracle::high_bytes_read("\x80\x9a\x80"), 2); // up to the end
    EXPECT_EQ(pipeline_oracle::marker_line("a\r\nb" + marker + "\r\nc", marker), 2);
    EXPECT_EQ(pipeline_oracle::marker_line("a\r\nb\r\n" + marker, marker), 3);
    EXPECT_EQ(pipeline_oracle::marker_line("a\r\nb ~ <\r\n", marker), 0);
}

} // namespace
