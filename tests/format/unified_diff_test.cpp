// The unified diff: its text, and what the real patch -p1 and git apply make
// of it. Every pair of texts here is applied by both tools in a scratch
// directory and must give the new text byte for byte; where diff -u has only
// one way to write the change, its hunks must be ours.
#include "format/unified_diff.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// ---- The tools

#ifdef _WIN32
constexpr bool posix_shell = false;
#else
constexpr bool posix_shell = true;
#endif

// Whether the shell finds the program.
bool have_tool(const std::string& name) {
    return posix_shell && std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the test when the tool cannot be run here.
#define SKIP_WITHOUT(tool)                                                                         \
    do {                                                                                           \
        if (!have_tool(tool)) {                                                                    \
            GTEST_SKIP() << (posix_shell ? tool " is not installed"                                \
                                         : tool " is run through a POSIX shell, which this "       \
                                                "build lacks");                                    \
        }                                                                                          \
    } while (false)

// patch strict: no questions, no fuzz, no backup files. It says "Hunk #n"
// only for a hunk that did not apply where its header put it.
const std::string patch_command = "patch -p1 -f -F0 --no-backup-if-mismatch";
// git outside any repository (the search stops at the scratch directory's
// parent) and without the machine's or the user's settings.
std::string git_apply_command(const scratch_dir& dir) {
    const std::string parent = std::filesystem::path(dir.path).parent_path().string();
    return "GIT_CEILING_DIRECTORIES='" + parent +
           "' GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git apply";
}

// Runs the command in the scratch directory with change.diff as its input;
// its output goes to tool.log. Fails the test when it fails.
void run_tool(const scratch_dir& dir, const std::string& command) {
    const int status = std::system((command + " <change.diff >tool.log 2>&1").c_str());
    EXPECT_EQ(status, 0) << command << ":\n" << dir.read("tool.log");
}

enum class tool { patch, git_apply };

// The file at `path` after the tool applied `diff` to it when it held `before`.
std::string applied(tool with, std::string_view path, std::string_view before,
                    std::string_view diff) {
    scratch_dir dir;
    const std::filesystem::path folder = std::filesystem::path(std::string(path)).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    dir.write(path, before);
    dir.write("change.diff", diff);
    run_tool(dir, with == tool::patch ? patch_command : git_apply_command(dir));
    if (with == tool::patch) {
        EXPECT_EQ(dir.read("tool.log").find("Hunk #"), std::string::npos) << dir.read("tool.log");
    }
    return dir.read(path);
}

// The diff without its two header lines.
std::string hunks_of(const std::string& diff) {
    const std::size_t second = diff.find('\n', diff.find('\n') + 1);
    return second == std::string::npos ? diff : diff.substr(second + 1);
}

// What diff -u writes for the two texts (-a: texts with NUL bytes too),
// without its two header lines.
std::string gnu_hunks(std::string_view before, std::string_view after) {
    scratch_dir dir;
    dir.write("before", before);
    dir.write("after", after);
    EXPECT_NE(std::system("diff -u -a before after >gnu.diff 2>&1"), -1);
    const std::string out = dir.read("gnu.diff");
    EXPECT_EQ(out.rfind("--- before", 0), 0u) << out;
    return hunks_of(out);
}

std::size_t count_hunks(const std::string& diff) {
    std::size_t n = 0;
    for (std::size_t at = diff.find("\n@@ -"); at != std::string::npos;
         at = diff.find("\n@@ -", at + 1))
        ++n;
    return n;
}

// ---- The table

// The lines "L<first> = <first>" to "L<last> = <last>", each with the line end.
std::string numbered_lines(int first, int last, const std::string& end = "\n") {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "L" + std::to_string(i) + " = " + std::to_string(i) + end;
    return text;
}

struct diff_case {
    const char* name;
    std::string before;
    std::string after;
    std::size_t hunks;
    bool like_gnu; // diff -u has one way only to write it
};

const std::string vorn_before = "* Print the customers\r\n"
                                "DO WHILE .NOT. EOF()\r\n"
                                "IF balance > 0\r\n"
                                "? name, balance\r\n"
                                "ELSE\r\n"
                                "  ? name\r\n"
                                "ENDIF\r\n"
                                "SKIP\r\n"
                                "ENDDO\r\n";
const std::string vorn_after = "* Print the customers\r\n"
                               "DO WHILE .NOT. EOF()\r\n"
                               "   IF balance > 0\r\n"
                               "      ? name, balance\r\n"
                               "   ELSE\r\n"
                               "      ? name\r\n"
                               "   ENDIF\r\n"
                               "   SKIP\r\n"
                               "ENDDO\r\n\x1a\x1a";

const diff_case cases[] = {
    {"one line changed", numbered_lines(1, 12),
     numbered_lines(1, 5) + "L6 = six\n" + numbered_lines(7, 12), 1, true},
    {"a line added at the start", numbered_lines(1, 8), "* head\n" + numbered_lines(1, 8), 1, true},
    {"a line added at the end", numbered_lines(1, 8), numbered_lines(1, 8) + "RETURN\n", 1, true},
    {"CR LF lines", numbered_lines(1, 9, "\r\n"),
     numbered_lines(1, 4, "\r\n") + "L5 = 5 \r\n" + numbered_lines(6, 9, "\r\n"), 1, true},
    {"CR LF turned into LF", numbered_lines(1, 3, "\r\n"), numbered_lines(1, 3), 1, true},
    {"a last line without LF before", "A = 1\nB = 2", "A = 1\nB = 2\n", 1, true},
    {"a last line without LF after", "A = 1\nB = 2\n", "A = 1\nB = 2", 1, true},
    {"the last line without LF on both sides", "A = 1\nB = 2", "A = 1\nB = 3", 1, true},
    {"an unchanged last line without LF", "A = 1\nB = 2\nC = 3", "A = 1\nB = two\nC = 3", 1, true},
    {"an empty before", "", "A = 1\r\nB = 2\r\n\x1a\x1a", 1, true},
    {"an empty after", "A = 1\r\nB = 2\r\n", "", 1, true},
    {"a single line without LF replaced", "X", "Y", 1, true},
    {"the Vorn shape: re-indented, two 26 at the end", vorn_before, vorn_after, 1, true},
    {"the Vorn shape with the marker", "IF a\r\n? b\r\nENDDO\r\n",
     "IF a\r\n   ? b\r\n   ENDDO ~ <---- Structure error at or above this point.\r\n\x1a\x1a", 1,
     true},
    {"a line split in two at a stripped 138",
     "A = 1\r\nB = 2\x8a"
     "C = 3\r\nD = 4\r\n",
     "A = 1\r\nB = 2\nC = 3\r\nD = 4\r\n\x1a\x1a", 1, true},
    {"everything after a 26 dropped", "A = 1\r\nB = 2\r\n\x1aold\r\njunk\r\n",
     "A = 1\r\nB = 2\r\n\x1a\x1a", 1, true},
    {"input ended at a 154",
     "A = 1\r\nB = 2\r\n\x9a"
     "C = 3\r\n",
     "A = 1\r\nB = 2\r\n\x1a\x1a", 1, true},
    {"changes six lines apart share a hunk", numbered_lines(1, 20),
     numbered_lines(1, 4) + "new 1\nnew 2\n" + numbered_lines(5, 10) + "L11 = eleven\n" +
         numbered_lines(12, 20),
     1, true},
    {"changes seven lines apart do not", numbered_lines(1, 20),
     numbered_lines(1, 4) + "new 1\nnew 2\n" + numbered_lines(5, 11) + "L12 = twelve\n" +
         numbered_lines(13, 20),
     2, true},
    {"three hunks, the middle one merged from two changes", numbered_lines(1, 40),
     "L1 = one\n" + numbered_lines(2, 14) + "L15 = x\n" + numbered_lines(16, 19) + "L20 = y\n" +
         numbered_lines(21, 39) + "L40 = forty\n",
     3, true},
    {"NUL, high bytes, a lone CR and a 26 inside lines", "a\0b\nc\xff\xfe\nd\re\nf\x1ag\n"s,
     "a\0B\nc\xff\xfe\nd\re\nF\x1ag\n\x80\x81"s, 1, true},
    {"a line of NULs only", "\0\0\n\0\n"s, "\0\n\0\n"s, 1, false},
};

void PrintTo(const diff_case& c, std::ostream* out) {
    *out << c.name;
}

class unified_diff_cases : public testing::TestWithParam<diff_case> {};

std::string case_name(const testing::TestParamInfo<diff_case>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(table, unified_diff_cases, testing::ValuesIn(cases), case_name);

const char* const case_path = "PRG/REPORT.PRG";

TEST_P(unified_diff_cases, has_the_headers_and_the_hunks) {
    const diff_case& c = GetParam();
    const std::string diff = unified_diff(c.before, c.after, case_path);
    EXPECT_EQ(diff.rfind("--- a/PRG/REPORT.PRG\n+++ b/PRG/REPORT.PRG\n@@ -", 0), 0u) << diff;
    EXPECT_EQ(count_hunks(diff), c.hunks) << diff;
}

TEST_P(unified_diff_cases, patch_turns_before_into_after) {
    SKIP_WITHOUT("patch");
    const diff_case& c = GetParam();
    EXPECT_EQ(applied(tool::patch, case_path, c.before, unified_diff(c.before, c.after, case_path)),
              c.after);
}

TEST_P(unified_diff_cases, git_apply_turns_before_into_after) {
    SKIP_WITHOUT("git");
    const diff_case& c = GetParam();
    EXPECT_EQ(
        applied(tool::git_apply, case_path, c.before, unified_diff(c.before, c.after, case_path)),
        c.after);
}

TEST_P(unified_diff_cases, hunks_are_those_of_diff_u) {
    SKIP_WITHOUT("diff");
    const diff_case& c = GetParam();
    if (!c.like_gnu) GTEST_SKIP() << "diff -u has more than one way to write this change";
    EXPECT_EQ(hunks_of(unified_diff(c.before, c.after, case_path)), gnu_hunks(c.before, c.after));
}

// ---- The text itself

TEST(unified_diff, is_empty_for_equal_texts) {
    for (const std::string& text : {""s, "A = 1\r\n"s, "A = 1\r\nB\x1a\x1a"s, "\0\n\xff"s})
        EXPECT_EQ(unified_diff(text, text, "T.PRG"), "") << text;
}

// patch ends a name at its first blank unless a tab follows the name.
TEST(unified_diff, ends_a_name_with_a_blank_with_a_tab) {
    const std::string before = "A = 1\r\nB = 2\r\n";
    const std::string after = "A = 1\r\n   B = 2\r\n\x1a\x1a";
    const std::string path = "MY PRG/MY FILE.PRG";
    const std::string diff = unified_diff(before, after, path);
    EXPECT_EQ(diff.rfind("--- a/MY PRG/MY FILE.PRG\t\n+++ b/MY PRG/MY FILE.PRG\t\n@@ ", 0), 0u)
        << diff;
    if (have_tool("patch")) {
        EXPECT_EQ(applied(tool::patch, path, before, diff), after);
    }
    if (have_tool("git")) {
        EXPECT_EQ(applied(tool::git_apply, path, before, diff), after);
    }
}

// git apply refuses a path with a "." part or an empty one, which a walk of
// "." or a path typed as "./X.PRG" gives; the headers leave them out.
TEST(unified_diff, names_the_path_without_its_dot_parts) {
    const std::string before = "A = 1\r\n";
    const std::string after = "A = 1\r\n\x1a\x1a";
    const struct {
        const char* given;
        const char* named;
    } paths[] = {{"./T.PRG", "T.PRG"},
                 {"././PRG/./T.PRG", "PRG/T.PRG"},
                 {"PRG//T.PRG", "PRG/T.PRG"},
                 {"../T.PRG", "../T.PRG"},
                 {"/abs/T.PRG", "/abs/T.PRG"}};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.given);
        const std::string diff = unified_diff(before, after, p.given);
        EXPECT_EQ(diff.rfind("--- a/"s + p.named + "\n+++ b/" + p.named + "\n@@ ", 0), 0u) << diff;
    }
    if (have_tool("git")) {
        EXPECT_EQ(applied(tool::git_apply, "PRG/T.PRG", before,
                          unified_diff(before, after, "./PRG/./T.PRG")),
                  after);
    }
}

