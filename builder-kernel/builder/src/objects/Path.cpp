/*
 * Records drawing calls as a flat list of {type, x, y} entries and moves that list to and from the
 * document's cluster store. A drawing call appends one head entry, followed by type 0 entries when
 * it has more than two numbers, so readers must take such a group together. Swapping out stores
 * the count and the entries as one item, and swapping in reads them back by item number. m_state
 * decides what is allowed at each moment, and once it becomes Failed, appending and swapping both
 * stop working for good.
 */
#include <cstring>
#include <new>

#include "kernel/Registry.h"
#include "objects/PathObject.h"
#include "package/ResCluster.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int64_t kEntryBytes = 24;

double Flag(bool value)
{
    return value ? 1.0 : 0.0;
}

// The stored form is 24 bytes: type at 0, x at 8, y at 16. Bytes 4 to 7 carry nothing, and the
// memset keeps them zero instead of leaving stack contents in the store. GetEntry relies on the
// same offsets.
void PutEntry(const PathSegment& segment, uint8_t out[kEntryBytes])
{
    std::memset(out, 0, kEntryBytes);
    std::memcpy(out, &segment.type, 4);
    std::memcpy(out + 8, &segment.x, 8);
    std::memcpy(out + 16, &segment.y, 8);
}

PathSegment GetEntry(const uint8_t in[kEntryBytes])
{
    PathSegment segment;
    std::memcpy(&segment.type, in, 4);
    std::memcpy(&segment.x, in + 8, 8);
    std::memcpy(&segment.y, in + 16, 8);
    return segment;
}

// A read may deliver fewer bytes than asked: if 10 of 24 arrive, the next call asks for 14 at out
// + 10. A read of zero bytes counts as failure, which also keeps the loop from running forever.
bool ReadExactly(CResClusterManager& store, void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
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

void CQOBPath::Append(std::initializer_list<PathSegment> entries)
{
    if (m_state == SwappedOut || m_state == Failed)
        return;
    // A reloaded path stops matching its stored item once it grows, so it returns to InMemory and
    // the next SwapOutPath writes a new item.
    m_state = InMemory;
    try {
        m_segments.insert(m_segments.end(), entries);
    } catch (const std::bad_alloc&) {
    }
}

void CQOBPath::AddStart(double x, double y)
{
    Append({{kSegStart, x, y}});
}

void CQOBPath::AddClose(bool close)
{
    Append({{kSegClose, Flag(close), 0.0}});
}

void CQOBPath::AddMove(double x, double y)
{
    Append({{kSegMove, x, y}});
}

void CQOBPath::AddLine(double x, double y)
{
    Append({{kSegLine, x, y}});
}

void CQOBPath::AddQuadraticBezier(double x1, double y1, double x2, double y2)
{
    Append({{kSegQuad, x1, y1}, {kSegContinue, x2, y2}});
}

void CQOBPath::AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3)
{
    Append({{kSegCubic, x1, y1}, {kSegContinue, x2, y2}, {kSegContinue, x3, y3}});
}

void CQOBPath::AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                      double endY)
{
    // Seven numbers and one filler take four entries. AddArc(10, 5, 30, true, false, 7, 8) becomes
    // (10, 5), (30, 1), (0, 7), (8, 0), and both writers pick the values by these positions.
    Append({{kSegArc, width, height},
            {kSegContinue, rotation, Flag(largeArc)},
            {kSegContinue, Flag(sweep), endX},
            {kSegContinue, endY, 0.0}});
}

void CQOBPath::AddRect(double x, double y, double width, double height)
{
    Append({{kSegRect, x, y}, {kSegContinue, width, height}});
}

void CQOBPath::AddESegment(double e1, double e2, double e3, double e4, double e5)
{
    // The third number has an entry of its own with a zero filler, so e4 and e5 form the last
    // pair.
    Append({{kSegE, e1, e2}, {kSegContinue, e3, 0.0}, {kSegContinue, e4, e5}});
}

void CQOBPath::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Paths";
    element = u"Path";
}

int32_t CQOBPath::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WritePathElement(writer, this, subset, version);
}

int64_t CQOBPath::GetSwappableSize()
{
    // Measured in stored bytes: 100 entries report 2400.
    return m_state == SwappedOut ? 0 : kEntryBytes * static_cast<int64_t>(m_segments.size());
}

bool CQOBPath::SwapOut()
{
    return SwapOutPath() == QOB_OK;
}

bool CQOBPath::SwapIn()
{
    return SwapInPath() == QOB_OK;
}

// Drops the entries and makes the failure final, because an incomplete list must not be taken for
// the path.
int32_t CQOBPath::Fail()
{
    m_segments.clear();
    m_segments.shrink_to_fit();
    m_state = Failed;
    return QOB_E_FAIL;
}

int32_t CQOBPath::SwapOutPath()
{
    // A reloaded path is unchanged since it was stored, so its item is still good and only the
    // memory has to go.
    if (m_state == SwappedOut || m_state == Reloaded) {
        m_state = SwappedOut;
        m_segments.clear();
        m_segments.shrink_to_fit();
        return QOB_OK;
    }
    if (m_state == Failed)
        return QOB_E_FAIL;
    CResClusterManager* store = LookupClusterManager(GetDocumentKey());
    if (store == nullptr)
        return Fail();
    int32_t item = 0;
    int32_t code = store->BeginItem(&item);
    if (code != QOB_OK) {
        Fail();
        return code;
    }
    m_swapItem = item;
    if (store->GetAccessState() != CResClusterManager::Writing)
        return Fail();
    int32_t count = static_cast<int32_t>(m_segments.size());
    // The count goes first so that SwapInPath knows how many entries to read; three entries make
    // an item of 4 + 72 bytes.
    code = store->WriteItemData(&count, sizeof(count));
    uint8_t entry[kEntryBytes];
    for (size_t i = 0; code == QOB_OK && i < m_segments.size(); ++i) {
        PutEntry(m_segments[i], entry);
        code = store->WriteItemData(entry, sizeof(entry));
    }
    if (code != QOB_OK) {
        Fail();
        return code;
    }
    m_state = SwappedOut;
    m_segments.clear();
    m_segments.shrink_to_fit();
    return QOB_OK;
}

int32_t CQOBPath::SwapInPath()
{
    if (m_state == InMemory || m_state == Reloaded)
        return QOB_OK;
    if (m_state == Failed)
        return QOB_E_FAIL;
    CResClusterManager* store = LookupClusterManager(GetDocumentKey());
    if (store == nullptr || m_swapItem == 0 || store->OpenItemForRead(m_swapItem) != QOB_OK)
        return Fail();
    m_segments.clear();
    int32_t count = 0;
    if (!ReadExactly(*store, &count, sizeof(count)) || count < 0)
        return Fail();
    uint8_t entry[kEntryBytes];
    try {
        for (int32_t i = 0; i < count; ++i) {
            if (!ReadExactly(*store, entry, sizeof(entry)))
                return Fail();
            m_segments.push_back(GetEntry(entry));
        }
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    int64_t extra = 0;
    // One more byte is asked for after the last entry. The read has to succeed with nothing
    // delivered, otherwise the item is longer than its count says and is refused.
    if (store->ReadItemData(entry, 1, &extra) != QOB_OK || extra != 0)
        return Fail();
    // Reloaded rather than InMemory lets the next swap out reuse the item without writing it
    // again.
    m_state = Reloaded;
    return QOB_OK;
}
