// The modify document: a new file of pages of one source document,
// rearranged by one operation.
#include "writer/ModifyDoc.h"

#include "hul/Document.h"

bool PdfNormaliseAngle(int32_t angle, int32_t* out)
{
    // The % operator keeps the sign of its left operand, hence the second turn: -450 % 360 is -90,
    // plus 360 is 270. An angle of 360 comes out as 0.
    const int32_t turned = ((angle % 360) + 360) % 360;
    if (turned % 90 != 0)
        return false;
    *out = turned;
    return true;
}

// The new angle adds to the old one: 270 already there plus 180 gives 450, written as 90. The old
// entry is removed before the sum is known, so a sum of 0 leaves no Rotate behind.
void PdfRotatePageDict(const CHULObjectHandle& page, int32_t angle)
{
    if (angle == 0)
        return;
    CHULObjectHandle rotate = page.DictGetRaw(PdfNames::Rotate);
    int32_t old = 0;
    if (rotate.GetType() == PDFOBJ_INTEGER) {
        old = rotate.GetInteger();
        page.DictRemove(PdfNames::Rotate);
    }
    int32_t sum = ((old + angle) % 360 + 360) % 360;
    if (sum > 0) {
        CHULObjectHandle value;
        value.InitInteger(sum);
        page.DictSet(PdfNames::Rotate, value);
    }
}

// The structure and the copier both write through m_writer. The copier also gets the page tree's
// number, because each copied page must name the new tree as its Parent.
CHULModifyDoc::CHULModifyDoc(CDLDoc* source, IHULCBFileOP* output)
    : m_source(source), m_writer(output), m_structure(&m_writer),
      m_copier(&m_writer, CPdfDocumentStructure::kPageTreeNumber)
{
    // The catalog and the page tree use constant numbers instead of allocated ones, so allocation
    // starts at 3.
    m_writer.SetNextNumber(3);
}

void* CHULModifyDoc::GetInterface(int32_t kind)
{
    // The cast fixes which base pointer goes into the void*, so the caller must turn it back into
    // an IHULModifyDoc* and nothing else.
    return kind == 6 || kind == 0 ? static_cast<IHULModifyDoc*>(this) : nullptr;
}

// Lets an object run one operation only. The flag is set before the header is written, so a failed
// header uses the object up too.
bool CHULModifyDoc::Begin()
{
    if (m_used)
        return false;
    m_used = true;
    // Each document has its own map because the same object number can occur in both. They share
    // one miss number, so references that neither map knows end at the same place.
    m_sourceMap = std::make_unique<CPdfNumberMap>();
    m_secondMap = std::make_unique<CPdfNumberMap>();
    m_sourceMap->SetMissSource(&m_writer, &m_missNumber);
    m_secondMap->SetMissSource(&m_writer, &m_missNumber);
    return m_writer.WriteHeader();
}

// Copies one page with what it reaches, in a fixed order: collect, number, write the page, write
// the rest. Numbers come before any writing because references are translated while a value is
// written. A missing page returns false without touching the output.
bool CHULModifyDoc::CopyPage(CDLDoc* document, CPdfNumberMap* map, int32_t number, int32_t angle)
{
    if (!document || m_writer.Failed())
        return false;
    CDLPage* page = document->GetPage(number);
    if (!page)
        return false;
    int32_t parent = 0;
    int32_t generation = 0;
    page->GetParentRef(&parent, &generation);
    CPdfObjectCollector collector(document->GetXRef());
    m_copier.PrepareCollector(&collector, map, parent);
    // The handle from GetResources serves as the page dictionary here: it is walked, rotated and
    // written as the page.
    CHULObjectHandle dict = page->GetResources();
    // The copy keeps the source's object and generation number, since the collector and the number
    // map both identify the page by them.
    if (angle != 0) {
        // The rotation is written, the page object's dictionary kept.
        dict = PdfCopyDict(dict, true, dict.GetObjNum(), dict.GetGenNum());
        PdfRotatePageDict(dict, angle);
    }
    collector.Visit(dict);
    m_copier.AssignNumbers(&collector, map);
    int32_t written = 0;
    // WritePage refuses a page whose number is already written, so the page list gains an entry
    // only for a page written by this call.
    if (m_copier.WritePage(dict, parent, map, &written))
        m_structure.Pages().push_back(written);
    m_copier.WriteCollected(&collector, map);
    return !m_writer.Failed();
}

