#pragma once
// CPdfTextRecordPool: text records kept between the page data parses of one
// document. A collector takes its text records a chunk at a time and gives
// its chunks back when it is cleared; the next parse reuses the records and
// the storage of their glyph lists and texts instead of making and freeing
// them per page. The collector resets a record it hands out again
// (ResetTextRecord) and assigns its glyph list whole. At most kMaxChunks chunks are kept; records whose
// storage passed the kept bounds lose it when given back. Take and Give may
// be called from any thread (the pool has its own lock); a chunk belongs to
// one collector at a time.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "hul/HULDataObjs.h"

class CPdfTextRecordPool {
public:
    static constexpr size_t kChunk = 64;
    static constexpr size_t kMaxChunks = 256;
    // Storage a given-back record keeps at most: glyphs and text units.
    static constexpr size_t kMaxKeptGlyphs = 16;
    static constexpr size_t kMaxKeptText = 1024;

    using Chunk = std::unique_ptr<HUL_DATA_TEXT_OBJ[]>;

    // A kept chunk, else a new one (null when memory runs out).
    Chunk Take();
    // Keeps the chunks (emptied) up to kMaxChunks; the others are freed.
    void Give(std::vector<Chunk>& chunks);
    size_t GetKeptCount();

    // Every field back to a new record's value but the glyph list, whose
    // elements stay for the caller to assign over (so their names' storage
    // is reused); text and face name are emptied with their storage kept.
    static void ResetTextRecord(HUL_DATA_TEXT_OBJ* record);

private:
    std::mutex m_lock;
    std::vector<Chunk> m_kept;
};
