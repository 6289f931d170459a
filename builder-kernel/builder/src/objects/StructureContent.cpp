// Pieces, markers, ruby groups and reference object lists.
#include <new>

#include "kernel/KernelObject.h"
#include "objects/LayerObjects.h"
#include "objects/StructureContentObjects.h"
#include "objects/StructureStyleObjects.h"

// Copies the record into an entry of its own, so the caller's ID array is not needed afterwards. A
// null record adds nothing, while a null array or a count of zero or less still adds an entry with
// its style and no IDs. If memory runs out the entry is dropped without notice and the earlier
// ones stay.
void CQOBReferenceObjList::AddReferenceObj(const ReferenceObjRecord* record)
{
    if (record == nullptr)
        return;
    try {
        ReferenceObjEntry entry;
        entry.styleId = record->styleId;
        if (record->ids != nullptr && record->count > 0)
            entry.ids.assign(record->ids, record->ids + record->count);
        m_entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
    }
}

void CQOBPiece::SetName(const char16_t* name)
{
    if (name == nullptr)
        m_name.Empty();
    else
        m_name = name;
}

void CQOBPiece::SetStyle(IQOBPieceStyle* style)
{
    m_styleId = PieceStyleIdOf(style);
}

void CQOBPiece::SetAlternative(IQOBObject* object)
{
    m_alternativeId = ObjectIdOf(object);
}

// Creates the advanced attributes on first use, which is enough for the writer to emit an
// "AdvAttr" element. A later SetAdvAttr replaces the whole set, this wrapping included.
void CQOBPiece::SetWrapping(int32_t wrapping)
{
    if (!m_advAttr)
        m_advAttr.emplace();
    m_advAttr->wrapping = wrapping;
}

void CQOBPiece::AddPageBlock(IQOBPageBlock* block)
{
    if (block == nullptr)
        return;
    try {
        m_pageBlocks.push_back(static_cast<CQOBPageBlock*>(block)->GetID());
    } catch (const std::bad_alloc&) {
    }
}

void CQOBPiece::AddPageBlockID(int32_t blockId)
{
    if (blockId == 0)
        return;
    try {
        m_pageBlocks.push_back(blockId);
    } catch (const std::bad_alloc&) {
    }
}

// Switches the piece from page blocks to reference objects: the blocks collected so far are
// dropped, even if the list can't be allocated. Later calls return the same list, which the piece
// owns. The call alone, with nothing added to the list, ties the piece to QOB_VERSION_12, because
// WritePiece tests for the list and not for its entries.
IQOBReferenceObjList* CQOBPiece::GetReferenceObjList()
{
    m_pageBlocks.clear();
    if (!m_references)
        m_references.reset(new (std::nothrow) CQOBReferenceObjList);
    return m_references.get();
}

void CQOBPiece::SetAlternativeText(const char16_t* text)
{
    if (text == nullptr)
        m_alternativeText.Empty();
    else
        m_alternativeText = text;
}

void CQOBPiece::SetAdvAttr(const PieceAdvAttr* attributes)
{
    if (attributes != nullptr)
        m_advAttr = *attributes;
}

void CQOBRubyGroup::AddRuby(IQOBReferenceObjList** guideText, IQOBReferenceObjList** base)
{
    // Both outputs are cleared first, so each early return below leaves the caller with null.
    if (guideText != nullptr)
        *guideText = nullptr;
    if (base != nullptr)
        *base = nullptr;
    Ruby ruby;
    ruby.guideText.reset(new (std::nothrow) CQOBReferenceObjList);
    ruby.base.reset(new (std::nothrow) CQOBReferenceObjList);
    // A ruby is stored only with both lists present, because WriteReferenceObjList fails on a null
    // list.
    if (!ruby.guideText || !ruby.base)
        return;
    try {
        m_rubies.push_back(std::move(ruby));
    } catch (const std::bad_alloc&) {
        return;
    }
    // The lists live on the heap, so these pointers stay valid when m_rubies grows and moves its
    // Ruby values.
    if (guideText != nullptr)
        *guideText = m_rubies.back().guideText.get();
    if (base != nullptr)
        *base = m_rubies.back().base.get();
}
