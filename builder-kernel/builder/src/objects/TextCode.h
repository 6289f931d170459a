#pragma once
// A text code packed into one block: the TextCodeRecord, the byte length of
// the text (int32, terminator included), the text, the kernings, the glyph
// transforms and, for each transform, its glyph IDs and advanced positions.
// The block's record points into the block. Every array section starts on
// an 8-byte boundary. Absent arrays (count not above 0 or null pointer) are
// stored as count 0 and null pointer.
#include <cstdint>
#include <memory>

#include "qob/objects/Text.h"

struct TextCodeBlock {
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes;

    const TextCodeRecord& Record() const { return *reinterpret_cast<const TextCodeRecord*>(bytes.get()); }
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
