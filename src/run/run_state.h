// The one record every part of Vorn works on.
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

// What the command line asks for (command_line.cpp).
enum class run_mode : unsigned char {
    run,    // vorn NAME: the screens, and the swap
    check,  // vorn --check PATH...: no file written, the exit status tells
    diff,   // vorn --diff PATH...: what a run would change, as a unified diff
    filter, // vorn -: standard input to standard output
};

// Counters and the indentation are wider than the 16 bits of old, so that a
// source with 40,000 IFs shows 40000 and compares correctly at the end.
using counter = std::int64_t;

// A tag_stack entry: the structure opened at that level (DO WHILE, IF, DO CASE
// or TEXT), or none, which every level holds at the start of the run and
// again once its entry was popped.
enum class stack_tag : unsigned char { none, do_while, if_, do_case, text };

// What the first structure error of a run met, for the note that follows the
// pointer to it.
enum class error_met : unsigned char {
    none,
    other_block, // a closing keyword met another open block than its own
    no_if,       // an ELSE stood elsewhere than directly in an IF
    no_do_case,  // a CASE or OTHERWISE stood elsewhere than directly in a DO CASE
};

inline constexpr int line_buf_min_size = 242; // positions 0 to 241
inline constexpr int indent_step = 3;         // blanks a line deepens by, an open structure each
inline constexpr int line_reset_end = 240;    // read_line blanks positions 1 to 240
inline constexpr int tag_stack_levels = 201;  // levels 0 to 200 are set up at start
inline constexpr std::size_t file_name_max = 14;
// The longest line read_line holds: 64 MiB from position 1, its end character
// included. A longer one ends the run with the runtime error 8 (not enough
// memory) before it can take the host's memory (a file of gigabytes without a
// line end).
inline constexpr std::size_t line_length_max = std::size_t{64} << 20;

// The fields are grouped by the stage that sets them and the stages that
// read them, in the order the data flows through a run. Start-up gives every
// field its start value in init_run_state (start_up.cpp), in the same order;
// the record itself holds none, so there is one place to look.
struct run_state_record {
    // ---- Start-up -> all --------------------------------------------------------
    // Set before a file's pass starts (by start-up, or by the work on many
    // files for each of them) and changed by no stage; the main flow opens
    // the two files, the reader and the formatter use them, finishing closes
    // and renames them.
    text_file filvar_1;    // the source, open for reading from start-up to finishing
    text_file filvar_2;    // file.out, open for writing from its creation to finishing
    std::string file_name; // the source's name as resolved from the argument, at most 14 characters
    run_mode mode;         // what the command line asked for
    // Every mode but a run (a check, a diff, the filter): the same pass over
    // the source, writing no file in the folder, asking for no key and taking
    // no lock. Read by every stage that touches the folder or waits for a key.
    bool check_only;
    std::vector<std::string> paths; // the operands: a check's or a diff's paths, "-" the filter's
    std::string stdin_name;         // the name diagnostics give standard input
    // A check or a diff of many files: how many files were worked on, how
    // many have discrepancies, how many a run would change, and how many
    // paths could not be read or named nothing. Set at its start, and not by
    // init_run_state, which starts each file.
    counter files_done;
    counter files_discrepant;
    counter files_changed;
    counter paths_failed;
    std::string reformatted; // a diff: the file's reformatted text, as a run would write it

    // ---- Reader -> formatter ----------------------------------------------------
    // The current line from position 1 up to its LF or 26. Positions 0 and 241
    // are never reset; the buffer grows for a line longer than 240 positions
    // so that the whole line is held. The analysis reads it too.
    std::vector<unsigned char> line_buf;
    bool input_ended;            // the end-of-input character was read (read by the main flow)
    counter lead_blanks;         // leading blanks dropped from a line inside TEXT
    counter n_stripped;          // characters read with the eighth bit set (read by finishing)
    counter first_stripped_line; // the line of the first of them; 0: none (read by finishing)
    // The plain-line group. Set when read_line took the whole line in one
    // piece: line_buf holds it from position 1 to its LF at line_end, with no
    // '~' and no 26 in it, and line_semicolon tells whether a ';' stands in
    // it. The formatter and the analysis then need no scan of their own.
    bool line_plain;
    bool line_semicolon;
    std::size_t line_end;

