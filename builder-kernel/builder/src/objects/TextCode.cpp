/*
 * Packs a text code and its arrays into one contiguous block, stores such blocks in growing
 * chunks, and turns a stored block back into a usable record. The order is ComputeTextCodeSize,
 * then Add with that size, then PackTextCode, which writes without checking the room again.
 * Sizing, packing and relinking all take their offsets from BaseLayout and ArraysEnd, so a change
 * of layout belongs in those two, and it makes blocks stored earlier unreadable. RelinkTextCode
 * replaces the pointers of a block that was read back, since the stored ones refer to memory of
 * the time of packing.
 */
#include "objects/TextCode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int64_t kMaxBlock = std::numeric_limits<int32_t>::max();

// Rounds up to a multiple of 8: 13 becomes 20 and drops to 16, while 16 becomes 23 and drops back
// to 16.
int64_t Align8(int64_t offset)
{
    return (offset + 7) & ~int64_t{7};
}

int64_t UnitCount(const char16_t* text)
{
    // Counts in 64 bits, so that the caller can compare a very long text with the limit before
    // narrowing anything. The text must not be null and must end with a zero unit.
    int64_t count = 0;
    while (text[count] != 0)
        ++count;
    return count;
}

template <class T>
int32_t PresentCount(int32_t count, const T* items)
{
    // A positive count with a null pointer, or a count of 0 or less, becomes 0, so sizing and
    // packing agree on which arrays exist.
    return items != nullptr && count > 0 ? count : 0;
}

// Walks the layout of a code with the given counts; `visit` receives each
// transform's index and the offsets of its glyphs and advanced positions.
// Returns the total size, or -1 beyond kMaxBlock.
struct Layout {
    int64_t textBytesOffset = 0;
    int64_t textOffset = 0;
    int64_t kerningOffset = 0;
    int64_t transformOffset = 0;
    int64_t end = 0;
};

Layout BaseLayout(int64_t textUnits, int64_t kerningCount, int64_t transformCount)
{
    Layout layout;
    layout.textBytesOffset = sizeof(TextCodeRecord);
    layout.textOffset = layout.textBytesOffset + sizeof(int32_t);
    // The text starts 4 bytes past the record and need not be on an 8-byte boundary. With 3 units
    // it takes 8 bytes including the terminator, so it ends 12 bytes past the record; if the
    // record's size is a multiple of 8, the kernings start 16 bytes past it.
    layout.kerningOffset = Align8(layout.textOffset + 2 * (textUnits + 1));
    layout.transformOffset = Align8(layout.kerningOffset + kerningCount * int64_t{sizeof(KerningRecord)});
    layout.end = layout.transformOffset + transformCount * int64_t{sizeof(CGTransformRecord)};
    return layout;
}

int64_t ArraysEnd(int64_t offset, int64_t glyphCount, int64_t advancedCount)
{
    // Three glyph IDs take 12 bytes and are padded to 16 before the advanced positions. The result
    // is also where the next transform's glyph IDs begin.
    offset = Align8(offset + glyphCount * int64_t{sizeof(uint32_t)});
    return offset + advancedCount * int64_t{sizeof(AdvancedPositionRecord)};
}

// The first chunk of a text's blocks, and the largest a later one grows to
// (a larger block gets a chunk of its own size).
constexpr size_t kFirstCodeChunk = 1024;
constexpr size_t kLargestCodeChunk = 64 * 1024;

}  // namespace

