/*
 * Keeps a text object's properties and packed text codes, and moves them to the document's cluster
 * store and back to save memory. m_state steers this: InMemory data has to be written when swapped
 * out, Reloaded data still matches its stored item and can simply be dropped, SwappedOut data must
 * be loaded before use, and Failed ends all changes and swapping. An edit is refused while the
 * data is swapped out, so SwapIn has to come first. A stored item holds the property bytes, then,
 * if there are codes, their count, all sizes and all blocks.
 */
#include "objects/TextObject.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "objects/FontObject.h"
#include "package/ResCluster.h"
#include "kernel/KernelObject.h"
#include "kernel/Registry.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Returned by AddTextCode for a null or empty string.
constexpr int32_t kEmptyText = 4216;
// Size of the property record at the head of a stored item. The fields are placed at their offsets
// in TextProperties, so all of them must end within these bytes, and changing the struct changes
// the stored layout.
constexpr size_t kPropertyBytes = 40;

void StoreProperties(const TextProperties& p, uint8_t out[kPropertyBytes])
{
    // Clears the gaps between fields, so that no leftover stack bytes end up in the stored item.
    std::memset(out, 0, kPropertyBytes);
    std::memcpy(out + offsetof(TextProperties, fontId), &p.fontId, sizeof(p.fontId));
    out[offsetof(TextProperties, fontUnicode)] = p.fontUnicode;
    std::memcpy(out + offsetof(TextProperties, size), &p.size, sizeof(p.size));
    out[offsetof(TextProperties, stroke)] = p.stroke ? 1 : 0;
    out[offsetof(TextProperties, fill)] = p.fill ? 1 : 0;
    std::memcpy(out + offsetof(TextProperties, hScale), &p.hScale, sizeof(p.hScale));
    std::memcpy(out + offsetof(TextProperties, readDirection), &p.readDirection, sizeof(p.readDirection));
    std::memcpy(out + offsetof(TextProperties, charDirection), &p.charDirection, sizeof(p.charDirection));
}

void LoadProperties(const uint8_t in[kPropertyBytes], TextProperties& p)
{
    std::memcpy(&p.fontId, in + offsetof(TextProperties, fontId), sizeof(p.fontId));
    p.fontUnicode = in[offsetof(TextProperties, fontUnicode)];
    std::memcpy(&p.size, in + offsetof(TextProperties, size), sizeof(p.size));
    // A nonzero byte counts as true, which avoids copying an arbitrary byte straight into a bool.
    p.stroke = in[offsetof(TextProperties, stroke)] != 0;
    p.fill = in[offsetof(TextProperties, fill)] != 0;
    std::memcpy(&p.hScale, in + offsetof(TextProperties, hScale), sizeof(p.hScale));
    std::memcpy(&p.readDirection, in + offsetof(TextProperties, readDirection), sizeof(p.readDirection));
    std::memcpy(&p.charDirection, in + offsetof(TextProperties, charDirection), sizeof(p.charDirection));
}

