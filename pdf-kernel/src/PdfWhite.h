#pragma once

// PDF white space (NUL, tab, line feed, form feed, carriage return, space).
inline bool IsWhite(int c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
