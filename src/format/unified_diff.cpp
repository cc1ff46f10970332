// The unified diff between two texts.
//
// Both texts are cut into lines, and the lines they share at their start and
// at their end are set aside at once: a run changes a few lines of a long
// program, or nearly all of them. Between those, a line that has no equal on
// the other side can be no part of what the two have in common, so it is a
// deleted or an added line without further search; only the lines that do
// have an equal over there go to dtl, whose O(NP) comparison finds the
// longest common subsequence of them. A re-indented program, where nearly
// every line differs, leaves dtl little more than its blank lines, its
// repeated statements and the lines at the outer level.
//
// dtl bounds its own memory: after two million points of the edit path it
// takes the path found so far to its furthest point and starts anew from
// there, which also keeps its time to some thousand steps a line. What it
// then gives is still a correct edit script, only not always the shortest:
// a few per cent more changed lines in a program of more than about 20,000
// re-indented lines, and more for pathological pairs (a program turned
// upside down).
//
// The hunks are written as GNU diff -u writes them: three lines of context,
// two changes at most six equal lines apart in one hunk, deleted lines
// before added ones, and "\ No newline at end of file" after a last line
// without its LF.
#include "format/unified_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using line_list = std::vector<std::string_view>;

// The two texts as lines: `before` the file as it is, `after` what replaces it.
struct text_pair {
    line_list before;
    line_list after;
};

// One stretch where the texts differ: `before_count` lines of the old text from
// line `before_start` on give way to `after_count` lines of the new one from
// `after_start` on (line numbers from 0).
struct change {
    std::size_t before_start;
    std::size_t before_count;
    std::size_t after_start;
    std::size_t after_count;
};

// A line that stays: line `before` of the old text is line `after` of the new.
struct line_match {
    std::size_t before;
    std::size_t after;
};

// The lines both texts share at their start, and the first line after the
// shared lines at their end, in each text. Between the two lie the lines that
// the comparison has to look at.
struct middle_lines {
    std::size_t first;
    std::size_t before_end;
    std::size_t after_end;
};

constexpr std::size_t context_lines = 3;

// ---- Lines

// Every line with its LF; a text that does not end in LF ends in a line
// without one.
line_list split_lines(std::string_view text) {
    line_list lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The lines equal at the start of both texts, then those equal at the end of
// what is left of both.
middle_lines find_middle(const text_pair& texts) {
    const line_list& a = texts.before;
    const line_list& b = texts.after;
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    std::size_t a_end = a.size();
    std::size_t b_end = b.size();
    while (a_end > first && b_end > first && a[a_end - 1] == b[b_end - 1]) {
        --a_end;
        --b_end;
    }
    return {first, a_end, b_end};
}

// ---- The lines that have an equal on the other side

// The lines of one text that have an equal in the other, as numbers that equal
// lines share, and where each of them stands in its text.
struct shared_lines {
    std::vector<std::size_t> numbers;
    std::vector<std::size_t> positions;
};

// Where a numbered line was seen.
constexpr std::uint8_t seen_before = 1;
constexpr std::uint8_t seen_after = 2;

// Equal lines get equal numbers through an open-addressing table with at least
// twice as many slots as lines: a slot is empty (number 0) or holds a line's
// hash and its number plus 1. Each number keeps its first line and the texts
// it was seen in.
struct table_slot {
    std::size_t hash;
    std::size_t number;
};

struct line_numbers {
    std::vector<table_slot> slots;
    std::vector<std::string_view> lines;
    std::vector<std::uint8_t> seen;
};

// The line's number, a new one for a line not seen before; marks it seen in `side`.
std::size_t number_line(line_numbers& numbers, std::string_view line, std::uint8_t side) {
    const std::size_t hash = std::hash<std::string_view>{}(line);
    const std::size_t mask = numbers.slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        table_slot& slot = numbers.slots[at];
        if (slot.number == 0) {
            numbers.lines.push_back(line);
            numbers.seen.push_back(side);
            slot = {hash, numbers.lines.size()};
            return slot.number - 1;
        }
        if (slot.hash == hash && numbers.lines[slot.number - 1] == line) {
            numbers.seen[slot.number - 1] |= side;
            return slot.number - 1;
        }
    }
}

// The number of each line of lines[first, end).
std::vector<std::size_t> number_lines(const line_list& lines, std::size_t first, std::size_t end,
                                      std::uint8_t side, line_numbers& numbers) {
    std::vector<std::size_t> result;
    result.reserve(end - first);
    for (std::size_t i = first; i < end; ++i)
        result.push_back(number_line(numbers, lines[i], side));
    return result;
}

// Those of the numbered lines (the first of them at `first` in its text) that
// were seen in both texts.
shared_lines keep_shared(const std::vector<std::size_t>& numbered, std::size_t first,
                         const std::vector<std::uint8_t>& seen) {
    shared_lines kept;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        if (seen[numbered[i]] != (seen_before | seen_after)) continue;
        kept.numbers.push_back(numbered[i]);
        kept.positions.push_back(first + i);
    }
    return kept;
}

// ---- The comparison

// The lines that stay, in order, as a longest common subsequence of the two
// runs of shared lines gives them (within dtl's bound, above). The script's
// steps are counted off along both runs: the line numbers dtl keeps with them
// go wrong once it has started anew more than once.
std::vector<line_match> common_lines(const shared_lines& a, const shared_lines& b) {
    std::vector<line_match> matches;
    if (a.numbers.empty() || b.numbers.empty()) return matches;
    dtl::Diff<std::size_t> diff(a.numbers, b.numbers);
    diff.compose();
    const auto script = diff.getSes().getSequence();
    std::size_t i = 0;
    std::size_t j = 0;
    for (const auto& step : script) {
        const dtl::edit_t type = step.second.type;
        if (type == dtl::SES_COMMON) matches.push_back({a.positions[i], b.positions[j]});
        if (type != dtl::SES_ADD) ++i;
        if (type != dtl::SES_DELETE) ++j;
    }
    return matches;
}

