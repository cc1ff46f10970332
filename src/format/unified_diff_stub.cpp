/*
 * Answers whether two texts differ: two header lines naming the path, or nothing.
 */
#include "format/unified_diff.h"
std::string unified_diff(std::string_view before, std::string_view after, std::string_view path) {
    if (before == after) return {};
    return "--- a/" + std::string(path) + "\n+++ b/" + std::string(path) + "\n";
}
