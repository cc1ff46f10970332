// The one record every part of Vorn works on, and the operations of a run.
//
// Vorn is plain procedures over this shared record: no operation takes an
// argument or returns a result; they hand each other what they found through
// the fields below.
#pragma once

#include "platform/console.h"
#include "platform/prg_bytes.h"
#include "platform/text_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Counters and the indentation are wider than the 16 bits of old, so that a
// source with 40,000 IFs shows 40000 and compares correctly at the end.
using counter = std::int64_t;

// A tag_stack entry: the structure opened at that level (DO WHILE, IF, DO CASE
// or TEXT), or none, which every level holds at the start of the run and
// again once its entry was popped.
enum class stack_tag : unsigned char { none, do_while, if_, do_case, text };

inline constexpr int line_buf_min_size = 242; // positions 0 to 241
inline constexpr int line_reset_end = 240;    // read_line blanks positions 1 to 240
inline constexpr int tag_stack_levels = 201;  // levels 0 to 200 are set up at start
inline constexpr std::size_t file_name_max = 14;
// The longest line read_line holds: 64 MiB from position 1, its end character
// included. A longer one ends the run with the runtime error 8 (not enough
// memory) before it can take the host's memory (a file of gigabytes without a
// line end).
inline constexpr std::size_t line_length_max = std::size_t{64} << 20;

struct run_state_record {
    // ---- Files ----
    text_file filvar_1; // the source, open for reading from start-up to finishing
    text_file filvar_2; // file.out, open for writing from its creation to finishing
    text_file filvar_3; // "file.in", used only to delete an old file.in

    // ---- Buffers and names ----
    // The current line from position 1 up to its LF or 26. Positions 0 and 241
    // are never reset; the buffer grows for a line longer than 240 positions
    // so that the whole line is held.
    std::vector<unsigned char> line_buf;
    // The source's name as resolved at start-up, at most 14 characters.
    std::string file_name;
    // `vorn --check NAME`: the same pass over the source, writing no file, the
    // result given by the exit status. Set at start-up, read by every stage
    // that touches the folder or waits for a key.
    bool check_only = false;
    // The source's name as it stands on disk (TEST.PRG for the argument TEST
    // on a case-sensitive host), taken at finishing before the swap: the
    // name the reformatted text bears afterwards, and the one the screen shows.
    std::string source_spelling;
    // Open structures, innermost at stack_level. Levels 0 to 200 exist from
    // the start; levels above are added when pushed, and levels below 0 (only
    // reached by extra closing keywords) live in tag_stack_below, level -1 at
    // index 0.
    std::vector<stack_tag> tag_stack;
    std::vector<stack_tag> tag_stack_below;

    // ---- Numbers ----
    counter n_do_while = 0;  // DO WHILE lines seen
    counter n_enddo = 0;     // ENDDO lines seen
    counter n_do_case = 0;   // DO CASE lines seen
    counter n_endcase = 0;   // ENDCASE lines seen
    counter n_if = 0;        // IF lines seen
    counter n_endif = 0;     // ENDIF lines seen
    counter n_text = 0;      // TEXT lines seen
    counter n_endtext = 0;   // ENDTEXT lines seen
    counter n_stripped = 0;  // characters read with the eighth bit set
    counter indent = 1;      // a line indented gets indent - 1 blanks
    counter stack_level = 0; // level of the innermost open structure; 0: none
    counter lead_blanks = 0; // leading blanks dropped from a line inside TEXT
    unsigned char ch = 0;    // last character read, eighth bit stripped

    // ---- Flags ----
    bool skip_line = false;       // the current line is neither analysed nor indented
    bool struct_error = false;    // a structure error was seen (never cleared)
    bool opens_block = false;     // the line opens DO WHILE, IF or DO CASE
    bool case_label = false;      // the line is a CASE or OTHERWISE line
    bool else_line = false;       // the line is an ELSE directly under an IF
    bool text_opened = false;     // a TEXT was seen and its ENDTEXT not yet
    bool in_text = false;         // lines are inside a TEXT block, written as they stand
    bool count_error = false;     // counts differ, or a CASE stood out of structure
    bool bits_stripped = false;   // at least one eighth bit was stripped
    bool continued = false;       // the previous line held a semicolon
    bool mark_allowed = true;     // the structure marker may still be written
    bool case_misplaced = false;  // a CASE or OTHERWISE stood outside DO CASE
    bool name_corrupt = false;    // file_name failed the extension check
    bool input_ended = false;     // the end-of-input character was read
    bool skipping_blanks = false; // the reader is still dropping leading blanks
    // Set by read_line when it took the whole line in one piece: line_buf
    // holds it from position 1 to its LF at line_end, with no '~' and no 26
    // in it, and line_semicolon tells whether a ';' stands in it. The
    // formatter and the analysis then need no scan of their own.
    bool line_plain = false;
    bool line_semicolon = false;
    std::size_t line_end = 0;

    // ---- Where the marker stands ----
    // Every line format_line writes but the last ends in one LF, so the
    // number of lines formatted is the number of the output line being
    // written.
    counter lines_formatted = 0; // lines format_line took, the current one included
    counter marker_line = 0;     // line of file.out that holds the marker; 0: none written
};

extern run_state_record run_state;

// ---- Start-up and main flow (start_up.cpp, main_flow.cpp) ------------------

// `vorn --help` and `vorn --version` (exactly that first argument): the
// answer goes to standard output and the caller ends with exit code 0,
// before the console starts and with no file touched. False for any other
// first argument, which names the source.
bool answer_option(int argc, char** argv);
// True when the first argument is exactly --check; the name follows it.
bool check_option(int argc, char** argv);
// The text answer_option prints for the argument; empty for a file name.
std::string_view option_answer(std::string_view argument);
void resolve_file_name();     // file_name from the first command-line argument
void init_run_state();        // every field but file_name and the files to its start value
[[noreturn]] void run_vorn(); // one whole run, from the console switch to the exit
int vorn_main(int argc, char** argv);

// ---- Finishing (finish_run.cpp) ----------------------------------------------

void finish_run();
// The result line says "Discrepancies found as shown." (a structure or count
// error, stripped bits, or a close or rename that failed).
bool discrepancies_found();