// Runs before the page is copied, so the callback hears of the page about to be handled. A null
// callback is allowed.
void CHULModifyDoc::Step(HULModifyCallback callback, int32_t userData, int32_t step, int32_t total)
{
    if (callback)
        callback(static_cast<uint16_t>(step), static_cast<uint16_t>(total), userData);
}

// Writes what depends on the finished page list. The maps must last until names and fields are
// collected, as these are translated from source numbers to new ones, and the trailer comes last
// because it closes the file.
bool CHULModifyDoc::Finish(CDLDoc* second, bool names, bool secondFields)
{
    m_structure.WritePageTree();
    if (names) {
        m_structure.CollectDocumentNames(m_source, m_sourceMap.get());
        if (second)
            m_structure.CollectDocumentNames(second, m_secondMap.get());
    }
    m_structure.WriteNamesDictionary();
    m_structure.CollectFields(m_source, m_sourceMap.get());
    if (second && secondFields)
        m_structure.CollectFields(second, m_secondMap.get());
    m_structure.WriteAcroForm();
    m_structure.WriteCatalog();
    m_writer.WriteTrailer(CPdfDocumentStructure::kCatalogNumber);
    m_sourceMap.reset();
    m_secondMap.reset();
    return !m_writer.Failed();
}

int32_t CHULModifyDoc::SourcePages() const
{
    return m_source ? m_source->GetPageCount() : 0;
}

// The arguments are checked before Begin, so a rejected call leaves the object usable. The results
// of CopyPage are not looked at: a page that does not exist is left out, and only a failed writer
// makes the whole operation fail.
bool CHULModifyDoc::KeepPages(const PageRange* ranges, int32_t count, int32_t angle, HULModifyCallback callback,
                              int32_t userData)
{
    int32_t turn = 0;
    if (!PdfNormaliseAngle(angle, &turn) || (count > 0 && !ranges) || !Begin())
        return false;
    for (int32_t r = 0; r < count; ++r) {
        // Progress restarts with each range: for pages 4 to 6 the steps are 1, 2 and 3 of 3.
        const int32_t total = ranges[r].last - ranges[r].first + 1;
        for (int32_t p = ranges[r].first; p <= ranges[r].last; ++p) {
            Step(callback, userData, p - ranges[r].first + 1, total);
            CopyPage(m_source, m_sourceMap.get(), p, turn);
        }
    }
    return Finish(nullptr, true, false);
}