    // ---- The reader's own ------------------------------------------------------
    unsigned char ch;     // last character read, eighth bit stripped
    bool skipping_blanks; // still dropping the line's leading blanks

    // ---- Formatter -> reader -----------------------------------------------------
    bool continued; // the previous line held a semicolon: keep this one's blanks
    bool in_text;   // lines are inside a TEXT block (the analysis ends it at ENDTEXT)
    bool skip_line; // the current line is neither analysed nor indented

    // ---- Formatter -> finishing -----------------------------------------------
    // Every line format_line writes but the last ends in one LF, so the
    // number of lines formatted is the number of the output line being
    // written.
    counter lines_formatted; // lines format_line took, the current one included
    counter marker_line;     // line of file.out that holds the marker; 0: none written

    // ---- Analysis -> formatter ----------------------------------------------------
    bool opens_block;  // the line opens DO WHILE, IF or DO CASE (the formatter clears it)
    bool case_label;   // the line is a CASE or OTHERWISE line
    bool else_line;    // the line is an ELSE directly under an IF
    bool text_opened;  // a TEXT was seen and its ENDTEXT not yet
    counter indent;    // a line indented gets indent - 1 blanks (the formatter raises it)
    bool mark_allowed; // the marker may still be written: none yet, no '~' seen
    // A structure error was seen, never cleared: the formatter writes the
    // marker after its line, finishing reports it (and sets it for a
    // structure still open at the end).
    bool struct_error;

    // ---- The analysis's own stack ---------------------------------------------------
    // Open structures, innermost at stack_level. Levels 0 to 200 exist from
    // the start; levels above are added when pushed, and levels below 0 (only
    // reached by extra closing keywords) live in tag_stack_below, level -1 at
    // index 0.
    std::vector<stack_tag> tag_stack;
    std::vector<stack_tag> tag_stack_below;
    counter stack_level; // level of the innermost open structure; 0: none
    // The line (of file.out) each level's structure opened on, beside
    // tag_stack, levels 0 up; grown as tag_stack grows (read by finishing).
    std::vector<counter> tag_lines;

    // ---- Analysis -> finishing ------------------------------------------------------
    counter n_do_while;  // DO WHILE lines seen
    counter n_enddo;     // ENDDO lines seen
    counter n_do_case;   // DO CASE lines seen
    counter n_endcase;   // ENDCASE lines seen
    counter n_if;        // IF lines seen
    counter n_endif;     // ENDIF lines seen
    counter n_text;      // TEXT lines seen
    counter n_endtext;   // ENDTEXT lines seen
    bool case_misplaced; // a CASE or OTHERWISE stood outside DO CASE
    // Where the structure went wrong, for the diagnostics: the first
    // structure error's line, its keyword and what it met (the innermost open
    // structure then, and the line that one opened on); the first closing
    // keyword that found no structure open; the line whose '~' withdrew the
    // marker. Lines of file.out, counted from 1; 0 for none.
    error_met first_error;
    counter first_error_line;
    const char* first_error_keyword;
    stack_tag first_error_block;
    counter first_error_block_line;
    counter first_orphan_line;
    const char* first_orphan_keyword;
    counter tilde_line;

    // ---- Finishing's own -------------------------------------------------------------
    text_file filvar_3; // "file.in", used only to delete an old file.in
    bool count_error;   // counts differ, or a CASE stood out of structure
    bool bits_stripped; // at least one eighth bit was stripped
    bool name_corrupt;  // file_name failed the extension check
    // The source's name as it stands on disk (TEST.PRG for the argument TEST
    // on a case-sensitive host), taken before the swap: the name the
    // reformatted text bears afterwards, and the one the screen shows.
    std::string source_spelling;
};

extern run_state_record run_state;
