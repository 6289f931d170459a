// Enumerators over a page's objects by graphic kind, and the page's
// extraction record lists built from them.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "base/FloatMatrix.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"
#include "text/TextExtraction.h"
#include "text/TextLayout.h"
#include "zem/QuirPageEnumerators.h"
#include "zem/ZemResult.h"

// The four extraction lists of a page (text units, text runs, paths,
// images): the linked nodes handed out and the records they point at.
struct CQuirExtractLists {
    // The two vectors run in parallel. Each record is a separate heap object, so growing records
    // never moves one, and shared_ptr<void> keeps the right deleter for whichever record type was
    // stored. The nodes point into their own vector and into the records, so both must live as
    // long as the caller reads the list.
    struct List {
        std::vector<QuirExtractRecord> nodes;
        std::vector<std::shared_ptr<void>> records;
    };
    // Each slot is filled by its own getter, in the order text units, text runs, paths, images.
    // Rebuilding one slot leaves the pointers handed out from the other three valid.
    List lists[4];
};

namespace {

constexpr int32_t kKindText = 12, kKindPath = 13, kKindImage = 15;

void CopyMatrix(const CFloatMatrix& m, float out[6])
{
    out[0] = m.a, out[1] = m.b, out[2] = m.c, out[3] = m.d, out[4] = m.e, out[5] = m.f;
}

QuirRect ToQuirRect(const CGeoRect& box) { return QuirRect{box.left, box.top, box.right, box.bottom}; }

// The walk shared by the enumerators: page objects with a unit, of one kind.
template <class Interface>
class TPageObjectEnumerator : public Interface {
public:
    // During construction the call to Reset runs this class's version, not a derived override, so
    // it touches no derived member before that member exists.
    TPageObjectEnumerator(void* layers, int32_t kind, bool deep) : m_layers(layers), m_kind(kind), m_deep(deep)
    {
        Reset();
    }
    // Objects without a unit are skipped. The matrix is copied at each step because the walk's own
    // changes as it moves on. At the end there is no current object, so the Fill methods of the
    // derived classes then return ZEM_E_FAIL.
    IQuirObject* Next() override
    {
        m_current = nullptr;
        while (m_walk && m_walk->MoveNext()) {
            CQuirPageObject* object = m_walk->Current();
            if (!object || !object->Unit)
                continue;
            m_current = object;
            m_matrix = m_walk->CurrentMatrix();
            return static_cast<IQuirObject*>(object);
        }
        m_matrix = CFloatMatrix();
        return nullptr;
    }
    void Reset() override
    {
        // Restarting means building a new walk, so the deep setting has to be given again each
        // time, before the first MoveNext.
        m_walk = std::make_unique<CQuirTreeEnumerator>(m_layers, m_kind);
        m_walk->SetDeep(m_deep);
        m_current = nullptr;
        m_matrix = CFloatMatrix();
    }
    void GetMatrix(float matrix[6]) override
    {
        if (matrix)
            CopyMatrix(m_matrix, matrix);
    }

protected:
    CQuirPageObject* m_current = nullptr;
    CFloatMatrix m_matrix;

private:
    // Points into the page's loaded content and is not owned, so the enumerator can be used only
    // while that content stays in place.
    void* m_layers;
    int32_t m_kind;
    bool m_deep;
    std::unique_ptr<CQuirTreeEnumerator> m_walk;
};

using CPlainObjectEnumerator = TPageObjectEnumerator<IZemObjectEnumerator>;

class CTextUnitEnumerator final : public TPageObjectEnumerator<IZemTextUnitEnumerator> {
public:
    explicit CTextUnitEnumerator(void* layers) : TPageObjectEnumerator(layers, kKindText, false) {}
    IQuirObject* Next() override
    {
        // The chunks belong to the object being left and must go before the walk advances, or the
        // next unit would report the old text.
        m_chunks.clear();
        m_chunksMade = false;
        return TPageObjectEnumerator::Next();
    }
    void Reset() override
    {
        m_chunks.clear();
        m_chunksMade = false;
        TPageObjectEnumerator::Reset();
    }
    // One record for the whole unit: the texts of its chunks are joined without a separator, the
    // box is the union of theirs, and run is -1. A unit without runs gives an empty text and a
    // zero box.
    int32_t FillRecord(QuirTextRecord* record) override
    {
        CQuirTextUnit* unit = Unit();
        if (!record || !unit)
            return ZEM_E_FAIL;
        Chunks();
        m_text.clear();
        CGeoRect box(0, 0, 0, 0);
        bool first = true;
        for (const CTextChunk& chunk : m_chunks) {
            m_text.append(chunk.text.GetText() ? chunk.text.GetText() : u"");
            double b[4];
            ChunkPageBox(chunk, b);
            // The first chunk replaces the zero box instead of being joined to it. Chunks at
            // (10,20,50,30) and (10,32,60,42) give (10,20,60,42); joined with the zero box they
            // would give (0,0,60,42).
            box = first ? CGeoRect(b[0], b[1], b[2], b[3]) : Union(box, b);
            first = false;
        }
        Fill(*unit, -1, box, *record);
        return ZEM_OK;
    }
    int32_t GetRunCount() override { return Unit() ? static_cast<int32_t>(Chunks().size()) : 0; }
    // The index must lie between 0 and GetRunCount() - 1. The text goes into the same buffer
    // FillRecord uses, so filling a record replaces the text an earlier record points at.
    int32_t FillRunRecord(int32_t index, QuirTextRecord* record) override
    {
        CQuirTextUnit* unit = Unit();
        if (!record || !unit)
            return ZEM_E_FAIL;
        const std::vector<CTextChunk>& chunks = Chunks();
        if (index < 0 || static_cast<size_t>(index) >= chunks.size())
            return ZEM_E_INVALID_ARG;
        const CTextChunk& chunk = chunks[static_cast<size_t>(index)];
        m_text.assign(chunk.text.GetText() ? chunk.text.GetText() : u"");
        double b[4];
        ChunkPageBox(chunk, b);
        Fill(*unit, index, CGeoRect(b[0], b[1], b[2], b[3]), *record);
        return ZEM_OK;
    }

private:
    CQuirTextUnit* Unit() const { return m_current ? dynamic_cast<CQuirTextUnit*>(m_current->Unit) : nullptr; }
    // Chunks are made on first use and kept until Next or Reset. The separate flag is needed
    // because a unit without runs leaves the list empty even after it was built.
    const std::vector<CTextChunk>& Chunks()
    {
        CQuirTextUnit* unit = Unit();
        if (m_chunksMade || !unit)
            return m_chunks;
        m_chunksMade = true;
        // Measuring comes before the runs are walked, since the chunks made from them supply the
        // page boxes of the records.
        EnsureMeasured(*unit);
        float transform[6];
        CopyMatrix(m_matrix, transform);
        for (TextRun* run = unit->FirstRun.get(); run; run = run->next.get()) {
            m_chunks.emplace_back();
            MakeChunk(run, m_chunks.back(), transform, unit->ReadDirection);
        }
        return m_chunks;
    }
    static CGeoRect Union(const CGeoRect& a, const double b[4])
    {
        return CGeoRect(std::min(a.left, b[0]), std::min(a.top, b[1]), std::max(a.right, b[2]),
                        std::max(a.bottom, b[3]));
    }
    // The record borrows its text from m_text, so it holds only until the next fill or the
    // enumerator's end. The length counts UTF-16 units: a character outside the basic plane counts
    // as two.
    void Fill(const CQuirTextUnit& unit, int32_t run, const CGeoRect& box, QuirTextRecord& record) const
    {
        record.objectId = m_current->ID;
        record.run = run;
        record.fontId = unit.Font;
        record.size = unit.Size;
        record.box = ToQuirRect(box);
        record.text = m_text.c_str();
        record.length = static_cast<int32_t>(m_text.size());
    }