bool CHULModifyDoc::RemovePages(int32_t first, int32_t last, HULModifyCallback callback, int32_t userData)
{
    if (!Begin())
        return false;
    const int32_t n = SourcePages();
    // The range is clipped to the document for the progress total. With 10 pages, removing 8 to 12
    // counts 10 - 8 + 1 = 3, so the total is 7; a range beyond the end gives a negative count,
    // taken as 0 below.
    const int32_t removed = last >= first ? std::min(last, n) - std::max(first, 1) + 1 : 0;
    const int32_t total = n - std::max(removed, 0);
    int32_t step = 0;
    for (int32_t p = 1; p <= n; ++p) {
        if (p >= first && p <= last)
            continue;
        Step(callback, userData, ++step, total);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    return Finish(nullptr, true, false);
}

// The page at the insertion point is copied on its own, before or after the second document's
// pages. With 5 pages, at = 3 and 2 new ones, the order is 1 2 3 A B 4 5 when after is set, else 1
// 2 A B 3 4 5. The angle turns only the inserted pages.
bool CHULModifyDoc::InsertPages(CDLDoc* second, int32_t at, int32_t angle, bool after, HULModifyCallback callback,
                                int32_t userData)
{
    int32_t turn = 0;
    if (!PdfNormaliseAngle(angle, &turn) || !Begin())
        return false;
    const int32_t n = SourcePages();
    const int32_t m = second ? second->GetPageCount() : 0;
    const int32_t total = n + m;
    int32_t step = 0;
    for (int32_t p = 1; p < at && p <= n; ++p) {
        Step(callback, userData, ++step, total);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    if (after) {
        Step(callback, userData, ++step, total);
        CopyPage(m_source, m_sourceMap.get(), at, 0);
    }
    for (int32_t q = 1; q <= m; ++q) {
        Step(callback, userData, ++step, total);
        CopyPage(second, m_secondMap.get(), q, turn);
    }
    if (!after) {
        Step(callback, userData, ++step, total);
        CopyPage(m_source, m_sourceMap.get(), at, 0);
    }
    for (int32_t p = std::max(at + 1, 1); p <= n; ++p) {
        Step(callback, userData, ++step, total);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    return Finish(second, true, true);
}

bool CHULModifyDoc::ReplacePages(CDLDoc* second, int32_t first, int32_t last, int32_t from, int32_t angle,
                                 HULModifyCallback callback, int32_t userData)
{
    int32_t turn = 0;
    const int32_t m = second ? second->GetPageCount() : 0;
    // The second document must have at least as many pages as the range replaces.
    if (!PdfNormaliseAngle(angle, &turn) || m < last - first + 1 || m_used)
        return false;
    if (!Begin())
        return false;
    const int32_t n = SourcePages();
    int32_t step = 0;
    for (int32_t p = 1; p < first && p <= n; ++p) {
        Step(callback, userData, ++step, n);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    // Replaces page for page, which keeps the total at n: first = 3, last = 4 and from = 7 put
    // pages 7 and 8 of the second document in place of 3 and 4.
    for (int32_t q = from; q <= from + (last - first); ++q) {
        Step(callback, userData, ++step, n);
        CopyPage(second, m_secondMap.get(), q, turn);
    }
    for (int32_t p = std::max(last + 1, 1); p <= n; ++p) {
        Step(callback, userData, ++step, n);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    return Finish(second, true, true);
}

bool CHULModifyDoc::RotatePages(int32_t first, int32_t last, int32_t angle, HULModifyCallback callback,
                                int32_t userData)
{
    int32_t turn = 0;
    if (!PdfNormaliseAngle(angle, &turn) || !Begin())
        return false;
    const int32_t n = SourcePages();
    for (int32_t p = 1; p <= n; ++p) {
        Step(callback, userData, p, n);
        // Pages outside the range get angle 0, for which CopyPage writes the dictionary as it is.
        CopyPage(m_source, m_sourceMap.get(), p, p >= first && p <= last ? turn : 0);
    }
    return Finish(nullptr, true, false);
}

bool CHULModifyDoc::SaveCopy(HULModifyCallback callback, int32_t userData)
{
    if (!Begin())
        return false;
    const int32_t n = SourcePages();
    for (int32_t p = 1; p <= n; ++p) {
        Step(callback, userData, p, n);
        CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    // Document names are not collected for a plain copy, while form fields still are.
    return Finish(nullptr, false, false);
}

bool CHULModifyDoc::SubstitutePages(CDLDoc* second, const PageSubstitution* table, int32_t count,
                                    HULModifyCallback callback, int32_t userData)
{
    const int32_t n = SourcePages();
    // The table needs exactly one entry for each source page.
    if (!table || count != n || m_used)
        return false;
    if (!Begin())
        return false;
    const int32_t m = second ? second->GetPageCount() : 0;
    for (int32_t p = 1; p <= n; ++p) {
        Step(callback, userData, p, n);
        // The table counts from 0 and pages from 1. An entry outside 1 to m keeps the source's own
        // page, so without a second document (m = 0) all pages stay.
        const int32_t q = table[p - 1].page;
        if (q >= 1 && q <= m)
            CopyPage(second, m_secondMap.get(), q, 0);
        else
            CopyPage(m_source, m_sourceMap.get(), p, 0);
    }
    return Finish(second, true, false);
}
