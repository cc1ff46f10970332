// TEMPORARY stand-in until the unified-diff branch lands.
#pragma once
#include <string>
#include <string_view>
std::string unified_diff(std::string_view before, std::string_view after, std::string_view path);
