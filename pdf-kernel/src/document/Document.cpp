// Opening documents and walking the page tree.
#include "hul/Document.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/ContentStream.h"
#include "content/ContentResources.h"
#include "content/DocObjectCache.h"
#include "content/TextPage.h"
#include "document/NameTreeNodes.h"
#include "document/NamedDestinations.h"
#include "hul/PdfFontEmbedRegistry.h"
#include "hul/PdfParser.h"
#include "writer/ContentResourceRef.h"
#include "writer/FontEmbedRewriter.h"

namespace {

// The header must lie within the first bytes of the file.
constexpr int64_t kHeaderWindow = 1024;
// The media box used when neither a page nor an ancestor gives a usable one: 612 by 792 units, at
// 72 units an inch 8.5 by 11 inches.
constexpr double kLetter[4] = {0, 0, 612, 792};

// A rectangle array as x0, y0, x1, y1 with x0 <= x1 and y0 <= y1.
bool ReadRect(const CHULObjectHandle& value, double out[4])
{
    // Nothing is written to out until all four entries have proved to be numbers. WalkPages relies
    // on this: after a failed read its copy of the inherited box still stands.
    if (value.GetType() != PDFOBJ_ARRAY || value.ArrayGetCount() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        CHULObjectHandle item = value.ArrayGetAt(i);
        if (!item.IsNumber())
            return false;
        v[i] = item.GetNumber();
    }
    // Any two opposite corners are accepted: 612 792 0 0 comes out as 0 0 612 792.
    out[0] = std::min(v[0], v[2]);
    out[1] = std::min(v[1], v[3]);
    out[2] = std::max(v[0], v[2]);
    out[3] = std::max(v[1], v[3]);
    return true;
}

CHULObjectHandle RectValue(const double rect[4], CILXRefTable* owner)
{
    CHULObjectHandle array;
    array.InitArray(owner, false, -1, 0);
    for (int i = 0; i < 4; ++i) {
        // So 612.0 goes out as the integer 612 and 595.28 as a real. The range test must come
        // before the cast, which is undefined for a double that int32_t cannot hold.
        CHULObjectHandle number;
        // Whole values inside the integer range are written as integers.
        if (std::abs(rect[i]) < 2147483647.0 && rect[i] == std::trunc(rect[i]))
            number.InitInteger(static_cast<int32_t>(rect[i]));
        else
            number.InitReal(rect[i]);
        array.ArrayAdd(number);
    }
    return array;
}

// Converts count values in place, each on its own, so one helper serves points (2) and rectangles
// (4). The lambdas passed in call the method with a double, which selects its one-value overload.
void ConvertPoint(double* point, double (*convert)(const CDLPage*, double), const CDLPage* page, int count)
{
    for (int i = 0; i < count; ++i)
        point[i] = convert(page, point[i]);
}

}  // namespace

CDLPage::CDLPage(CDLDoc* doc, int32_t index, const CHULObjectHandle& dict, const CHULObjectHandle& resources,
                 const double mediaBox[4], const double cropBox[4], bool hasCropBox, int32_t rotate)
    : m_doc(doc), m_index(index), m_dict(dict), m_resources(resources), m_hasCropBox(hasCropBox)
{
    std::copy_n(mediaBox, 4, m_mediaBox);
    std::copy_n(cropBox, 4, m_cropBox);
    // In C++ the remainder of a negative number is negative, hence the added turn: -90 becomes
    // 270, and 450 becomes 90. A value such as 45 is kept, and GetBox treats it as unturned.
    m_rotate = ((rotate % 360) + 360) % 360;
    CHULObjectHandle unit = m_dict.DictGet(PdfNames::UserUnit);
    // A UserUnit of 0 or less would divide by zero: take 1.
    if (unit.IsNumber() && unit.GetNumber() > 0)
        m_userUnit = unit.GetNumber();
    RWLock_Create(&m_lock);
}

CDLPage::~CDLPage()
{
    RWLock_Destroy(m_lock);
}

void CDLPage::UnitsToInches(double* point2) const
{
    ConvertPoint(point2, [](const CDLPage* p, double v) { return p->UnitsToInches(v); }, this, 2);
}

