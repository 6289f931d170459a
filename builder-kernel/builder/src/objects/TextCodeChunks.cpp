#include "objects/TextCodeChunks.h"

#include <bit>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define DRAVO_TEXT_CHUNK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define DRAVO_TEXT_CHUNK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define DRAVO_TEXT_CHUNK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define DRAVO_TEXT_CHUNK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef DRAVO_TEXT_CHUNK_POISON
#define DRAVO_TEXT_CHUNK_POISON(address, size) ((void)(address), (void)(size))
#define DRAVO_TEXT_CHUNK_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr int kChunkSizes = std::countr_zero(kLargestTextCodeChunk) - std::countr_zero(kSmallestTextCodeChunk) + 1;
constexpr size_t kMostKept = kKeptTextCodeBytes / kSmallestTextCodeChunk;

// The kept chunks of each size, as a stack of addresses: taking one reads
// nothing of the chunk, which another thread wrote last. A kept chunk is
// poisoned under the address sanitizer, so a text that uses a chunk it gave
// back is still caught.
struct ChunkStore {
    std::mutex lock;
    uint8_t* kept[kChunkSizes][kMostKept] = {};
    size_t count[kChunkSizes] = {};
};

// Never destroyed: texts may go after the process's static objects.
ChunkStore& Store()
{
    static ChunkStore* const store = new ChunkStore;
    return *store;
}

// The index of a kept size; -1 for any other.
int SizeIndex(size_t bytes)
{
    if (bytes < kSmallestTextCodeChunk || bytes > kLargestTextCodeChunk || !std::has_single_bit(bytes))
        return -1;
    return std::countr_zero(bytes) - std::countr_zero(kSmallestTextCodeChunk);
}

}  // namespace

uint8_t* TakeTextCodeChunk(size_t bytes)
{
    if (const int index = SizeIndex(bytes); index >= 0) {
        ChunkStore& store = Store();
        uint8_t* chunk = nullptr;
        {
            std::lock_guard guard(store.lock);
            if (store.count[index] > 0)
                chunk = store.kept[index][--store.count[index]];
        }
        if (chunk != nullptr) {
            DRAVO_TEXT_CHUNK_UNPOISON(chunk, bytes);
            return chunk;
        }
    }
    return static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
}

void GiveTextCodeChunk(uint8_t* memory, size_t bytes)
{
    if (memory == nullptr)
        return;
    if (const int index = SizeIndex(bytes); index >= 0) {
        ChunkStore& store = Store();
        DRAVO_TEXT_CHUNK_POISON(memory, bytes);
        {
            std::lock_guard guard(store.lock);
            if ((store.count[index] + 1) * bytes <= kKeptTextCodeBytes) {
                store.kept[index][store.count[index]++] = memory;
                return;
            }
        }
        DRAVO_TEXT_CHUNK_UNPOISON(memory, bytes);
    }
    ::operator delete(memory);
}

size_t KeptTextCodeChunks(size_t bytes)
{
    const int index = SizeIndex(bytes);
    if (index < 0)
        return 0;
    ChunkStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.count[index];
}
