// Counting Group 4 rows from coded bytes in memory: the decoder's walk over
// the codes (the same rows, the same damaged last row, the same end), with
// the bits read through a 64-bit window and no row bytes made. Only the
// changing elements of the row being walked and of the row above are kept.
// The state lives in plain locals (no address of it escapes), so that the
// walk keeps it in registers.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "CcittDecoder.h"

namespace {

constexpr int32_t kGroup4EndOfInput = -2;

// The coded bytes, and their last ones again followed by zeros, so that
// eight bytes can be read from anywhere before the end.
struct Group4Bytes {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int64_t total = 0;  // bits
    size_t tailStart = 0;
    uint8_t tail[16] = {};
};

// At least 57 bits from the bit position on, the first the highest, zero
// past the end (as the decoder pads its last bits).
inline uint64_t Group4Ahead(const Group4Bytes& bytes, int64_t at)
{
    const auto byte = static_cast<size_t>(at >> 3);
    uint64_t value = 0;
    if (byte + 8 <= bytes.length)
        std::memcpy(&value, bytes.data + byte, 8);
    else if (byte < bytes.length)
        std::memcpy(&value, bytes.tail + (byte - bytes.tailStart), 8);
    return __builtin_bswap64(value) << (at & 7);
}

// Where a look of n bits from at reaches: past the end once the decoder
// would have found its input ended.
inline int64_t Group4LookEnd(int64_t lookEnd, int64_t at, int32_t n)
{
    return std::max(lookEnd, at + n);
}

}  // namespace