void CDLPage::UnitsToInchesRect(double* rect4) const
{
    ConvertPoint(rect4, [](const CDLPage* p, double v) { return p->UnitsToInches(v); }, this, 4);
}

void CDLPage::UnitsToMillimetres(double* point2) const
{
    ConvertPoint(point2, [](const CDLPage* p, double v) { return p->UnitsToMillimetres(v); }, this, 2);
}

void CDLPage::UnitsToMillimetresRect(double* rect4) const
{
    ConvertPoint(rect4, [](const CDLPage* p, double v) { return p->UnitsToMillimetres(v); }, this, 4);
}

void CDLPage::InchesToUnits(double* point2) const
{
    ConvertPoint(point2, [](const CDLPage* p, double v) { return p->InchesToUnits(v); }, this, 2);
}

void CDLPage::InchesToUnitsRect(double* rect4) const
{
    ConvertPoint(rect4, [](const CDLPage* p, double v) { return p->InchesToUnits(v); }, this, 4);
}

void CDLPage::MillimetresToUnits(double* point2) const
{
    ConvertPoint(point2, [](const CDLPage* p, double v) { return p->MillimetresToUnits(v); }, this, 2);
}

void CDLPage::MillimetresToUnitsRect(double* rect4) const
{
    ConvertPoint(rect4, [](const CDLPage* p, double v) { return p->MillimetresToUnits(v); }, this, 4);
}

// The result is left, top, right, bottom with y growing upwards, so out[3] is the lower edge. Take
// a media box 0 0 612 792 and a crop box 10 20 600 780. Kind 0 gives the media box measured from
// the visible corner, {-10, 772, 602, -20}; kind 1 the visible size, {0, 760, 590, 0}; kind 2 the
// visible box itself, {10, 780, 600, 20}. A bad kind or a null out returns false and writes
// nothing.
bool CDLPage::GetBox(int32_t kind, double out[4]) const
{
    if (out == nullptr || kind < 0 || kind > 2)
        return false;
    const double* visible = m_hasCropBox ? m_cropBox : m_mediaBox;
    const bool turned = m_rotate == 90 || m_rotate == 270;
    switch (kind) {
    case 0:
        out[0] = m_mediaBox[0] - visible[0];
        out[3] = m_mediaBox[1] - visible[1];
        out[2] = m_mediaBox[2] - visible[0];
        out[1] = m_mediaBox[3] - visible[1];
        break;
    case 1:
        out[0] = 0;
        out[3] = 0;
        out[2] = visible[2] - visible[0];
        out[1] = visible[3] - visible[1];
        break;
    default:
        out[0] = visible[0];
        out[3] = visible[1];
        out[2] = visible[2];
        out[1] = visible[3];
        // Returns before the swap below: kind 2 stays in unrotated page coordinates whatever
        // m_rotate holds.
        return true;
    }
    // A quarter turn exchanges width and height: for kind 1, {0, 760, 590, 0} becomes {0, 590,
    // 760, 0}.
    if (turned)
        std::swap(out[1], out[2]);
    return true;
}

bool CDLPage::GetParentRef(int32_t* number, int32_t* generation) const
{
    // The raw entry is read because a resolved one would no longer be a reference to take the
    // numbers from. Without a reference the outputs become 0; either pointer may be null.
    CHULObjectHandle parent = m_dict.DictGetRaw(PdfNames::Parent);
    const bool isRef = parent.GetType() == PDFOBJ_REFERENCE;
    if (number)
        *number = isRef ? parent.GetRefObjNum() : 0;
    if (generation)
        *generation = isRef ? parent.GetRefGenNum() : 0;
    return isRef;
}

