// The store of released pages' text records.
#include "content/TextRecordChunks.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

CPdfTextRecordChunks& CPdfTextRecordChunks::Get()
{
    alignas(CPdfTextRecordChunks) static unsigned char storage[sizeof(CPdfTextRecordChunks)];
    static CPdfTextRecordChunks* const store = new (storage) CPdfTextRecordChunks();
    return *store;
}

size_t CPdfTextRecordChunks::BytesOf(const HUL_DATA_TEXT_OBJ* chunk)
{
    size_t bytes = kChunk * sizeof(HUL_DATA_TEXT_OBJ);
    for (size_t i = 0; i < kChunk; ++i)
        bytes += chunk[i].glyphs.capacity() * sizeof(HUL_DATA_GLYPH);
    return bytes;
}

CPdfTextRecordChunks::Chunk CPdfTextRecordChunks::Take()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_kept.empty()) {
            Kept kept = std::move(m_kept.back());
            m_kept.pop_back();
            m_keptBytes -= kept.bytes;
            return std::move(kept.chunk);
        }
    }
    return Chunk(new (std::nothrow) HUL_DATA_TEXT_OBJ[kChunk]);
}

void CPdfTextRecordChunks::Give(Chunk chunk)
{
    if (!chunk)
        return;
    // Glyph entries stay as they are: clearing
    // them would read every glyph the drawing read on another core, and the
    // run that takes the record again writes them anyway.
    for (size_t i = 0; i < kChunk; ++i) {
        std::vector<HUL_DATA_GLYPH>& glyphs = chunk[i].glyphs;
        if (glyphs.capacity() > kKeptGlyphs)
            std::vector<HUL_DATA_GLYPH>().swap(glyphs);
    }
    const size_t bytes = BytesOf(chunk.get());
    std::unique_lock guard(m_lock);
    if (m_keptBytes + bytes > kKeptBytes) {
        guard.unlock();
        chunk.reset();
        return;
    }
    try {
        m_kept.push_back({std::move(chunk), bytes});
    } catch (const std::bad_alloc&) {
        return;  // the chunk, not moved, is freed
    }
    m_keptBytes += bytes;
}

void CPdfTextRecordChunks::Trim()
{
    std::vector<Kept> freed;
    {
        std::lock_guard guard(m_lock);
        freed.swap(m_kept);
        m_keptBytes = 0;
    }
}

size_t CPdfTextRecordChunks::KeptChunks() const
{
    std::lock_guard guard(m_lock);
    return m_kept.size();
}

size_t CPdfTextRecordChunks::KeptBytes() const
{
    std::lock_guard guard(m_lock);
    return m_keptBytes;
}

void CPdfTextRecordChunks::Reset(HUL_DATA_TEXT_OBJ& record)
{
    // Every value is a new record's but the glyph list, whose entries of the
    // page before stay for the run to write over (the sizes below fail the
    // build when a field is added unseen here).
    static_assert(sizeof(HUL_DATA_OBJ) == 136 && sizeof(HUL_DATA_TEXT_OBJ) == 296,
                  "a text record field not reset for reuse");
    record.kind = HUL_DATA_TEXT;
    std::fill(std::begin(record.origin), std::end(record.origin), 0.0);
    std::fill(std::begin(record.box), std::end(record.box), 0.0);
    std::fill(std::begin(record.ctm), std::end(record.ctm), 0.0);
    record.state = nullptr;
    record.fillPattern = nullptr;
    record.strokePattern = nullptr;
    record.text.clear();
    record.faceName.clear();
    record.fontObjectNumber = -1;
    std::fill(std::begin(record.fill), std::end(record.fill), 0);
    std::fill(std::begin(record.stroke), std::end(record.stroke), 0);
    record.renderMode = 0;
    record.vertical = 0;
    record.bold = 0;
    record.fontSizeX = record.fontSizeY = 0;
    record.charSpacing = record.wordSpacing = 0;
}
