// The diagnostics of a run: where the structure went wrong and what the
// error met, and where the eighth bits were, as lines of the form compilers
// write, so that an editor's error list (Vim's quickfix, Emacs' compilation
// mode, a VS Code problem matcher) jumps to them:
//
//   NAME:LINE: error: structure error at or above this line
//   NAME:LINE: note: the IF opened here is still open
//   NAME:LINE: error: 3 bytes with the eighth bit set, the first on this line
//
// LINE counts the lines of the reformatted text, from 1: the line the marker
// stands on, or would stand on. The name is that of the file that holds the
// marker once the run has ended (the source's after the swap, file.out when
// the swap did not happen); a check, a diff and the filter name the source.
#include "run/findings.h"
#include "run/keywords.h"
#include "run/run_state.h"

#include <string>

namespace {

std::string at_line(const std::string& name, counter line) {
    return name + ":" + std::to_string(line) + ": ";
}

// The innermost level, at the top or below it, that holds an open structure;
// -1 when none does.
counter innermost_open_level() {
    const auto& s = run_state;
    for (counter level = s.stack_level; level >= 0; --level) {
        const auto index = static_cast<std::size_t>(level);
        if (index < s.tag_stack.size() && s.tag_stack[index] != stack_tag::none) return level;
    }
    return -1;
}

// What the first structure error met, said at the line of what it met.
std::string note_on_first_error(const std::string& name) {
    const auto& s = run_state;
    const std::string keyword = s.first_error_keyword;
    const std::string block = structure_name(s.first_error_block);
    const std::string line = std::to_string(s.first_error_line);
    const bool in_block = s.first_error_block != stack_tag::none && s.first_error_block_line > 0;
    switch (s.first_error) {
    case error_met::other_block:
        return at_line(name, s.first_error_block_line) + "note: the " + block +
               " opened here is still open";
    case error_met::no_if:
        if (!in_block)
            return at_line(name, s.first_error_line) + "note: this ELSE has no IF around it";
        return at_line(name, s.first_error_block_line) + "note: the ELSE on line " + line +
               " is inside the " + block + " opened here, not directly in an IF";
    case error_met::no_do_case:
        if (!in_block)
            return at_line(name, s.first_error_line) + "note: this " + keyword +
                   " has no DO CASE around it";
        return at_line(name, s.first_error_block_line) + "note: the " + keyword + " on line " +
               line + " is inside the " + block + " opened here, not directly in a DO CASE";
    case error_met::none:
        break;
    }
    return {};
}

// Without an error on the way, the counts told at the end: the innermost
// structure never closed, or else the first closing keyword that closed none.
std::string note_at_the_end(const std::string& name) {
    const auto& s = run_state;
    if (const counter level = innermost_open_level(); level >= 0) {
        const auto index = static_cast<std::size_t>(level);
        const counter opened = index < s.tag_lines.size() ? s.tag_lines[index] : 0;
        if (opened > 0)
            return at_line(name, opened) + "note: the " + structure_name(s.tag_stack[index]) +
                   " opened here is never closed";
    }
    if (s.first_orphan_line > 0)
        return at_line(name, s.first_orphan_line) + "note: the " + s.first_orphan_keyword +
               " here closes no open structure";
    return {};
}

// The structure error, when the run found one: at the marker's line, or at
// the line it would have stood on when a '~' before it withdrew the marker.
void report_structure_error(const std::string& name) {
    const auto& s = run_state;
    const bool found = s.first_error_line > 0 || s.count_error || s.indent > 1;
    if (!found) return;
    counter line = s.marker_line;
    if (line == 0) line = s.first_error_line > 0 ? s.first_error_line : s.lines_formatted;
    std::string error = at_line(name, line) + "error: structure error at or above this line";
    if (s.marker_line == 0 && s.tilde_line > 0)
        error += " (no marker was written: the ~ on line " + std::to_string(s.tilde_line) +
                 " withdrew it)";
    report_line(error);
    const std::string note =
        s.first_error != error_met::none ? note_on_first_error(name) : note_at_the_end(name);
    if (!note.empty()) report_line(note);
}

void report_stripped_bits(const std::string& name) {
    const auto& s = run_state;
    if (s.n_stripped == 0) return;
    const std::string count = std::to_string(s.n_stripped);
    report_line(at_line(name, s.first_stripped_line) + "error: " +
                (s.n_stripped == 1
                     ? "1 byte with the eighth bit set, on this line"
                     : count + " bytes with the eighth bit set, the first on this line"));
}

} // namespace

void report_findings() {
    const auto& s = run_state;
    const std::string& name = s.check_only ? s.source_spelling : s.filvar_2.name;
    report_structure_error(name);
    report_stripped_bits(name);
}