// Reads exactly count bytes; false when the item ends first or reading fails.
bool ReadExactly(CResClusterManager& store, void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    // One read may return less than asked for: of 40 bytes, 16 may come first and the other 24 on
    // the next turn. A result of 0 before count is reached means the item is too short.
    while (count > 0) {
        int64_t got = 0;
        if (store.ReadItemData(out, count, &got) != 0 || got <= 0)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

}  // namespace

CQOBText::CQOBText() : TGraphicResource(QOB_KIND_TEXT) {}

// More than a query: when it returns true it also sets the state to InMemory. A reloaded text thus
// counts as changed, and the next SwapOutText writes a new item instead of relying on the old one.
// Call it only when a change follows.
bool CQOBText::IsModifiable()
{
    if (m_state == SwappedOut || m_state == Failed || !m_hasProperties)
        return false;
    m_state = InMemory;
    return true;
}

void CQOBText::SetFont(IQOBFont* font)
{
    if (!IsModifiable())
        return;
    auto* concrete = FinalCast<CQOBFont>(font);
    // A null font resets the id to 0. The Unicode flag is set only if the font really is a
    // CQOBFont that reports it.
    m_properties.fontId = font != nullptr ? font->GetID() : 0;
    m_properties.fontUnicode = concrete != nullptr && concrete->IsUnicodeText() ? 1 : 0;
}

void CQOBText::SetFill(bool fill)
{
    if (IsModifiable())
        m_properties.fill = fill;
}

void CQOBText::SetStroke(bool stroke)
{
    if (IsModifiable())
        m_properties.stroke = stroke;
}

void CQOBText::SetFontSize(double size)
{
    if (IsModifiable())
        m_properties.size = size;
}

void CQOBText::SetHScale(double scale)
{
    if (IsModifiable())
        m_properties.hScale = scale;
}

void CQOBText::SetReadDirection(int32_t direction)
{
    if (IsModifiable())
        m_properties.readDirection = direction;
}

void CQOBText::SetCharDirection(int32_t direction)
{
    if (IsModifiable())
        m_properties.charDirection = direction;
}

// Packs the record into one block owned by m_codes. The state changes only after success, so
// refused input leaves a reloaded text still matching its stored item.
int32_t CQOBText::AddTextCode(const TextCodeRecord& code)
{
    if (m_state == SwappedOut || m_state == Failed)
        return QOB_E_FAIL;
    if (code.text == nullptr || code.text[0] == 0)
        return kEmptyText;
    int64_t size = ComputeTextCodeSize(code);
    if (size < 0)
        return QOB_E_NO_MEMORY;
    uint8_t* block = m_codes.Add(static_cast<int32_t>(size));
    if (block == nullptr)
        return QOB_E_NO_MEMORY;
    PackTextCode(code, block);
    m_state = InMemory;
    m_empty = false;
    return QOB_OK;
}

void CQOBText::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Texts";
    element = u"Text";
}

int32_t CQOBText::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteTextElement(writer, this, subset, version);
}

// Counts the properties, 8 bytes for each block and the blocks' own bytes. Two blocks of 100 and
// 60 bytes give 40 + 16 + 160 = 216.
int64_t CQOBText::GetSwappableSize()
{
    if (m_state == SwappedOut)
        return 0;
    int64_t total = static_cast<int64_t>(kPropertyBytes) + 8 * static_cast<int64_t>(m_codes.Blocks().size());
    for (const TextCodeBlock& block : m_codes.Blocks())
        total += block.size;
    return total;
}

bool CQOBText::SwapOut()
{
    return SwapOutText() == QOB_OK;
}

bool CQOBText::SwapIn()
{
    return SwapInText() == QOB_OK;
}

void CQOBText::FreeData()
{
    m_codes.Clear();
    m_hasProperties = false;
}

// Drops the data and marks the object Failed, after which setters, AddTextCode and both swap
// directions refuse to work. QOB_OK is replaced by QOB_E_FAIL, so the result is an error in every
// case.
int32_t CQOBText::Fail(int32_t code)
{
    FreeData();
    m_state = Failed;
    return code != QOB_OK ? code : QOB_E_FAIL;
}