// Returns a page dictionary that stands without its ancestors, built on the first call and kept in
// m_pageForWriting for later ones. The exclusive lock keeps two threads from each building one.
// SaveTo writes this dictionary in place of the page object in the file.
CHULObjectHandle CDLPage::GetResources()
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!m_pageForWriting.IsNone())
        return m_pageForWriting;
    CILXRefTable* owner = m_doc->GetXRef();
    CHULObjectHandle page;
    // The original object number is kept, so references from the page tree lead to this dictionary
    // once SaveTo has put it among its overrides.
    page.InitDictionary(owner, true, m_dict.GetObjNum(), m_dict.GetGenNum());
    // Raw values are copied, so references stay references and their targets are not pulled into
    // the page.
    for (int32_t i = 0; i < m_dict.DictGetCount(); ++i)
        page.DictSet(m_dict.DictGetKeyAt(i), m_dict.DictGetRawValueAt(i));
    // Resources, boxes and turn may come from an ancestor node, so the effective values found by
    // WalkPages are set on the page itself. The crop box is the one already clipped to the media
    // box.
    if (!m_resources.IsNone())
        page.DictSet(PdfNames::Resources, m_resources);
    page.DictSetByName("MediaBox", RectValue(m_mediaBox, owner));
    if (m_hasCropBox)
        page.DictSetByName("CropBox", RectValue(m_cropBox, owner));
    if (m_rotate != 0) {
        CHULObjectHandle rotate;
        rotate.InitInteger(m_rotate);
        page.DictSet(PdfNames::Rotate, rotate);
    }
    m_pageForWriting = page;
    return page;
}

// Gives a none handle until GetResources has run for this page; SaveTo tells by that which pages
// to override.
CHULObjectHandle CDLPage::GetPageForWriting() const
{
    RWLockScope lock(m_lock, RWLockShared);
    return m_pageForWriting;
}

CDLDoc::CDLDoc() : m_fontEmbedRewriter(std::make_unique<CPdfFontEmbedRewriter>()) {}

CDLDoc::~CDLDoc()
{
    Close();
}

// Only the pointer to file is stored, so the caller must keep it alive until Close. Each false
// return leaves the document closed, including one that was open before the call.
bool CDLDoc::OpenDoc(IHULCBFileOP* file, int32_t, int32_t cacheStreams)
{
    Close();
    if (file == nullptr)
        return false;
    const int64_t size = file->GetSize();
    if (size <= 0)
        return false;
    char head[kHeaderWindow + 1] = {};
    file->Seek(0, 0);
    const int64_t got = file->Read(head, kHeaderWindow);
    if (got < 5)
        return false;
    int64_t header = -1;
    // The bound keeps memcmp within the bytes read: in a full window of 1024 the last start tried
    // is 1019.
    for (int64_t i = 0; i + 5 <= got; ++i) {
        if (std::memcmp(head + i, "%PDF-", 5) == 0) {
            header = i;
            break;
        }
    }
    if (header < 0)
        return false;
    m_file = file;
    m_stream = new CPDFFileDataStream(file, header, -1, size, CHULObjectHandle(), 65536);
    // The document's own reference, given back by the Release in Close.
    m_stream->AddRef();
    m_xref = std::make_unique<CILXRefTable>(m_stream, cacheStreams != 0);
    // A table that is not ok skips the password step and is turned away by the second IsOk test.
    if (m_xref->IsOk() && m_xref->IsStandardSecurity()) {
        char16_t path[260] = {};
        file->GetFilePath(path);
        // Ends the text even if GetFilePath filled all 260 units.
        path[259] = u'\0';
        m_xref->Authenticate(path, PdfGetPasswordCallback());
    }
    if (!m_xref->IsOk()) {
        Close();
        return false;
    }
    // Each opening makes a new table, so the stored pairs are replayed into it. Close does not
    // clear them: pairs set before opening, or during an earlier document, apply too.
    for (const auto& [value, kind] : m_filterKindMap)
        m_xref->SetFilterKind(kind, value);
    m_catalog = std::make_unique<CDLCatalog>();
    m_catalog->Parse(m_xref.get());
    m_objectCache = std::make_unique<CPdfDocObjectCache>(m_xref.get(), m_xref->GetNameTable());
    return true;
}

bool CDLDoc::OpenFile(const char16_t* path)
{
    Close();
    auto file = std::make_unique<CHULStdioFileOP>(path);
    if (!file->IsOpen())
        return false;
    // OpenDoc starts with Close, which resets m_ownedFile. The file is therefore handed over only
    // afterwards; stored earlier, it would be destroyed before OpenDoc read it. On failure the
    // local pointer frees it.
    if (!OpenDoc(file.get(), 0, 1))
        return false;
    m_ownedFile = std::move(file);
    return true;
}

