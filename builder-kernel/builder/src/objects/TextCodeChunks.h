#pragma once
// Memory for texts' codes kept from one text to the next (CTextCodeBlocks).
// The page loop makes texts and the page writers delete most of them, so
// the allocator would hand the page loop fresh memory for every chunk, from
// its shared arena. Chunks of the usual sizes (powers of two from
// kSmallestTextCodeChunk to kLargestTextCodeChunk) are kept instead, on
// any thread, up to kKeptTextCodeBytes of each size; other sizes and what
// is past that go back to the allocator.
#include <cstddef>
#include <cstdint>

constexpr size_t kSmallestTextCodeChunk = 1024;
constexpr size_t kLargestTextCodeChunk = 64 * 1024;
constexpr size_t kKeptTextCodeBytes = size_t(1) << 20;

// `bytes` (above 0) of memory aligned for 8 bytes, a kept chunk when one of
// that size waits; null without memory.
uint8_t* TakeTextCodeChunk(size_t bytes);
// Gives back what TakeTextCodeChunk(bytes) gave; null does nothing.
void GiveTextCodeChunk(uint8_t* memory, size_t bytes);
// Chunks of `bytes` kept now.
size_t KeptTextCodeChunks(size_t bytes);
