// The command line: the options, the mode of the run they choose, and the
// answers given before anything else starts (--help, --version, a usage
// error).
//
// Options may stand anywhere before "--"; every other argument is an operand:
// the name of a run, the paths of a check or a diff, or "-" for standard
// input. An argument that begins with '-' and is no option is a usage error,
// so that a mistyped option never names a file; "vorn -- -NAME" names one.
#include "run/command_line.h"
#include "run/run_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef VORN_VERSION
#error "VORN_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace {

constexpr std::string_view usage_text = "Usage: vorn NAME\n"
                                        "       vorn --check PATH...\n"
                                        "       vorn --diff PATH...\n"
                                        "       vorn [--stdin-name NAME] -\n"
                                        "       vorn --help | --version\n";

constexpr std::string_view help_text =
    "\n"
    "Checks the nesting of DO WHILE, IF, DO CASE and TEXT blocks in the dBASE,\n"
    "FoxBASE or Clipper program NAME, re-indents it by that nesting, strips\n"
    "eighth bits and marks the first structure error with \"~\".\n"
    "\n"
    "NAME is a PRG file in the working directory, found in any letter case;\n"
    "\".prg\" is added when it has no extension (TEST reads TEST.PRG or\n"
    "test.prg, whichever is there).\n"
    "\n"
    "What the run does to the files, all in the working directory:\n"
    "  file.out  receives the reformatted text while the run goes on;\n"
    "  file.in   at the end the untouched source is kept as file.in\n"
    "            (an old file.in is replaced),\n"
    "  NAME      and file.out takes its name: the reformatted text takes its place.\n"
    "A run takes one NAME; further names are ignored.\n"
    "\n"
    "Options:\n"
    "  --check PATH...  make the same pass over each file and write no file.\n"
    "                   A folder stands for every .prg file below it. For one\n"
    "                   bare NAME: print the final screen. Print where each\n"
    "                   structure error is, and a summary; exit 0 when no file\n"
    "                   has discrepancies, 1 when one has, 2 when a PATH cannot\n"
    "                   be read or names nothing (or a NAME is no PRG name),\n"
    "                   the error's number after a runtime error of one NAME\n"
    "  --diff PATH...   print, as a unified diff, what a run would change in\n"
    "                   each file; exit 0 when no file would change, 1 when\n"
    "                   one would, 2 as for --check. Apply it with patch -p1\n"
    "  -                read the program from standard input and write what a\n"
    "                   run would write to standard output; exit 0, or the\n"
    "                   runtime error's number (then the output is incomplete)\n"
    "  --stdin-name NAME  the name that diagnostics give standard input\n"
    "  -h, --help       print this text and exit\n"
    "  -V, --version    print the version and exit\n"
    "  --               the arguments after it are names, also when they begin\n"
    "                   with -\n"
    "\n"
    "The manual: " VORN_MANUAL_HINT "\n";

constexpr std::string_view version_text = "vorn " VORN_VERSION "\n";

// What the command line asks for, before the console starts.
struct parsed_line {
    bool help = false;
    bool version = false;
    bool check = false;
    bool diff = false;
    bool stdin_named = false;
    std::string stdin_name;
    std::vector<std::string> operands;
    std::string error; // a usage error: what is wrong
};

void parse_option(std::string_view word, int& i, int argc, char** argv, parsed_line& line) {
    if (word == "-h" || word == "--help") {
        line.help = true;
    } else if (word == "-V" || word == "--version") {
        line.version = true;
    } else if (word == "--check") {
        line.check = true;
    } else if (word == "--diff") {
        line.diff = true;
    } else if (word == "--stdin-name") {
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            line.error = "--stdin-name needs a NAME";
            return;
        }
        line.stdin_named = true;
        line.stdin_name = argv[++i];
    } else if (word.substr(0, 13) == "--stdin-name=") {
        line.stdin_named = true;
        line.stdin_name = std::string(word.substr(13));
    } else if (line.error.empty()) {
        line.error = "unknown option " + std::string(word);
    }
}

parsed_line parse(int argc, char** argv) {
    parsed_line line;
    bool options_ended = false;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            parse_option(word, i, argc, argv, line);
        } else {
            line.operands.emplace_back(word);
        }
    }
    return line;
}

bool reads_standard_input(const parsed_line& line) {
    return std::any_of(line.operands.begin(), line.operands.end(),
                       [](const std::string& operand) { return operand == "-"; });
}

// The mode of the run, or a usage error in line.error.
run_mode mode_of(parsed_line& line) {
    if (line.check && line.diff) line.error = "--check and --diff cannot be given together";
    if (line.diff && line.operands.empty()) line.error = "--diff needs a PATH";
    if (line.stdin_named && !reads_standard_input(line))
        line.error = "--stdin-name names standard input, which is given as -";
    if ((line.check || line.diff) && reads_standard_input(line))
        line.error = "- reads standard input only on its own, without --check or --diff";
    if (line.check) return run_mode::check;
    if (line.diff) return run_mode::diff;
    if (reads_standard_input(line)) {
        if (line.operands.size() > 1) line.error = "- reads the one program from standard input";
        return run_mode::filter;
    }
    return run_mode::run;
}

int write_or_fail(std::string_view text) {
    if (const int err = write_standard_output(text); err != 0) {
        report_before_start(std::string("vorn: cannot write to standard output: ") +
                            std::strerror(err) + "\n");
        return 1;
    }
    return 0;
}

} // namespace

std::string_view option_answer(std::string_view argument) {
    static const std::string help = std::string(usage_text) + std::string(help_text);
    if (argument == "--help" || argument == "-h") return help;
    if (argument == "--version" || argument == "-V") return version_text;
    return {};
}

// An answer that cannot be written (a full disk, a closed pipe) is a failure
// like any other: said on standard error, and exit code 1. A usage error
// touches nothing and exits with 2.
int read_command_line(int argc, char** argv) {
    parsed_line line = parse(argc, argv);
    if (line.help) return write_or_fail(option_answer("--help"));
    if (line.version) return write_or_fail(option_answer("--version"));
    const run_mode mode = mode_of(line);
    if (!line.error.empty()) {
        report_before_start("vorn: " + line.error + "\n" + std::string(usage_text) +
                            "Try 'vorn --help' for more.\n");
        return 2;
    }
    auto& s = run_state;
    s.mode = mode;
    s.check_only = mode != run_mode::run;
    s.paths = line.operands;
    s.stdin_name = line.stdin_named ? line.stdin_name : "<stdin>";
    // A run, and a check of one bare name, take the first operand as the
    // source's name, as a run always has.
    std::vector<char*> words = {argv[0]};
    if (!line.operands.empty()) words.push_back(line.operands.front().data());
    words.push_back(nullptr);
    set_command_line(static_cast<int>(words.size()) - 1, words.data());
    if (mode == run_mode::run && line.operands.size() > 1) {
        std::string ignored;
        for (std::size_t i = 1; i < line.operands.size(); ++i) ignored += " " + line.operands[i];
        report_after_run("vorn: a run takes one name; ignored:" + ignored);
    }
    return no_answer;
}