// The order matters: pages, caches and catalog were built over the cross-reference table and go
// before it, the table goes before the stream it reads, and the owned file goes last because the
// stream was made over it. Calling this on a closed document is harmless, as OpenDoc does.
void CDLDoc::Close()
{
    m_changes.clear();
    m_nextRealNumber = 0;
    m_danglingNumbers.clear();
    DropNewObjects();
    m_pages.clear();
    m_pageIndex.clear();
    {
        std::lock_guard names(m_destinationNamesLock);
        m_destinationNames.reset();
        m_namedDestinations.reset();
    }
    {
        std::lock_guard registry(m_fontRegistryLock);
        m_fontRegistry.reset();
    }
    m_objectCache.reset();
    m_allFontPagesAsked = false;
    m_pagesLoaded = false;
    m_catalog.reset();
    m_info.reset();
    m_infoRead = false;
    m_xref.reset();
    if (m_stream)
        m_stream->Release();
    m_stream = nullptr;
    m_file = nullptr;
    m_ownedFile.reset();
}

void CDLDoc::SetBlockCallback(HULBlockCallback callback, void* reader)
{
    m_blockCallback = callback;
    m_blockReader = reader;
}

void CDLDoc::SetFilterKindMap(const int32_t* pairs, int32_t count)
{
    if (pairs == nullptr)
        return;
    // Pairs are value, then kind, while SetFilterKind takes the kind first. An odd last element is
    // ignored: a count of 5 gives two pairs.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        m_filterKindMap.emplace_back(pairs[i], pairs[i + 1]);
        if (m_xref)
            m_xref->SetFilterKind(pairs[i + 1], pairs[i]);
    }
}

const PdfDocInfo* CDLDoc::GetDocInfo()
{
    if (m_infoRead || !m_xref)
        return m_info.get();
    // Set before the work, so a document without any information is not searched again on each
    // call.
    m_infoRead = true;
    m_info.reset(m_xref->GetDocInfo());
    auto record = m_info ? std::move(m_info) : std::make_unique<PdfDocInfo>();
    CHULObjectHandle metadata = GetCatalog().DictGet(PdfNames::Metadata);
    CPdfStreamRef data(metadata.GetType() == PDFOBJ_STREAM ? metadata.GetStream() : nullptr, false);
    if (data) {
        // XMP packets are small; a larger stream is read no further than this.
        constexpr int64_t kMaxXmp = 4 << 20;
        std::string xml;
        char block[4096];
        int64_t got = 0;
        data->Rewind();
        while (static_cast<int64_t>(xml.size()) < kMaxXmp && data->Read(block, sizeof(block), &got) && got > 0)
            xml.append(block, static_cast<size_t>(got));
        PdfFillInfoFromXmp(xml, record.get());
    }
    bool any = false;
    for (int32_t field = 0; field < PDFINFO_COUNT; ++field)
        any = any || record->Has(field);
    // m_info is null here, either moved from or never set, so a record with no field filled makes
    // the method return null.
    if (any)
        m_info = std::move(record);
    return m_info.get();
}

void CDLDoc::GetFileID(char out[33])
{
    if (!m_xref) {
        out[0] = '\0';
        return;
    }
    m_xref->GetFileID(out);
}

CHULObjectHandle CDLDoc::GetCatalog()
{
    if (!m_xref)
        return CHULObjectHandle::Null();
    return m_xref->Fetch(m_xref->GetRootNum(), m_xref->GetRootGen());
}

int32_t CDLDoc::GetPageCount()
{
    LoadPages();
    return static_cast<int32_t>(m_pages.size());
}

// Page numbers count from 1: number 1 is index 0, and number 0 becomes index -1 and gives null.
CDLPage* CDLDoc::GetPage(int32_t number)
{
    return GetPageAt(number - 1);
}