uint8_t* CTextCodeBlocks::Add(int32_t size)
{
    if (size <= 0)
        return nullptr;
    // Rounding each request keeps m_free on an 8-byte boundary for the next block; the block
    // itself still records the unrounded size.
    const size_t need = static_cast<size_t>(Align8(size));
    try {
        if (m_blocks.empty())
            m_blocks.reserve(4);
        if (need > m_room) {
            // A request that does not fit leaves the rest of the current chunk unused. Both
            // candidates are multiples of 8, so the division by the element size below loses
            // nothing.
            const size_t chunk = std::max(need, m_nextChunk != 0 ? m_nextChunk : kFirstCodeChunk);
            std::unique_ptr<uint64_t[]> memory(new (std::nothrow) uint64_t[chunk / sizeof(uint64_t)]);
            if (memory == nullptr)
                return nullptr;
            uint8_t* start = reinterpret_cast<uint8_t*>(memory.get());
            // The first chunk has its own member, so a text that needs just one chunk makes no
            // allocation for m_further.
            if (m_first == nullptr)
                m_first = std::move(memory);
            else
                m_further.push_back(std::move(memory));
            m_free = start;
            m_room = chunk;
            // Growth follows the chunk really taken: a first block of 1504 bytes gets a chunk of
            // 1504 and the next one is 3008, while anything doubled past 64 KB is held at 64 KB.
            m_nextChunk = std::min(2 * chunk, kLargestCodeChunk);
        }
        // Listed before m_free moves on: if the list cannot grow, the room stays free and no
        // half-added block remains.
        m_blocks.push_back(TextCodeBlock{size, m_free});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t* block = m_free;
    m_free += need;
    m_room -= need;
    return block;
}

void CTextCodeBlocks::Clear()
{
    // Pointers handed out by Add and the records inside the blocks are invalid from here on.
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_first.reset();
    m_further.clear();
    m_further.shrink_to_fit();
    // With no room left on record, the next Add allocates a new chunk instead of writing into the
    // freed one, and sizes start again at 1024.
    m_free = nullptr;
    m_room = 0;
    m_nextChunk = 0;
}

int64_t ComputeTextCodeSize(const TextCodeRecord& record)
{
    int64_t units = UnitCount(record.text);
    // Keeps the byte length of the text within int32: the longest text let through has 1073741822
    // units, which makes 2147483646 bytes with its terminator.
    if (units >= kMaxBlock / 2)
        return -1;
    int32_t kernings = PresentCount(record.kerningCount, record.kernings);
    int32_t transforms = PresentCount(record.transformCount, record.transforms);
    int64_t size = BaseLayout(units, kernings, transforms).end;
    // Stops at the first transform that passes the limit, so the sum cannot run on towards an
    // int64 overflow.
    for (int32_t i = 0; i < transforms && size <= kMaxBlock; ++i) {
        const CGTransformRecord& t = record.transforms[i];
        size = ArraysEnd(size, PresentCount(t.glyphCount, t.glyphs),
                         PresentCount(t.advancedPositionCount, t.advancedPositions));
    }
    return size <= kMaxBlock ? size : -1;
}

void PackTextCode(const TextCodeRecord& record, uint8_t* block)
{
    int64_t units = UnitCount(record.text);
    int32_t kernings = PresentCount(record.kerningCount, record.kernings);
    int32_t transforms = PresentCount(record.transformCount, record.transforms);
    Layout layout = BaseLayout(units, kernings, transforms);

    // The block's record, made in place and then pointed into the block
    // (a copy made first and then copied stalls: see the transforms below).
    auto* copy = new (block) TextCodeRecord(record);
    // Stored in the block because the relinking needs the length of the text before it can find
    // anything behind it.
    int32_t textBytes = static_cast<int32_t>(2 * (units + 1));
    std::memcpy(block + layout.textBytesOffset, &textBytes, sizeof(textBytes));
    auto* text = reinterpret_cast<char16_t*>(block + layout.textOffset);
    std::memcpy(text, record.text, static_cast<size_t>(textBytes));
    copy->text = text;

    copy->kerningCount = kernings;
    copy->kernings = nullptr;
    if (kernings > 0) {
        auto* target = reinterpret_cast<KerningRecord*>(block + layout.kerningOffset);
        std::memcpy(target, record.kernings, sizeof(KerningRecord) * static_cast<size_t>(kernings));
        copy->kernings = target;
    }

    copy->transformCount = transforms;
    copy->transforms = nullptr;
    auto* targets = reinterpret_cast<CGTransformRecord*>(block + layout.transformOffset);
    // The transforms' own arrays follow the whole transform table, one transform after the other.
    int64_t offset = layout.end;
    for (int32_t i = 0; i < transforms; ++i) {
        const CGTransformRecord& source = record.transforms[i];
        const int32_t glyphs = PresentCount(source.glyphCount, source.glyphs);
        const int32_t advanced = PresentCount(source.advancedPositionCount, source.advancedPositions);
        auto* glyphTarget = reinterpret_cast<uint32_t*>(block + offset);
        if (glyphs == 1)
            std::memcpy(glyphTarget, source.glyphs, sizeof(uint32_t));  // the usual transform: a fixed copy
        else if (glyphs > 1)
            std::memcpy(glyphTarget, source.glyphs, sizeof(uint32_t) * static_cast<size_t>(glyphs));
        int64_t advancedOffset = Align8(offset + glyphs * int64_t{sizeof(uint32_t)});
        auto* advancedTarget = reinterpret_cast<AdvancedPositionRecord*>(block + advancedOffset);
        if (advanced > 0)
            std::memcpy(advancedTarget, source.advancedPositions,
                        sizeof(AdvancedPositionRecord) * static_cast<size_t>(advanced));
        // Made in place from its fields: a copy made first and then copied
        // stalled on every transform (the copy's wide reads could not take
        // the narrow writes just made to it).
        new (&targets[i]) CGTransformRecord{source.codePosition, source.codeCount, glyphs,
                                            glyphs > 0 ? glyphTarget : nullptr, advanced,
                                            advanced > 0 ? advancedTarget : nullptr};
        offset = ArraysEnd(offset, glyphs, advanced);
    }
    if (transforms > 0)
        copy->transforms = targets;
}

bool RelinkTextCode(uint8_t* block, int64_t size)
{
    // The smallest block that can be examined holds a record and the text length; both are read
    // next.
    if (block == nullptr || size < static_cast<int64_t>(sizeof(TextCodeRecord) + sizeof(int32_t)) ||
        size > kMaxBlock)
        return false;
    TextCodeRecord copy;
    std::memcpy(&copy, block, sizeof(copy));
    // Taken from the raw bytes, because a stored byte other than 0 or 1 is no valid bool value;
    // here any nonzero byte becomes true.
    copy.underline = block[offsetof(TextCodeRecord, underline)] != 0;
    copy.deleteLine = block[offsetof(TextCodeRecord, deleteLine)] != 0;
    int32_t textBytes = 0;
    std::memcpy(&textBytes, block + sizeof(TextCodeRecord), sizeof(textBytes));
    // A valid length is even and at least 2, the terminator alone. Negative counts would move the
    // computed offsets backwards.
    if (textBytes < 2 || textBytes % 2 != 0 || copy.kerningCount < 0 || copy.transformCount < 0)
        return false;
    Layout layout = BaseLayout(textBytes / 2 - 1, copy.kerningCount, copy.transformCount);
    // Must come before the text or a transform is read, since their offsets derive from the stored
    // counts.
    if (layout.end > size)
        return false;
    auto* text = reinterpret_cast<char16_t*>(block + layout.textOffset);
    int64_t units = textBytes / 2 - 1;
    // The first test guarantees that UnitCount stops inside the text; the second refuses a zero
    // unit before the end, which would shorten the text for readers.
    if (text[units] != 0 || UnitCount(text) != units)
        return false;
    copy.text = text;
    copy.kernings = copy.kerningCount > 0 ? reinterpret_cast<KerningRecord*>(block + layout.kerningOffset) : nullptr;
    auto* transforms = reinterpret_cast<CGTransformRecord*>(block + layout.transformOffset);
    copy.transforms = copy.transformCount > 0 ? transforms : nullptr;
    int64_t offset = layout.end;
    for (int32_t i = 0; i < copy.transformCount; ++i) {
        CGTransformRecord t;
        std::memcpy(&t, &transforms[i], sizeof(t));
        if (t.glyphCount < 0 || t.advancedPositionCount < 0)
            return false;
        int64_t end = ArraysEnd(offset, t.glyphCount, t.advancedPositionCount);
        // Checked before this transform is written back. Earlier transforms are already changed by
        // then, so a block that gives false is not to be used.
        if (end > size)
            return false;
        int64_t advancedOffset = Align8(offset + t.glyphCount * int64_t{sizeof(uint32_t)});
        t.glyphs = t.glyphCount > 0 ? reinterpret_cast<uint32_t*>(block + offset) : nullptr;
        t.advancedPositions =
            t.advancedPositionCount > 0 ? reinterpret_cast<AdvancedPositionRecord*>(block + advancedOffset) : nullptr;
        std::memcpy(&transforms[i], &t, sizeof(t));
        offset = end;
    }
    // Bytes left over mean that the counts do not describe this block, so they are refused like
    // missing ones.
    if (offset != size)
        return false;
    std::memcpy(block, &copy, sizeof(copy));
    return true;
}

int32_t TextCodeLength(const TextCodeRecord& record)
{
    return record.text != nullptr ? static_cast<int32_t>(UnitCount(record.text)) : 0;
}