struct exact_case {
    std::string before;
    std::string after;
    std::string diff;
};

// Small diffs written out in full: the headers, the ranges (",1" left out,
// "0,0" for an empty side), the marks and the note after a line without LF.
const exact_case exact_cases[] = {
    {"A\nB\nC\nD\nE\n", "A\nB\nc\nD\nE\n",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -1,5 +1,5 @@\n A\n B\n-C\n+c\n D\n E\n"},
    {"", "A\r\n\x1a\x1a",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -0,0 +1,2 @@\n+A\r\n+\x1a\x1a\n"
     "\\ No newline at end of file\n"},
    {"A\n", "", "--- a/T.PRG\n+++ b/T.PRG\n@@ -1 +0,0 @@\n-A\n"},
    {"A", "A\n", "--- a/T.PRG\n+++ b/T.PRG\n@@ -1 +1 @@\n-A\n\\ No newline at end of file\n+A\n"},
    {"A\nB", "A\nC",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -1,2 +1,2 @@\n A\n-B\n\\ No newline at end of file\n+C\n"
     "\\ No newline at end of file\n"},
    {"A\nB\nC", "a\nB\nC",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -1,3 +1,3 @@\n-A\n+a\n B\n C\n\\ No newline at end of file\n"},
    {numbered_lines(1, 10), numbered_lines(1, 9) + "L10 = ten\n",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -7,4 +7,4 @@\n L7 = 7\n L8 = 8\n L9 = 9\n-L10 = 10\n+L10 = "
     "ten\n"},
    {numbered_lines(1, 12), "new\n" + numbered_lines(1, 11) + "L12 = twelve\n",
     "--- a/T.PRG\n+++ b/T.PRG\n@@ -1,3 +1,4 @@\n+new\n L1 = 1\n L2 = 2\n L3 = 3\n"
     "@@ -9,4 +10,4 @@\n L9 = 9\n L10 = 10\n L11 = 11\n-L12 = 12\n+L12 = twelve\n"},
};

TEST(unified_diff, writes_small_diffs_in_full) {
    for (const exact_case& c : exact_cases)
        EXPECT_EQ(unified_diff(c.before, c.after, "T.PRG"), c.diff)
            << c.before << " -> " << c.after;
}

// ---- Random pairs

// Lines such as Vorn reads and writes: keywords and statements at some depth,
// now and then a byte with the eighth bit, a NUL, a lone CR or a 26.
std::string random_line(std::mt19937& random) {
    static const char* const statements[] = {
        "IF a > 1", "ELSE",   "ENDIF", "DO WHILE .T.", "ENDDO", "DO CASE", "CASE b",
        "ENDCASE",  "? name", "SKIP",  "* note",       "",      "RETURN",  "x = x + 1"};
    std::string line(3 * (random() % 4), ' ');
    line += statements[random() % std::size(statements)];
    switch (random() % 12) {
    case 0:
        line += '\xe9';
        break;
    case 1:
        line += '\0';
        break;
    case 2:
        line += "\rY";
        break;
    case 3:
        line += '\x1a';
        break;
    default:
        break;
    }
    line += random() % 3 == 0 ? "\n" : "\r\n";
    return line;
}

// A small random edit of the text's lines, as a run or an editor makes them.
void edit_lines(std::vector<std::string>& lines, std::mt19937& random) {
    const std::size_t at = lines.empty() ? 0 : random() % lines.size();
    switch (lines.empty() ? 0 : random() % 6) {
    case 0:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), random_line(random));
        break;
    case 1:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 2:
        lines[at] = random_line(random);
        break;
    case 3:
        lines[at].insert(0, "   ");
        break;
    case 4:
        lines.resize(at);
        break;
    default:
        if (lines[at].size() > 2) lines[at].insert(lines[at].size() / 2, "\n");
        break;
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// A few hundred pairs, all patched in one run of patch: every file must come
// out as its new text.
TEST(unified_diff, random_pairs_are_patched_into_the_new_text) {
    SKIP_WITHOUT("patch");
    std::mt19937 random(20240611);
    constexpr int pairs = 300;
    std::vector<std::string> afters;
    std::string all_diffs;
    scratch_dir dir;
    for (int n = 0; n < pairs; ++n) {
        std::vector<std::string> lines(random() % 40);
        for (std::string& line : lines) line = random_line(random);
        const std::string before = joined(lines);
        const int edits = static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) edit_lines(lines, random);
        std::string after = joined(lines);
        if (random() % 3 == 0) after += "\x1a\x1a";
        if (random() % 4 == 0 && !after.empty()) after.pop_back();
        const std::string name = "P" + std::to_string(n) + ".PRG";
        dir.write(name, before);
        all_diffs += unified_diff(before, after, name);
        afters.push_back(after);
    }
    dir.write("change.diff", all_diffs);
    run_tool(dir, patch_command);
    EXPECT_EQ(dir.read("tool.log").find("Hunk #"), std::string::npos) << dir.read("tool.log");
    for (int n = 0; n < pairs; ++n)
        EXPECT_EQ(dir.read("P" + std::to_string(n) + ".PRG"), afters[static_cast<std::size_t>(n)])
            << "pair " << n;
}

// ---- Long texts

// The lines of the diff that start with the mark, its header line included.
std::size_t count_marked(const std::string& diff, char mark) {
    const std::string lines = "\n" + diff;
    std::size_t n = 0;
    for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1))
        if (at + 1 < lines.size() && lines[at + 1] == mark) ++n;
    return n;
}