int32_t CQOBText::SwapOutText()
{
    // Nothing has changed since the item was written, so the memory is freed without writing and
    // m_swapItem stays valid.
    if (m_state == SwappedOut || m_state == Reloaded) {
        m_state = SwappedOut;
        FreeData();
        return QOB_OK;
    }
    if (m_state == Failed)
        return QOB_E_FAIL;
    CResClusterManager* store = LookupClusterManager(GetDocumentKey());
    if (store == nullptr)
        return Fail(QOB_E_FAIL);
    int32_t item = 0;
    int32_t code = store->BeginItem(&item);
    if (code != QOB_OK)
        return Fail(code);
    // Each write of changed data goes to a new item, and this number replaces that of the earlier
    // one.
    m_swapItem = item;
    if (store->GetAccessState() != CResClusterManager::Writing || !m_hasProperties)
        return Fail(QOB_E_FAIL);
    uint8_t properties[kPropertyBytes];
    StoreProperties(m_properties, properties);
    code = store->WriteItemData(properties, sizeof(properties));
    const std::vector<TextCodeBlock>& blocks = m_codes.Blocks();
    // A text without codes stores no count at all; SwapInText recognises this by the item ending
    // after the properties.
    if (code == QOB_OK && !blocks.empty()) {
        int32_t count = static_cast<int32_t>(blocks.size());
        code = store->WriteItemData(&count, sizeof(count));
        // All sizes go before the first block, in the order SwapInText reads them. Both loops stop
        // at the first failed write, and code keeps the reason.
        for (size_t i = 0; code == QOB_OK && i < blocks.size(); ++i)
            code = store->WriteItemData(&blocks[i].size, sizeof(int32_t));
        for (size_t i = 0; code == QOB_OK && i < blocks.size(); ++i)
            code = store->WriteItemData(blocks[i].bytes, blocks[i].size);
    }
    if (code != QOB_OK)
        return Fail(code);
    m_state = SwappedOut;
    FreeData();
    return QOB_OK;
}

int32_t CQOBText::SwapInText()
{
    if (m_state == InMemory || m_state == Reloaded)
        return QOB_OK;
    if (m_state == Failed)
        return QOB_E_FAIL;
    CResClusterManager* store = LookupClusterManager(GetDocumentKey());
    // An item number of 0 means the text was not written out before, so there is nothing to load.
    if (store == nullptr || m_swapItem == 0)
        return Fail(QOB_E_FAIL);
    int32_t code = store->OpenItemForRead(m_swapItem);
    if (code != QOB_OK)
        return Fail(code);
    // Clears any blocks still held, since the loop below appends to m_codes.
    FreeData();
    m_properties = TextProperties();
    m_hasProperties = true;
    uint8_t properties[kPropertyBytes];
    if (!ReadExactly(*store, properties, sizeof(properties)))
        return Fail(QOB_E_FAIL);
    LoadProperties(properties, m_properties);

    int32_t count = 0;
    int64_t got = 0;
    // Read directly rather than through ReadExactly, because here the end of the item is valid and
    // has to be told apart from a failed read.
    if (store->ReadItemData(&count, sizeof(count), &got) != QOB_OK)
        return Fail(QOB_E_FAIL);
    if (got != 0) {
        // The count may arrive in pieces: if 2 of its 4 bytes came, the remaining 2 are read to
        // the address just behind them. A negative count is refused.
        if ((got < static_cast<int64_t>(sizeof(count)) &&
             !ReadExactly(*store, reinterpret_cast<uint8_t*>(&count) + got, sizeof(count) - got)) ||
            count < 0)
            return Fail(QOB_E_FAIL);
        std::vector<int32_t> sizes;
        try {
            for (int32_t i = 0; i < count; ++i) {
                int32_t size = 0;
                // Blocks are written with a positive size, so 0 or less means the item cannot be
                // used.
                if (!ReadExactly(*store, &size, sizeof(size)) || size <= 0)
                    return Fail(QOB_E_FAIL);
                sizes.push_back(size);
            }
        } catch (const std::bad_alloc&) {
            return Fail(QOB_E_NO_MEMORY);
        }
        for (int32_t size : sizes) {
            uint8_t* block = m_codes.Add(size);
            if (block == nullptr)
                return Fail(QOB_E_NO_MEMORY);
            // The block is filled from the store and then passed to RelinkTextCode; if that
            // returns false, the whole load fails, just as for a short read.
            if (!ReadExactly(*store, block, size) || !RelinkTextCode(block, size))
                return Fail(QOB_E_FAIL);
        }
    }
    // Reloaded rather than InMemory, so that swapping out again without a change needs no write.
    m_state = Reloaded;
    return QOB_OK;
}