    std::vector<CTextChunk> m_chunks;
    bool m_chunksMade = false;
    std::u16string m_text;
};

class CPathEnumerator final : public TPageObjectEnumerator<IZemPathEnumerator> {
public:
    explicit CPathEnumerator(void* layers) : TPageObjectEnumerator(layers, kKindPath, false) {}
    // Unlike the text records, the box comes from the page object's boundary. The record holds no
    // pointer into the enumerator's buffers.
    int32_t FillRecord(QuirPathRecord* record) override
    {
        auto* path = m_current ? dynamic_cast<CQuirPath*>(m_current->Unit) : nullptr;
        if (!record || !path)
            return ZEM_E_FAIL;
        record->objectId = m_current->ID;
        record->box = ToQuirRect(GetPageObjectBoundary(*m_current));
        record->stroke = path->Stroke;
        record->fill = path->Fill;
        CopyMatrix(m_matrix, record->matrix);
        return ZEM_OK;
    }
};

class CImageEnumerator final : public TPageObjectEnumerator<IZemImageEnumerator> {
public:
    explicit CImageEnumerator(void* layers) : TPageObjectEnumerator(layers, kKindImage, false) {}
    int32_t FillRecord(QuirImageRecord* record) override
    {
        auto* image = m_current ? dynamic_cast<CQuirImage*>(m_current->Unit) : nullptr;
        if (!record || !image)
            return ZEM_E_FAIL;
        record->objectId = m_current->ID;
        record->box = ToQuirRect(GetPageObjectBoundary(*m_current));
        // Width and height are the image unit's own values, not its size on the page; the box and
        // matrix carry the placement.
        record->width = image->Width;
        record->height = image->Height;
        CopyMatrix(m_matrix, record->matrix);
        return ZEM_OK;
    }
};

// A record of the list, its text (when it has one) kept beside it.
struct TextRecordCopy {
    // The record has to stay the first member: a list node stores the address of the whole copy,
    // and a reader takes that as the address of a QuirTextRecord.
    QuirTextRecord record;
    std::u16string text;
};

void AddTextRecord(CQuirExtractLists::List& list, const QuirTextRecord& record)
{
    auto copy = std::make_shared<TextRecordCopy>();
    copy->record = record;
    copy->text.assign(record.text ? record.text : u"", static_cast<size_t>(record.length));
    // The source pointer leads into the enumerator's buffer, which the next fill overwrites, so it
    // is turned to the copy's own string. This is done inside the shared object, which never moves
    // afterwards; moving a short string could change its address.
    copy->record.text = copy->text.c_str();
    list.records.push_back(copy);
}

template <class Record>
void AddRecord(CQuirExtractLists::List& list, const Record& record)
{
    list.records.push_back(std::make_shared<Record>(record));
}

// Links the nodes of a built list: each node's record is the one beside it.
QuirExtractRecord* LinkList(CQuirExtractLists::List& list)
{
    // All nodes are created before any address is taken, because a later growth of the vector
    // would break the next links. Three records give node 0 to 1 to 2 to null.
    list.nodes.assign(list.records.size(), QuirExtractRecord{nullptr, nullptr});
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        list.nodes[i].record = list.records[i].get();
        list.nodes[i].next = i + 1 < list.nodes.size() ? &list.nodes[i + 1] : nullptr;
    }
    return list.nodes.empty() ? nullptr : list.nodes.data();
}

}  // namespace