// A program of 50,000 lines, every one re-indented: one hunk that deletes
// them all and adds them all anew.
TEST(unified_diff, takes_a_whole_program_re_indented) {
    const std::string before = numbered_lines(1, 50000, "\r\n");
    std::string after;
    for (int i = 1; i <= 50000; ++i)
        after += "   L" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    after += "\x1a\x1a";
    const std::string diff = unified_diff(before, after, "BIG.PRG");
    EXPECT_EQ(count_hunks(diff), 1u);
    EXPECT_NE(diff.find("\n@@ -1,50000 +1,50001 @@\n"), std::string::npos);
    EXPECT_EQ(count_marked(diff, '-') - 1, 50000u); // less the "---" header line
    EXPECT_EQ(count_marked(diff, '+') - 1, 50001u);
}

// Past the bound dtl keeps to (a program turned upside down makes it start
// anew several times) the diff still gives the new text.
TEST(unified_diff, stays_correct_past_dtls_bound) {
    SKIP_WITHOUT("patch");
    const std::string before = numbered_lines(1, 6000);
    std::string after;
    for (int i = 6000; i >= 1; --i)
        after += "L" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    EXPECT_EQ(applied(tool::patch, "UP.PRG", before, unified_diff(before, after, "UP.PRG")), after);
}

// 200,000 lines with a few of them changed far apart: a hunk for each.
TEST(unified_diff, finds_a_few_changes_in_a_long_file) {
    std::string before;
    std::string after;
    for (int i = 1; i <= 200000; ++i) {
        const std::string line = "x" + std::to_string(i) + " = " + std::to_string(i % 7) + "\r\n";
        before += line;
        after += i % 25000 == 0 ? "   " + line : line;
    }
    const std::string diff = unified_diff(before, after, "LONG.PRG");
    EXPECT_EQ(count_hunks(diff), 8u);
    EXPECT_NE(diff.find("\n@@ -24997,7 +24997,7 @@\n"), std::string::npos);
    EXPECT_NE(diff.find("\n@@ -199997,4 +199997,4 @@\n"), std::string::npos);
    EXPECT_EQ(count_marked(diff, '-') - 1, 8u);
    EXPECT_EQ(count_marked(diff, '+') - 1, 8u);
}

} // namespace
