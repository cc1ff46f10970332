// The unified diff between two whole texts, as `diff -u` writes it: what
// `vorn --diff` prints for a file a run would change.
#pragma once

#include <string>
#include <string_view>

// The unified diff from `before` to `after` (whole file contents, any bytes)
// for the file PATH: headers "--- a/PATH" and "+++ b/PATH", then hunks with
// three lines of context, as `diff -u` writes them; empty when the two are
// equal. A line ends after each LF; every other byte (CR, 26, NUL, bytes
// above 127) is part of the line. A last line without LF is followed by
// "\ No newline at end of file", so that `patch -p1` and `git apply` turn
// `before` into `after` byte for byte. A PATH with a blank has a tab after
// it in both headers, for patch; its "." parts and empty ones are left out
// ("./TEST.PRG" is "a/TEST.PRG").
std::string unified_diff(std::string_view before, std::string_view after, std::string_view path);