CDLPage* CDLDoc::GetPageAt(int32_t index)
{
    LoadPages();
    if (index < 0 || index >= static_cast<int32_t>(m_pages.size()))
        return nullptr;
    return m_pages[index].get();
}

void CDLDoc::LoadPages()
{
    if (m_pagesLoaded || !m_xref)
        return;
    // Set before the walk, so a catalog that is no dictionary leaves zero pages and is not tried
    // again until Close clears the flag.
    m_pagesLoaded = true;
    CHULObjectHandle catalog = GetCatalog();
    if (catalog.GetType() != PDFOBJ_DICTIONARY)
        return;
    std::set<int32_t> seen;
    WalkPages(catalog.DictGetRaw(PdfNames::Pages), 0, CHULObjectHandle(), kLetter, nullptr, 0, &seen);
}

// Walks depth first, so m_pages fills in reading order. Each level works on its own copies of the
// inherited values, so a box or turn set in one branch does not reach its siblings.
void CDLDoc::WalkPages(const CHULObjectHandle& nodeRef, int32_t depth, const CHULObjectHandle& resources,
                       const double* mediaBox, const double* cropBox, int32_t rotate, std::set<int32_t>* seen)
{
    if (depth > kMaxTreeDepth)
        return;
    // Only references can be recorded; a node written directly in Kids has no number, and the
    // depth limit bounds those.
    if (nodeRef.GetType() == PDFOBJ_REFERENCE && !seen->insert(nodeRef.GetRefObjNum()).second)
        return;  // a node met before: a loop or a shared kid
    CHULObjectHandle node = nodeRef.Resolved(m_xref.get());
    if (node.GetType() != PDFOBJ_DICTIONARY)
        return;

    CHULObjectHandle inheritedResources = resources;
    CHULObjectHandle ownResources = node.DictGet(PdfNames::Resources);
    if (ownResources.GetType() == PDFOBJ_DICTIONARY)
        inheritedResources = ownResources;
    double media[4];
    double crop[4];
    std::copy_n(mediaBox, 4, media);
    const bool hadCrop = cropBox != nullptr;
    if (hadCrop)
        std::copy_n(cropBox, 4, crop);
    ReadRect(node.DictGetResolvedByName("MediaBox"), media);
    // ReadRect stands first on purpose: after hadCrop the || would skip it, and a node's own crop
    // box would be lost under an inherited one.
    const bool hasCrop = ReadRect(node.DictGetResolvedByName("CropBox"), crop) || hadCrop;
    CHULObjectHandle ownRotate = node.DictGet(PdfNames::Rotate);
    if (ownRotate.IsNumber()) {
        // A turn outside the int range (or not a number) is damage: no turn.
        const double turn = ownRotate.GetNumber();
        rotate = std::fabs(turn) < 1e9 ? static_cast<int32_t>(turn) : 0;
    }

    CHULObjectHandle kids = node.DictGet(PdfNames::Kids);
    CHULObjectHandle type = node.DictGet(PdfNames::Type);
    const bool isPage = type.GetType() == PDFOBJ_NAME && type.IsNameEqual(PdfNames::Page);
    // A node without a Kids array counts as a page even if Type is absent, and Type Page wins over
    // a Kids array.
    if (kids.GetType() == PDFOBJ_ARRAY && !isPage) {
        for (int32_t i = 0; i < kids.ArrayGetCount(); ++i)
            WalkPages(kids.ArrayGetRawAt(i), depth + 1, inheritedResources, media, hasCrop ? crop : nullptr, rotate,
                      seen);
        return;
    }
    if (hasCrop) {
        // The visible box lies within the media box.
        crop[0] = std::max(crop[0], media[0]);
        crop[1] = std::max(crop[1], media[1]);
        crop[2] = std::min(crop[2], media[2]);
        crop[3] = std::min(crop[3], media[3]);
    }
    // The size before the push is the new page's index from 0. Without a crop box, crop was never
    // filled, so media is passed instead.
    m_pages.push_back(std::make_unique<CDLPage>(this, static_cast<int32_t>(m_pages.size()), node, inheritedResources,
                                                media, hasCrop ? crop : media, hasCrop, rotate));
}