int32_t CCcittDecoder::CountGroup4Rows(const uint8_t* data, size_t length, const FilterCcittParams& params,
                                       int32_t limit, CcittRowSpan* span)
{
    const CodeTable* tables = Tables();
    const CodeTable& modes = tables[2];
    const int32_t columns = params.columns;
    Group4Bytes bytes;
    bytes.data = data;
    bytes.length = data != nullptr ? length : 0;
    bytes.total = static_cast<int64_t>(bytes.length) * 8;
    bytes.tailStart = bytes.length > 8 ? bytes.length - 8 : 0;
    if (bytes.length > 0)
        std::memcpy(bytes.tail, data + bytes.tailStart, bytes.length - bytes.tailStart);
    const int64_t total = bytes.total;
    int64_t at = 0, lookEnd = 0;

    // The changing elements of the reference row and of the row walked, as
    // the decoder keeps them (clamped to the columns, never left of the one
    // before), the reference row with two ends added.
    std::vector<int32_t> referenceStore(64), codingStore(64);
    int32_t* ref = referenceStore.data();
    size_t references = 2;
    ref[0] = ref[1] = columns;
    int32_t* coding = codingStore.data();
    size_t changes = 0, room = codingStore.size();
    const auto push = [&](int32_t position) {
        if (changes == room) {
            codingStore.resize(room * 2);
            coding = codingStore.data();
            room = codingStore.size();
        }
        coding[changes++] = position;
    };
    // Whether the row walked grows strictly (no change at the columns but
    // its end): such a row, as the reference, lets runs of V0 codes copy its
    // changes without looking at them one by one.
    bool codingGrows = true, referenceGrows = false;
    const auto addChange = [&](int32_t position) {
        position = std::clamp(position, 0, columns);
        if (changes > 0 && position <= coding[changes - 1]) {
            position = coding[changes - 1];
            codingGrows = false;
        }
        push(position);
    };
    const auto look = [&](int32_t n) -> uint32_t {
        lookEnd = Group4LookEnd(lookEnd, at, n);
        return static_cast<uint32_t>(Group4Ahead(bytes, at) >> (64 - n));
    };
    const auto lookOrEnd = [&](int32_t n) -> int32_t {
        const uint32_t bits = look(n);
        return at >= total ? kGroup4EndOfInput : static_cast<int32_t>(bits);
    };
    // A code of a table, or -1 (no code, or one running past the data).
    const auto readCode = [&](const CodeTable& table) -> int32_t {
        const CodeTable::Entry found = table.entries[look(table.width)];
        if (found.length == 0 || found.length > total - at)
            return -1;
        at += found.length;
        return found.value - 1;
    };
    // A run of the colour, make-up codes summed, or -1.
    const auto readRun = [&](bool black) -> int32_t {
        const CodeTable& table = tables[black ? 1 : 0];
        int32_t run = 0;
        for (;;) {
            const int32_t code = readCode(table);
            if (code < 0)
                return -1;
            run += code;
            if (code < 64)
                return run;
            if (run > kMaxColumns)
                return -1;
        }
    };

    // Leading fill and an EOL before the first row.
    int32_t code;
    while ((code = lookOrEnd(12)) == 0)
        ++at;
    if (code == 1)
        at += 12;

    // The decoder's "only fill is left": its input ended and the bits left are zero.
    const auto onlyFillLeft = [&]() {
        if (lookEnd <= total)
            return false;
        for (int64_t from = at; from < total; from += 32) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(32, total - from));
            if ((Group4Ahead(bytes, from) >> (64 - n)) != 0)
                return false;
        }
        return true;
    };

    int32_t row = 0, rows = 0;
    bool eof = false, damaged = false;
    limit = std::max(limit, 0);
    while (rows < limit && !eof && !(params.rows > 0 && row >= params.rows) && !onlyFillLeft()) {
        ++rows;
        changes = 0;
        codingGrows = true;
        bool ok = true;
        // A row that changes where the one above does is as many V0 codes as
        // the reference has changes inside the row, and one more for its end:
        // the reference stays as it is.
        const size_t inside = references - 3;
        if (referenceGrows && inside < 57 &&
            static_cast<size_t>(std::countl_one(Group4Ahead(bytes, at))) > inside) {
            // Each code was found by a look of the mode table's width.
            lookEnd = Group4LookEnd(lookEnd, at + static_cast<int64_t>(inside), modes.width);
            at += static_cast<int64_t>(inside) + 1;
        } else {
            // The row's codes, as Decode2D walks them.
            int32_t a0 = -1;
            bool black = false;
            size_t b = 0;
            while (a0 < columns) {
                // b1: the first change of the reference row right of a0 to the other colour.
                while (b < references && (ref[b] <= a0 || (b % 2 == 1) != black))
                    ++b;
                // A run of V0 codes (one bit each) takes the reference row's
                // changes one after the other while they grow and stay inside
                // the row: the walk would find each as its b1.
                if (referenceGrows && b + 3 < references) {
                    const auto ones = static_cast<size_t>(std::countl_one(Group4Ahead(bytes, at)));
                    if (ones > 0) {
                        // The reference's changes inside the row are all but its last three.
                        const size_t taken = std::min(ones, references - 3 - b);
                        // Copied eight at a time: the room holds what a block may write past them.
                        if (room - changes < taken + 8) {
                            codingStore.resize(std::max(room * 2, changes + taken + 8));
                            coding = codingStore.data();
                            room = codingStore.size();
                        }
                        for (size_t k = 0; k < taken; k += 8)
                            std::memcpy(coding + changes + k, ref + b + k, 8 * sizeof(int32_t));
                        changes += taken;
                        lookEnd = Group4LookEnd(lookEnd, at + static_cast<int64_t>(taken) - 1, modes.width);
                        at += static_cast<int64_t>(taken);
                        a0 = ref[b + taken - 1];
                        black = black != (taken % 2 == 1);
                        b += taken - 1;
                        continue;
                    }
                } else if (b < references) {
                    const auto ones = static_cast<size_t>(std::countl_one(Group4Ahead(bytes, at)));
                    if (ones >= 2) {
                        size_t taken = 0;
                        int32_t last = a0;
                        while (taken < ones && b + taken < references && ref[b + taken] < columns &&
                               ref[b + taken] > last) {
                            last = ref[b + taken];
                            push(last);
                            ++taken;
                        }
                        if (taken > 0) {
                            // Each code was found by a look of the mode table's width.
                            lookEnd = Group4LookEnd(lookEnd, at + static_cast<int64_t>(taken) - 1, modes.width);
                            at += static_cast<int64_t>(taken);
                            a0 = last;
                            black = black != (taken % 2 == 1);
                            b += taken - 1;
                            continue;
                        }
                    }
                }
                const int32_t b1 = b < references ? ref[b] : columns;
                const int32_t b2 = b + 1 < references ? ref[b + 1] : columns;
                const int32_t mode = readCode(modes);
                if (mode < 0) {
                    ok = false;
                    break;
                }
                if (mode == CCITT_PASS) {
                    a0 = b2;
                    b = b + 1 < references ? b + 1 : b;
                    if (a0 >= columns)
                        break;
                    continue;
                }
                if (mode == CCITT_HORIZONTAL) {
                    const int32_t start = std::max(a0, 0);
                    const int32_t run1 = readRun(black);
                    const int32_t run2 = run1 < 0 ? -1 : readRun(!black);
                    if (run2 < 0) {
                        ok = false;
                        break;
                    }
                    addChange(start + run1);
                    addChange(start + run1 + run2);
                    a0 = coding[changes - 1];
                    continue;
                }
                addChange(b1 + (mode - CCITT_V0));
                a0 = coding[changes - 1];
                black = !black;
                while (b > 0 && ref[b - 1] > a0)
                    --b;
            }
            if (changes == 0 || coding[changes - 1] < columns)
                addChange(columns);
            referenceGrows = codingGrows;
            // The row becomes the reference, with its two ends (and room for a
            // block of eight read past them).
            push(columns);
            push(columns);
            if (room - changes < 8) {
                codingStore.resize(changes + 8);
                coding = codingStore.data();
            }
            std::swap(referenceStore, codingStore);
            std::swap(ref, coding);
            references = changes;
            room = codingStore.size();
            changes = 0;
        }
        ++row;
        damaged = !ok;
        if (!ok)
            break;
        // Between rows: alignment, fill and an EOL; two EOLs end the block.
        if (params.encodedByteAlign)
            at = (at + 7) & ~int64_t{7};
        if (params.rows > 0 && row >= params.rows)
            break;
        code = lookOrEnd(12);
        if (params.endOfLine) {
            while (code != kGroup4EndOfInput && code != 1) {
                ++at;
                code = lookOrEnd(12);
            }
        } else {
            while (code == 0) {
                ++at;
                code = lookOrEnd(12);
            }
        }
        if (code == 1) {
            at += 12;
            if (lookOrEnd(12) == 1 && params.endOfBlock)
                eof = true;
        } else if (code == kGroup4EndOfInput) {
            eof = true;
        }
    }
    if (span != nullptr) {
        span->damaged = damaged;
        // The end-of-block code (what is left of its two EOLs) right after
        // the rows, then the fill to the byte.
        for (int32_t eols = 0; eols < 2 && total - at >= 12 && (Group4Ahead(bytes, at) >> 52) == 1; ++eols)
            at += 12;
        span->bytes = std::min(static_cast<size_t>((at + 7) / 8), bytes.length);
    }
    return rows;
}
