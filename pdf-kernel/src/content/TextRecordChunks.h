#pragma once
// The text records of released pages, kept for the pages parsed next.
//
// A page of text makes hundreds of text records and their glyph lists; made
// afresh for every page, each page touches new memory (the allocator hands
// the parse thread fresh pages while the records of the pages it freed sit
// elsewhere) and builds every record and glyph from zero. The collectors
// take their chunks of records from here and give them back when their page
// is released: a chunk taken again keeps the storage of its records' glyph
// lists and texts. What is kept is bounded by bytes; past that chunks are
// freed as before.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "hul/HULDataObjs.h"

class CPdfTextRecordChunks {
public:
    // Records per chunk.
    static constexpr size_t kChunk = 64;
    // At most this many bytes of chunks and their glyph lists are kept.
    static constexpr size_t kKeptBytes = size_t(16) << 20;
    // A record whose glyph list holds more is given back without it.
    static constexpr size_t kKeptGlyphs = 1024;
    using Chunk = std::unique_ptr<HUL_DATA_TEXT_OBJ[]>;

    // The process's store (never destroyed: collectors may be released at exit).
    static CPdfTextRecordChunks& Get();

    // A chunk given back before, else a new one; null when memory runs out.
    // Its records are handed out through Reset.
    Chunk Take();
    // Keeps the chunk while the kept bytes allow, else frees it.
    void Give(Chunk chunk);
    // Frees every kept chunk.
    void Trim();
    size_t KeptChunks() const;
    size_t KeptBytes() const;

    // Gives a record the values of a new one, its texts' storage kept; its
    // glyph list keeps the entries of the page before, which whoever fills
    // the record writes over whole or cuts (resize, clear).
    static void Reset(HUL_DATA_TEXT_OBJ& record);

private:
    struct Kept {
        Chunk chunk;
        size_t bytes;
    };
    static size_t BytesOf(const HUL_DATA_TEXT_OBJ* chunk);

    mutable std::mutex m_lock;
    std::vector<Kept> m_kept;
    size_t m_keptBytes = 0;
};
