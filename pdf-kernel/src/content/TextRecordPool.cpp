/*
 * Recycles fixed-size arrays of text records so that a parse can start from storage an earlier one
 * built up. Ownership moves with the chunk: Take hands one out with its old values still in it, so
 * a record must go through ResetTextRecord before it is filled. Give trims oversized storage
 * before it takes the lock, which guards only the shared list, and Take allocates outside it.
 */
#include "content/TextRecordPool.h"

#include <algorithm>
#include <new>
#include <string>

// A field added to the records must be reset below.
static_assert(sizeof(HUL_DATA_TEXT_OBJ) == 296, "ResetTextRecord resets every field of HUL_DATA_TEXT_OBJ");

CPdfTextRecordPool::Chunk CPdfTextRecordPool::Take()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_kept.empty()) {
            Chunk chunk = std::move(m_kept.back());
            m_kept.pop_back();
            return chunk;
        }
    }
    return Chunk(new (std::nothrow) HUL_DATA_TEXT_OBJ[kChunk]);
}

void CPdfTextRecordPool::Give(std::vector<Chunk>& chunks)
{
    for (Chunk& chunk : chunks) {
        if (!chunk)
            continue;
        for (size_t i = 0; i < kChunk; ++i) {
            HUL_DATA_TEXT_OBJ& record = chunk[i];
            // Swapping with an empty temporary releases the storage; clear() would empty the list
            // but keep its capacity.
            if (record.glyphs.capacity() > kMaxKeptGlyphs)
                std::vector<HUL_DATA_GLYPH>().swap(record.glyphs);
            if (record.text.capacity() > kMaxKeptText)
                std::u16string().swap(record.text);
        }
    }
    {
        std::lock_guard lock(m_lock);
        for (Chunk& chunk : chunks) {
            // Past 256 chunks (16384 records) a chunk stays in the caller's vector, and the clear
            // below frees it after the lock is released.
            if (chunk && m_kept.size() < kMaxChunks)
                m_kept.push_back(std::move(chunk));
        }
    }
    chunks.clear();  // frees the chunks not kept
}

size_t CPdfTextRecordPool::GetKeptCount()
{
    std::lock_guard lock(m_lock);
    return m_kept.size();
}

void CPdfTextRecordPool::ResetTextRecord(HUL_DATA_TEXT_OBJ* record)
{
    record->kind = HUL_DATA_TEXT;
    std::fill_n(record->origin, 2, 0.0);
    std::fill_n(record->box, 4, 0.0);
    std::fill_n(record->ctm, 6, 0.0);
    record->state = nullptr;
    record->fillPattern = nullptr;
    record->strokePattern = nullptr;
    record->text.clear();
    record->faceName.clear();
    record->fontObjectNumber = -1;
    std::fill_n(record->fill, 3, 0);
    std::fill_n(record->stroke, 3, 0);
    record->renderMode = 0;
    record->vertical = 0;
    record->bold = 0;
    record->fontSizeX = record->fontSizeY = 0;
    record->charSpacing = record->wordSpacing = 0;
}
