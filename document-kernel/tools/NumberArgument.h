#pragma once
// A command-line number of zemtool's commands.
#include <cstdlib>

// The whole of `text` read as a number within [low, high].
inline bool ParseNumber(const char* text, double low, double high, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && end != text && *end == '\0' && out >= low && out <= high;
}