// Loads the page to level 2 if needed. Null means that loading failed or there is no content;
// content with no layers still gives a valid address.
void* CQuirPage::ContentLayers()
{
    if (EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return nullptr;
    return &m_part->Content->Layer;
}

template <class Build>
int32_t CQuirPage::BuildExtractList(int32_t index, QuirExtractRecord** list, Build build)
{
    // Cleared before any check, so every failure leaves the caller with a null list.
    if (list)
        *list = nullptr;
    if (!list)
        return ZEM_E_INVALID_ARG;
    if (!CheckPermission(4))
        return 51;
    void* layers = ContentLayers();
    RWLockScope hold(&m_lock, RWLockExclusive);
    try {
        if (!m_extractLists)
            m_extractLists = std::make_shared<CQuirExtractLists>();
        CQuirExtractLists::List& target = m_extractLists->lists[index];
        // Frees the slot's previous list, so pointers from an earlier call of the same getter end
        // here, even when this call then fails for lack of content.
        target = CQuirExtractLists::List();
        if (!layers)
            return ZEM_E_FAIL;
        build(layers, target);
        *list = LinkList(target);
    } catch (const std::bad_alloc&) {
        // Drops the partly built list. The caller's pointer is still null, as it is set only once
        // linking has succeeded.
        if (m_extractLists)
            m_extractLists->lists[index] = CQuirExtractLists::List();
        return ZEM_E_NO_MEMORY;
    }
    // An empty list counts as failure, so a page without matching objects returns the same code as
    // one without content.
    return *list ? ZEM_OK : ZEM_E_FAIL;
}

// Gives one record for each text unit, with run -1, not one for each run.
int32_t CQuirPage::GetTextRunRecords(QuirExtractRecord** list)
{
    return BuildExtractList(0, list, [](void* layers, CQuirExtractLists::List& out) {
        CTextUnitEnumerator walk(layers);
        QuirTextRecord record{};
        while (walk.Next())
            if (walk.FillRecord(&record) == ZEM_OK)
                AddTextRecord(out, record);
    });
}

// Gives one record for each text run, numbered from 0 within its unit.
int32_t CQuirPage::GetTextLineRecords(QuirExtractRecord** list)
{
    return BuildExtractList(1, list, [](void* layers, CQuirExtractLists::List& out) {
        CTextUnitEnumerator walk(layers);
        QuirTextRecord record{};
        while (walk.Next()) {
            const int32_t runs = walk.GetRunCount();
            for (int32_t i = 0; i < runs; ++i)
                if (walk.FillRunRecord(i, &record) == ZEM_OK)
                    AddTextRecord(out, record);
        }
    });
}

int32_t CQuirPage::GetPathRecords(QuirExtractRecord** list)
{
    return BuildExtractList(2, list, [](void* layers, CQuirExtractLists::List& out) {
        CPathEnumerator walk(layers);
        QuirPathRecord record{};
        while (walk.Next())
            if (walk.FillRecord(&record) == ZEM_OK)
                AddRecord(out, record);
    });
}

int32_t CQuirPage::GetImageRecords(QuirExtractRecord** list)
{
    return BuildExtractList(3, list, [](void* layers, CQuirExtractLists::List& out) {
        CImageEnumerator walk(layers);
        QuirImageRecord record{};
        while (walk.Next())
            if (walk.FillRecord(&record) == ZEM_OK)
                AddRecord(out, record);
    });
}

// The kind and deep arguments reach only the plain object enumerator; the other three use their
// own constants and stay flat. Null stands alike for refused permission, missing content and lack
// of memory.
template <class Enumerator>
Enumerator* CQuirPage::NewEnumerator(bool needsExtract, int32_t kind, bool deep)
{
    if (needsExtract && !CheckPermission(4))
        return nullptr;
    void* layers = ContentLayers();
    if (!layers)
        return nullptr;
    RWLockScope hold(&m_lock, RWLockShared);
    try {
        // The branches must be chosen at compile time: each returns a different class, which would
        // not convert to the interface of the other instantiations.
        if constexpr (std::is_same_v<Enumerator, IZemObjectEnumerator>)
            return new CPlainObjectEnumerator(layers, kind, deep);
        else if constexpr (std::is_same_v<Enumerator, IZemTextUnitEnumerator>)
            return new CTextUnitEnumerator(layers);
        else if constexpr (std::is_same_v<Enumerator, IZemPathEnumerator>)
            return new CPathEnumerator(layers);
        else
            return new CImageEnumerator(layers);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The text, path and image enumerators require permission 4, as the record lists do; the object
// enumerators below do not check it.
IZemTextUnitEnumerator* CQuirPage::NewTextEnumerator() { return NewEnumerator<IZemTextUnitEnumerator>(true, 12, false); }
void CQuirPage::ReleaseTextEnumerator(IZemTextUnitEnumerator* enumerator) { delete enumerator; }
IZemPathEnumerator* CQuirPage::NewPathEnumerator() { return NewEnumerator<IZemPathEnumerator>(true, 13, false); }
void CQuirPage::ReleasePathEnumerator(IZemPathEnumerator* enumerator) { delete enumerator; }
IZemImageEnumerator* CQuirPage::NewImageEnumerator() { return NewEnumerator<IZemImageEnumerator>(true, 15, false); }
void CQuirPage::ReleaseImageEnumerator(IZemImageEnumerator* enumerator) { delete enumerator; }

// The plain and flat enumerators stay out of composite units; the deep one
// walks into them.
IZemObjectEnumerator* CQuirPage::NewObjectEnumerator(int32_t kind)
{
    return NewEnumerator<IZemObjectEnumerator>(false, kind, false);
}

IZemObjectEnumerator* CQuirPage::NewFlatObjectEnumerator(int32_t kind)
{
    return NewEnumerator<IZemObjectEnumerator>(false, kind, false);
}

IZemObjectEnumerator* CQuirPage::NewDeepObjectEnumerator(int32_t kind)
{
    return NewEnumerator<IZemObjectEnumerator>(false, kind, true);
}

// Frees the enumerator only; the objects Next returned belong to the page.
void CQuirPage::ReleaseObjectEnumerator(IZemObjectEnumerator* enumerator) { delete enumerator; }
