/*
 * Reads four blank-separated numbers, an origin and a size, and stores them as two opposite
 * corners. A word that does not start with a number counts as 0, whereas a missing word fails the
 * whole call.
 */
#include "base/RectList.h"

#include <charconv>
#include <cstddef>

namespace {

// The number at the start of a word of ASCII units, or 0.
double WordNumber(const char16_t* word, const char16_t* end)
{
    char ascii[64];
    std::size_t n = 0;
    for (const char16_t* p = word; p < end && n < sizeof ascii; ++p) {
        if (*p > 0x7F)
            break;
        ascii[n++] = static_cast<char>(*p);
    }
    const char* first = ascii;
    // from_chars accepts a leading minus but not a plus.
    if (n > 0 && ascii[0] == '+')
        ++first;
    double value = 0.0;
    // Text after the number is ignored, so "12pt" gives 12.
    if (std::from_chars(first, ascii + n, value, std::chars_format::general).ec != std::errc())
        return 0.0;
    return value;
}

}  // namespace

double* ParseRectList(const char16_t* text, double rect[4])
{
    if (!text || !rect)
        return nullptr;
    // Collected here first, so `rect` is unchanged when fewer than four words are found.
    double values[4];
    const char16_t* p = text;
    for (double& value : values) {
        while (*p == u' ')
            ++p;
        if (!*p)
            return nullptr;
        const char16_t* word = p;
        while (*p && *p != u' ')
            ++p;
        value = WordNumber(word, p);
    }
    // "10 20 30 40" gives 10, 20, 40, 60.
    rect[0] = values[0];
    rect[1] = values[1];
    rect[2] = values[0] + values[2];
    rect[3] = values[1] + values[3];
    return rect;
}
