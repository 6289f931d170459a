// The page's text runs.
#include "writer/TextRunList.h"

void CPdfTextRunList::Append(const CSLTextRunRecord& record, const __HULLINE* clip)
{
    auto* copy = new CSLTextRunRecord(record);
    // The record's copy still points at the caller's glyphs and next run; both links are cut so
    // the list never frees nodes it does not own.
    copy->glyphs = nullptr;
    copy->next = nullptr;
    CSLGlyphRecord* last = nullptr;
    for (const CSLGlyphRecord* glyph = record.glyphs; glyph != nullptr; glyph = glyph->next) {
        auto* node = new CSLGlyphRecord(*glyph);
        // Each node is linked behind the last, keeping the glyph order.
        node->next = nullptr;
        (last != nullptr ? last->next : copy->glyphs) = node;
        last = node;
    }
    copy->clip = __HULLINE::CopyHULLineList(clip, nullptr);
    (m_tail != nullptr ? m_tail->next : m_head) = copy;
    m_tail = copy;
}

void CPdfTextRunList::Clear()
{
    while (m_head != nullptr) {
        // The link is read before its run is deleted. Head and tail end null, so Append can start
        // afresh.
        CSLTextRunRecord* next = m_head->next;
        while (m_head->glyphs != nullptr) {
            CSLGlyphRecord* glyph = m_head->glyphs->next;
            delete m_head->glyphs;
            m_head->glyphs = glyph;
        }
        __HULLINE::DestroyHULLineList(m_head->clip);
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
}
