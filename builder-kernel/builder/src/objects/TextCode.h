#pragma once
// A text code packed into one block: the TextCodeRecord, the byte length of
// the text (int32, terminator included), the text, the kernings, the glyph
// transforms and, for each transform, its glyph IDs and advanced positions.
// The block's record points into the block. Every array section starts on
// an 8-byte boundary. Absent arrays (count not above 0 or null pointer) are
// stored as count 0 and null pointer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qob/objects/Text.h"

// A block in the memory of its text's CTextCodeBlocks.
struct TextCodeBlock {
    int32_t size = 0;
    uint8_t* bytes = nullptr;

    const TextCodeRecord& Record() const { return *reinterpret_cast<const TextCodeRecord*>(bytes); }
};

// The blocks of one text, in order, in a few chunks of memory rather than
// one allocation each: a text gets its codes one at a time, often several.
class CTextCodeBlocks
{
public:
    // Appends a block of `size` bytes (above 0) on an 8-byte boundary; null
    // without memory.
    uint8_t* Add(int32_t size);
    void Clear();
    const std::vector<TextCodeBlock>& Blocks() const { return m_blocks; }

private:
    std::vector<TextCodeBlock> m_blocks;
    std::unique_ptr<uint64_t[]> m_first;                 // the first chunk
    std::vector<std::unique_ptr<uint64_t[]>> m_further;  // chunks after it
    uint8_t* m_free = nullptr;                           // room left in the last chunk
    size_t m_room = 0;
    size_t m_nextChunk = 0;                              // bytes of the next chunk (0: the first size)
};

// Bytes the packed form of the record takes; -1 when it would exceed
// INT32_MAX bytes. The record's text must not be null.
int64_t ComputeTextCodeSize(const TextCodeRecord& record);
// Copies the record and its arrays into the block of ComputeTextCodeSize bytes.
void PackTextCode(const TextCodeRecord& record, uint8_t* block);
// Re-derives the pointers of a block read back from storage, after checking
// that every count and length fits the block exactly and that the text ends
// with its terminator. False for a block that does not hold a valid code.
bool RelinkTextCode(uint8_t* block, int64_t size);
// Number of UTF-16 units of the code's text, without the terminator.
int32_t TextCodeLength(const TextCodeRecord& record);