// The stretches between the lines that stay, in the middle of the texts.
std::vector<change> changes_around(const std::vector<line_match>& matches,
                                   const middle_lines& middle) {
    std::vector<change> changes;
    std::size_t a = middle.first;
    std::size_t b = middle.first;
    for (const line_match& match : matches) {
        if (match.before > a || match.after > b)
            changes.push_back({a, match.before - a, b, match.after - b});
        a = match.before + 1;
        b = match.after + 1;
    }
    if (a < middle.before_end || b < middle.after_end)
        changes.push_back({a, middle.before_end - a, b, middle.after_end - b});
    return changes;
}

// The shared lines of the middles of both texts. The table of numbers is
// gone again before dtl starts.
std::pair<shared_lines, shared_lines> shared_middles(const text_pair& texts,
                                                     const middle_lines& middle) {
    const std::size_t lines = middle.before_end - middle.first + middle.after_end - middle.first;
    line_numbers numbers;
    numbers.slots.assign(std::bit_ceil(2 * lines + 1), table_slot{0, 0});
    const auto numbered_before =
        number_lines(texts.before, middle.first, middle.before_end, seen_before, numbers);
    const auto numbered_after =
        number_lines(texts.after, middle.first, middle.after_end, seen_after, numbers);
    return {keep_shared(numbered_before, middle.first, numbers.seen),
            keep_shared(numbered_after, middle.first, numbers.seen)};
}

std::vector<change> find_changes(const text_pair& texts) {
    const middle_lines middle = find_middle(texts);
    const auto [before, after] = shared_middles(texts, middle);
    return changes_around(common_lines(before, after), middle);
}

// ---- The hunks

// A line of a hunk: its mark (' ', '-' or '+') and the line. A line without
// LF can only be the last of its text; diff ends it and says so.
void append_line(std::string& out, char mark, std::string_view line) {
    out += mark;
    out += line;
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// One side's lines in a hunk header, as diff writes them: "first,count" with
// the lines counted from 1, the first alone for one line, and for no line the
// line before the place, which is what patch expects ("0,0" for an empty text).
void append_range(std::string& out, std::size_t start, std::size_t count) {
    if (count == 0) {
        out += std::to_string(start);
        out += ",0";
        return;
    }
    out += std::to_string(start + 1);
    if (count == 1) return;
    out += ',';
    out += std::to_string(count);
}

// The changes of one hunk with the context around them. The lines between
// two changes, and those before the first and after the last, are the same
// in both texts; they are taken from the old one.
void append_hunk(std::string& out, const text_pair& texts, std::span<const change> group) {
    const change& head = group.front();
    const change& tail = group.back();
    const std::size_t lead = std::min(context_lines, head.before_start);
    const std::size_t tail_end = tail.before_start + tail.before_count;
    const std::size_t end = tail_end + std::min(context_lines, texts.before.size() - tail_end);
    const std::size_t trail = end - tail_end;
    const std::size_t start = head.before_start - lead;
    const std::size_t after_start = head.after_start - lead;
    out += "@@ -";
    append_range(out, start, end - start);
    out += " +";
    append_range(out, after_start, tail.after_start + tail.after_count + trail - after_start);
    out += " @@\n";
    std::size_t i = start;
    for (const change& c : group) {
        for (; i < c.before_start; ++i) append_line(out, ' ', texts.before[i]);
        for (std::size_t k = 0; k < c.before_count; ++k)
            append_line(out, '-', texts.before[c.before_start + k]);
        for (std::size_t k = 0; k < c.after_count; ++k)
            append_line(out, '+', texts.after[c.after_start + k]);
        i = c.before_start + c.before_count;
    }
    for (; i < end; ++i) append_line(out, ' ', texts.before[i]);
}

// The equal lines between a change and the next one.
std::size_t lines_between(const change& earlier, const change& later) {
    return later.before_start - (earlier.before_start + earlier.before_count);
}

// Changes at most twice the context apart share a hunk: their contexts
// would meet or overlap.
void append_hunks(std::string& out, const text_pair& texts, const std::vector<change>& changes) {
    const std::span<const change> all(changes);
    std::size_t first = 0;
    while (first < all.size()) {
        std::size_t end = first + 1;
        while (end < all.size() && lines_between(all[end - 1], all[end]) <= 2 * context_lines)
            ++end;
        append_hunk(out, texts, all.subspan(first, end - first));
        first = end;
    }
}

// The path as the headers give it: without "." parts and empty ones, so that
// "./TEST.PRG" (what `vorn --diff .` finds) is "TEST.PRG". git apply refuses
// a path with such parts, and patch -p1 finds the same file either way.
std::string header_path(std::string_view path) {
    std::string out;
    if (path.starts_with('/')) out += '/';
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

// The two header lines. patch takes a name up to its first blank unless a
// tab ends it (diff writes a tab and the time there), so a name with a blank
// ("MY FILE.PRG") gets a tab after it; git apply reads both forms.
void append_headers(std::string& out, std::string_view given) {
    const std::string path = header_path(given);
    const std::string_view end = path.find(' ') == std::string::npos ? "\n" : "\t\n";
    out += "--- a/";
    out += path;
    out += end;
    out += "+++ b/";
    out += path;
    out += end;
}

} // namespace

std::string unified_diff(std::string_view before, std::string_view after, std::string_view path) {
    if (before == after) return {};
    const text_pair texts{split_lines(before), split_lines(after)};
    std::string out;
    append_headers(out, path);
    append_hunks(out, texts, find_changes(texts));
    return out;
}
