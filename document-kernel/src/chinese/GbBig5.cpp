/*
 * Converts Chinese text between GB2312 and Big5 byte codes, and between simplified and traditional
 * UTF-16 characters. The two byte converters share one walk over the text, and each gives it a
 * function that turns a byte pair into a table cell. The UTF-16 converters search sorted pair
 * tables instead. A replacement is as long as what it replaces, so the text never grows or moves.
 */
#include "chinese/GbBig5.h"

#include <algorithm>

#include "chinese/GbBig5Tables.h"

namespace {

char16_t Lookup(const CharPair* pairs, size_t count, char16_t from)
{
    const CharPair* end = pairs + count;
    const CharPair* it = std::lower_bound(pairs, end, from, [](const CharPair& p, char16_t c) { return p.from < c; });
    // lower_bound stops at the first entry not below the character, so equality must still be
    // tested; a character without an entry comes back unchanged.
    return it != end && it->from == from ? it->to : from;
}

// Walks the text and replaces each pair that `cell` gives a place for.
template <typename Cell>
bool ConvertPairs(char* text, Cell cell)
{
    if (!text)
        return false;
    bool converted = false;
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (size_t i = 0; p[i];) {
        // A last byte without a partner is not looked up, so the terminator is never overwritten.
        const uint8_t* to = p[i + 1] ? cell(p[i], p[i + 1]) : nullptr;
        if (!to) {
            ++i;
            continue;
        }
        p[i] = to[0];
        p[i + 1] = to[1];
        converted = true;
        i += 2;
    }
    return converted;
}

}  // namespace

bool ConvertGBToBig5InPlace(char* text)
{
    return ConvertPairs(text, [](unsigned lead, unsigned trail) -> const uint8_t* {
        if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
            return nullptr;
        // The pair 0xB0 0xA1 reads its two bytes at 2 * (15 * 95 + 0) = 2850.
        return kGbToBig5Table + 2 * ((lead - 0xA1) * 95 + (trail - 0xA1));
    });
}

bool ConvertBig5ToGBInPlace(char* text)
{
    return ConvertPairs(text, [](unsigned lead, unsigned trail) -> const uint8_t* {
        if (lead < 0xA1 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
            return nullptr;
        return kBig5ToGbTable + 2 * ((lead - 0xA1) * 191 + (trail - 0x40));
    });
}

void ConvertGbCharToBig5(char16_t* character)
{
    if (character)
        *character = Lookup(kSimplifiedToTraditional, kSimplifiedToTraditionalCount, *character);
}

void ConvertTextBig5ToGB(char16_t* text)
{
    for (; text && *text; ++text)
        if ((*text >= 0x3400 && *text <= 0x4DB5) || (*text >= 0x4E00 && *text <= 0x9FA5))
            *text = Lookup(kTraditionalToSimplified, kTraditionalToSimplifiedCount, *text);
}
