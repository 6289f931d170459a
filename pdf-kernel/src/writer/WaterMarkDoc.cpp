// The watermark document: the pages of a target document with the first page
// of a watermark document drawn under each page of a range.
#include "writer/WaterMarkDoc.h"

#include <cstring>

#include "hul/Document.h"
#include "hul/PdfBodies.h"
#include "qob/QOBEstimate.h"

namespace {

using Mixed = CHULWaterMarkDoc::Mixed;

// Writes a new PDF holding the target's pages, with a watermark page's content and resources
// merged into those that are stamped. StampWaterMarks registers the target as source 0 and the
// watermarks after it, then WriteStampedDocument copies each watermark's first page, writes the
// target pages and closes with the document-level objects. Each source has its own number map,
// while all output goes through the shared m_writer. A stamped page mixes values of two documents,
// so it is composed as a Mixed tree whose leaves carry the map to be written with, and WriteMixed
// puts it out.
Mixed Leaf(const CHULObjectHandle& value, IPdfRenumberMap* map)
{
    Mixed m;
    m.value = value;
    m.map = map;
    return m;
}

// The pointer test settles names of one document quickly; the text comparison is needed across
// documents. A null key equals only another null.
bool SameKey(PdfNameAtom a, PdfNameAtom b)
{
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

// Sets key in a composed dictionary (keys compare by their text: each
// document interns its own names).
void SetEntry(Mixed* dict, PdfNameAtom key, Mixed value, bool replace)
{
    value.key = key;
    for (auto& entry : dict->items) {
        if (SameKey(entry.key, key)) {
            if (replace)
                entry = std::move(value);
            return;
        }
    }
    dict->items.push_back(std::move(value));
}

// A composed copy of a dictionary: its entries through map.
Mixed ComposeDict(const CHULObjectHandle& dict, IPdfRenumberMap* map)
{
    Mixed m;
    m.kind = 1;
    const int32_t count = dict.DictGetCount();
    m.items.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        // Raw values keep references as references. Only the top level is taken apart: a nested
        // dictionary stays one leaf and is renumbered when it is written.
        m.items.push_back(Leaf(dict.DictGetRawValueAt(i), map));
        m.items.back().key = dict.DictGetKeyAt(i);
    }
    return m;
}

bool IsWaterMarkStream(const CHULObjectHandle& value)
{
    return value.GetType() == PDFOBJ_STREAM && value.DictHasKey(PdfNames::VemraWaterMark);
}

// The elements of a Contents entry, as stored: an array's, or the entry.
std::vector<CHULObjectHandle> ContentElements(const CHULObjectHandle& raw, CILXRefTable* table)
{
    // Elements are returned unresolved so that they can be written as references again. A Contents
    // entry that is neither array nor stream gives an empty list.
    std::vector<CHULObjectHandle> out;
    CHULObjectHandle resolved = raw.Resolved(table);
    if (resolved.GetType() == PDFOBJ_ARRAY) {
        for (int32_t i = 0; i < resolved.ArrayGetCount(); ++i)
            out.push_back(resolved.ArrayGetRawAt(i));
    } else if (resolved.GetType() == PDFOBJ_STREAM) {
        out.push_back(raw);
    }
    return out;
}

bool IsMarker(const CHULObjectHandle& value, const char* which)
{
    if (!IsWaterMarkStream(value))
        return false;
    CHULObjectHandle mark = value.DictGet(PdfNames::VemraWaterMark);
    return mark.GetType() == PDFOBJ_NAME && std::strcmp(mark.GetName(), which) == 0;
}

// How many leading elements an earlier watermark's content takes: the run
// from a Begin marker through its End marker that this writer puts around
// it, else the first element.
size_t EarlierMarkLength(const std::vector<CHULObjectHandle>& contents, CILXRefTable* table)
{
    // The list must not be empty. [Begin, W, End, P] gives 3, which leaves P; a Begin without an
    // End after it falls through to 1.
    if (IsMarker(contents.front().Resolved(table), "Begin")) {
        for (size_t i = 1; i < contents.size(); ++i)
            if (IsMarker(contents[i].Resolved(table), "End"))
                return i + 1;
    }
    return 1;
}

}  // namespace

CHULWaterMarkDoc::CHULWaterMarkDoc(IHULCBFileOP* output)
    : m_writer(output), m_structure(&m_writer), m_copier(&m_writer, CPdfDocumentStructure::kPageTreeNumber)
{
    // Allocation starts at 3, while the page tree and the catalog are written under constant
    // numbers from CPdfDocumentStructure.
    m_writer.SetNextNumber(3);
}

CHULWaterMarkDoc::~CHULWaterMarkDoc()
{
    for (auto& source : m_sources)
        if (source.document)
            source.document->Release();
}

void* CHULWaterMarkDoc::GetInterface(int32_t kind)
{
    return kind == 8 || kind == 0 ? static_cast<IHULWaterMarkDoc*>(this) : nullptr;
}

// Holds a reference until the destructor releases it. A null document still takes a slot, which
// keeps waterMarks[i] at m_sources[i + 1]. Every source gets its own map because two documents may
// use the same object number for different things.
void CHULWaterMarkDoc::AddSource(CDLDoc* document)
{
    if (document)
        document->AddRef();
    Source source;
    source.document = document;
    source.map = std::make_unique<CPdfNumberMap>();
    source.map->SetMissSource(&m_writer, &m_missNumber);
    m_sources.push_back(std::move(source));
}

bool CHULWaterMarkDoc::StampWaterMark(CDLDoc* target, CDLDoc* waterMark, int32_t first, int32_t last,
                                      HULStampPageCallback pageCallback, int32_t pageUserData,
                                      HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                                      IDKEstimateEngine* progress)
{
    CDLDoc* marks[1] = {waterMark};
    return StampWaterMarks(target, marks, 1, first, last, pageCallback, pageUserData, choiceCallback, choiceUserData,
                           progress);
}

// An object of this class writes one document: m_used makes a second call return false. A negative
// count is refused before that flag is set, and a count of 0 copies the target without stamping.
bool CHULWaterMarkDoc::StampWaterMarks(CDLDoc* target, CDLDoc** waterMarks, int32_t count, int32_t first,
                                       int32_t last, HULStampPageCallback pageCallback, int32_t pageUserData,
                                       HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                                       IDKEstimateEngine* progress)
{
    if (m_used || count < 0)
        return false;
    m_used = true;
    AddSource(target);
    for (int32_t i = 0; i < count; ++i)
        AddSource(waterMarks ? waterMarks[i] : nullptr);
    return WriteStampedDocument(first, last, pageCallback, pageUserData, choiceCallback, choiceUserData, progress);
}

// The closing objects are written even when StampPages stops early; the result is then false all
// the same. The order counts: the page tree needs the page numbers gathered by StampPages, and
// names and fields are collected from every source before the dictionary that holds them is
// written.
bool CHULWaterMarkDoc::WriteStampedDocument(int32_t first, int32_t last, HULStampPageCallback pageCallback,
                                            int32_t pageUserData, HULStampChoiceCallback choiceCallback,
                                            int32_t choiceUserData, IDKEstimateEngine* progress)
{
    if (!m_writer.WriteHeader())
        return false;
    const bool complete =
        StampPages(first, last, pageCallback, pageUserData, choiceCallback, choiceUserData, progress);
    m_structure.WritePageTree();
    for (auto& source : m_sources)
        m_structure.CollectDocumentNames(source.document, source.map.get());
    m_structure.WriteNamesDictionary();
    for (auto& source : m_sources)
        m_structure.CollectFields(source.document, source.map.get());
    m_structure.WriteAcroForm();
    m_structure.WriteCatalog();
    m_writer.WriteTrailer(CPdfDocumentStructure::kCatalogNumber);
    return complete && !m_writer.Failed();
}

// Copies page 1 of the watermark with its objects into the output and notes in mark what stamped
// pages will point to. The copied page goes into m_waterMarkPages and not into the structure's
// page list. GetResources is used here as the whole page dictionary, from which Resources and
// Contents are then read.
bool CHULWaterMarkDoc::CopyWaterMarkPage(size_t index, Mark* mark)
{
    Source& source = m_sources[index];
    CDLPage* page = source.document ? source.document->GetPage(1) : nullptr;
    if (!page)
        return false;
    int32_t parent = 0;
    int32_t generation = 0;
    page->GetParentRef(&parent, &generation);
    CPdfObjectCollector collector(source.document->GetXRef());
    m_copier.PrepareCollector(&collector, source.map.get(), parent);
    CHULObjectHandle dict = page->GetResources();
    collector.Visit(dict);
    // Numbers are assigned before anything is written, so that a reference to an object written
    // later already has its output number.
    m_copier.AssignNumbers(&collector, source.map.get());
    int32_t number = 0;
    if (m_copier.WritePage(dict, parent, source.map.get(), &number))
        m_waterMarkPages.push_back(number);
    m_copier.WriteCollected(&collector, source.map.get());

    CILXRefTable* table = source.document->GetXRef();
    CHULObjectHandle resources = dict.DictGet(PdfNames::Resources);
    if (resources.GetType() == PDFOBJ_DICTIONARY) {
        // Taken raw: a category stored as a reference can be written as a reference to the copied
        // object.
        mark->xobject = resources.DictGetRaw(PdfNames::XObject);
        mark->extGState = resources.DictGetRaw(PdfNames::ExtGState);
        mark->font = resources.DictGetRaw(PdfNames::Font);
        mark->colorSpace = resources.DictGetRaw(PdfNames::ColorSpace);
        mark->pattern = resources.DictGetRaw(PdfNames::Pattern);
        mark->shading = resources.DictGetRaw(PdfNames::Shading);
        mark->properties = resources.DictGetRaw(PdfNames::Properties);
    }
    mark->contents = ContentElements(dict.DictGetRaw(PdfNames::Contents), table);
    mark->usable = true;
    return !m_writer.Failed();
}

// Writes the q or Q stream on first use and returns the same number afterwards, so all stamped
// pages share one pair. Length 2 counts the operator and its newline. Since this puts out a whole
// object at once, it must not be called while another object is half written.
int32_t CHULWaterMarkDoc::StateStream(bool restore)
{
    int32_t& number = restore ? m_restoreNumber : m_saveNumber;
    if (number == 0) {
        number = m_writer.Allocate();
        m_writer.RecordOffset(number, 0);
        // Marked, so that stamping the output again replaces the whole run.
        m_writer.Put(PdfNumberText(number) + " 0 obj\r<<\r/Length 2\r/VemraWaterMark /" + (restore ? "End" : "Begin") +
                     "\r>>\rstream\r\n" + (restore ? "Q\n" : "q\n") + "\r\nendstream\rendobj\r");
    }
    return number;
}

bool CHULWaterMarkDoc::StampPages(int32_t first, int32_t last, HULStampPageCallback pageCallback,
                                  int32_t pageUserData, HULStampChoiceCallback choiceCallback,
                                  int32_t choiceUserData, IDKEstimateEngine* progress)
{
    if (progress) {
        progress->AddSubPhases(1, nullptr);
        progress->BeginStep();
    }
    Source& target = m_sources[0];
    const size_t markCount = m_sources.size() - 1;
    std::vector<Mark> marks(markCount);
    // Watermarks are copied before the first target page because stamped pages refer to their
    // objects through their maps. One that cannot be copied ends the run.
    for (size_t u = 0; u < markCount; ++u)
        if (!CopyWaterMarkPage(u + 1, &marks[u]))
            return false;
    if (!target.document)
        return false;
    const int32_t n = target.document->GetPageCount();
    for (int32_t w = 1; w <= n; ++w) {
        if (m_writer.Failed())
            return false;
        if (pageCallback)
            pageCallback(w, n, pageUserData);
        CDLPage* page = target.document->GetPage(w);
        if (!page)
            return false;
        int32_t parent = 0;
        int32_t generation = 0;
        page->GetParentRef(&parent, &generation);
        CPdfObjectCollector collector(target.document->GetXRef());
        m_copier.PrepareCollector(&collector, target.map.get(), parent);
        CHULObjectHandle dict = page->GetResources();
        collector.Visit(dict);
        m_copier.AssignNumbers(&collector, target.map.get());
        int32_t number = 0;
        bool stamped = false;
        if (w >= first && w <= last && markCount > 0) {
            // Without a choice callback the first watermark is used. With two watermarks, 0 and 1
            // select one, while -1 or 2 lets the page be copied unstamped.
            int64_t v = 0;
            if (choiceCallback) {
                double media[4] = {0, 0, 0, 0};
                double size[4] = {0, 0, 0, 0};
                page->GetBox(0, media);
                page->GetBox(1, size);
                CHULObjectHandle rotate = dict.DictGet(PdfNames::Rotate);
                // The casts cut off fractions, so a width of 595.28 is passed as 595. The height
                // is size[1] - size[3], which takes index 1 as the upper edge.
                v = choiceCallback(choiceUserData, w, static_cast<int32_t>(media[0]), static_cast<int32_t>(media[3]),
                                   static_cast<int32_t>(size[2] - size[0]), static_cast<int32_t>(size[1] - size[3]),
                                   rotate.GetType() == PDFOBJ_INTEGER ? rotate.GetInteger() : 0);
            }
            if (v >= 0 && v < static_cast<int64_t>(markCount)) {
                // Set before the write, so a failed WriteStampedPage is not followed by a plain
                // copy; number then stays 0 and the page is not listed.
                stamped = true;
                if (WriteStampedPage(dict, parent, target.map.get(), marks[v], static_cast<size_t>(v) + 1))
                    target.map->Find(dict.GetObjNum(), &number);
            }
        }
        if (!stamped)
            m_copier.WritePage(dict, parent, target.map.get(), &number);
        // Only a page whose object was really written may enter the page tree.
        if (number != 0 && m_writer.IsWritten(number))
            m_structure.Pages().push_back(number);
        m_copier.WriteCollected(&collector, target.map.get());
        if (progress)
            progress->SetFraction(static_cast<float>(w) / static_cast<float>(n));
    }
    if (progress)
        progress->EndStep();
    return !m_writer.Failed();
}

// Needs the numbers from AssignNumbers: a page without one, or one already written, is refused.
// markIndex is the watermark's place in m_sources, one more than its place in marks.
bool CHULWaterMarkDoc::WriteStampedPage(const CHULObjectHandle& page, int32_t parent, CPdfNumberMap* map,
                                        const Mark& mark, size_t markIndex)
{
    int32_t number = 0;
    if (!map->Find(page.GetObjNum(), &number) || m_writer.IsWritten(number))
        return false;
    // Used for the page's own entries, so that the reference to its old parent becomes one to the
    // new page tree.
    CPdfParentMap pageMap(map, parent, CPdfDocumentStructure::kPageTreeNumber);
    IPdfRenumberMap* markMap = m_sources[markIndex].map.get();
    CILXRefTable* table = m_sources[0].document->GetXRef();
    CILXRefTable* markTable = m_sources[markIndex].document->GetXRef();

    Mixed out = ComposeDict(page, &pageMap);
    int32_t found = 0;

    // Resources: copies of the page's dictionaries with the watermark's merged in.
    CHULObjectHandle resources = page.DictGet(PdfNames::Resources);
    Mixed merged;
    if (resources.GetType() == PDFOBJ_DICTIONARY)
        merged = ComposeDict(resources, map);
    else
        merged.kind = 1;
    // replace decides a name that both sides have: with true the watermark's entry wins, with
    // false the page's entry stays.
    struct Part {
        PdfNameAtom key;
        const CHULObjectHandle* mark;
        bool replace;
    } parts[] = {{PdfNames::XObject, &mark.xobject, true},
                 {PdfNames::ExtGState, &mark.extGState, true},
                 {PdfNames::Font, &mark.font, false},
                 // The watermark's other named resources, where the page has none of the name.
                 {PdfNames::ColorSpace, &mark.colorSpace, false},
                 {PdfNames::Pattern, &mark.pattern, false},
                 {PdfNames::Shading, &mark.shading, false},
                 {PdfNames::Properties, &mark.properties, false}};
    for (const Part& part : parts) {
        CHULObjectHandle markDict = part.mark->Resolved(markTable);
        if (markDict.GetType() != PDFOBJ_DICTIONARY)
            continue;
        CHULObjectHandle own = resources.GetType() == PDFOBJ_DICTIONARY ? resources.DictGet(part.key)
                                                                        : CHULObjectHandle::Null();
        // The page has nothing of this category, so the watermark's is taken whole and written
        // through the watermark's map.
        if (own.GetType() != PDFOBJ_DICTIONARY) {
            SetEntry(&merged, part.key, Leaf(*part.mark, markMap), true);
            continue;
        }
        Mixed composed = ComposeDict(own, map);
        if (part.key == PdfNames::XObject) {
            // A marked stream among the page's XObjects is a sign of an earlier stamp, and found
            // is used below to drop that stamp's content.
            for (int32_t i = 0; i < own.DictGetCount(); ++i)
                if (IsWaterMarkStream(own.DictGetValueAt(i)))
                    ++found;
        }
        for (int32_t i = 0; i < markDict.DictGetCount(); ++i)
            SetEntry(&composed, markDict.DictGetKeyAt(i), Leaf(markDict.DictGetRawValueAt(i), markMap), part.replace);
        SetEntry(&merged, part.key, std::move(composed), true);
    }
    SetEntry(&out, PdfNames::Resources, std::move(merged), true);

    // Contents: the watermark's first, between q and Q, then the page's own.
    std::vector<CHULObjectHandle> own = ContentElements(page.DictGetRaw(PdfNames::Contents), table);
    CHULObjectHandle storedContents = page.DictGet(PdfNames::Contents);
    // True for a stream stored in the page dictionary itself instead of by reference. Contents
    // then stays as ComposeDict copied it.
    const bool direct = storedContents.GetType() == PDFOBJ_STREAM && !page.DictGetRaw(PdfNames::Contents).IsIndirect() &&
                        page.DictGetRaw(PdfNames::Contents).GetType() != PDFOBJ_REFERENCE;
    if (!direct && !mark.contents.empty()) {
        if (!own.empty()) {
            CHULObjectHandle firstOwn = own.front().Resolved(table);
            if (firstOwn.GetType() == PDFOBJ_STREAM) {
                if (IsWaterMarkStream(firstOwn))
                    ++found;
                // Either sign is enough, a marked XObject or a marked first element. [Begin, W,
                // End, P] shrinks to [P] here, so stamping again does not pile up watermarks.
                if (found > 0)
                    own.erase(own.begin(), own.begin() + static_cast<long>(EarlierMarkLength(own, table)));
            }
        }
        Mixed contents;
        contents.kind = 2;
        CHULObjectHandle save;
        // q saves the graphics state and Q brings it back, so colours or matrices set by the
        // watermark do not leak into the page's content. Both numbers are already output numbers,
        // hence the null map.
        save.InitRef(StateStream(false), 0);
        contents.items.push_back(Leaf(save, nullptr));
        for (const auto& element : mark.contents)
            contents.items.push_back(Leaf(element, markMap));
        CHULObjectHandle restore;
        restore.InitRef(StateStream(true), 0);
        contents.items.push_back(Leaf(restore, nullptr));
        for (const auto& element : own)
            contents.items.push_back(Leaf(element, map));
        SetEntry(&out, PdfNames::Contents, std::move(contents), true);
    }

    // The page object is opened only now, because StateStream above may have written objects of
    // its own. The offset has to be taken right before the object's header.
    m_writer.RecordOffset(number, 0);
    m_writer.Put(PdfNumberText(number) + " 0 obj\r");
    WriteMixed(out);
    return m_writer.Put("\rendobj\r");
}

// Walks the tree recursively: kind 1 is a dictionary, kind 2 an array, and the rest are leaves.
// Each leaf uses its own map, which is how one array can hold references from both documents.
bool CHULWaterMarkDoc::WriteMixed(const Mixed& value)
{
    IHULCBFileOP* output = m_writer.Output();
    if (value.kind == 1) {
        m_writer.Put("<<");
        for (const auto& entry : value.items) {
            PdfWriteName(output, entry.key);
            WriteMixed(entry);
        }
        return m_writer.Put(">>");
    }
    if (value.kind == 2) {
        m_writer.Put("[");
        for (const auto& item : value.items)
            WriteMixed(item);
        return m_writer.Put("]");
    }
    if (value.value.IsIndirect()) {
        int32_t number = value.value.GetObjNum();
        int32_t generation = value.value.GetGenNum();
        int32_t n = 0;
        int32_t g = 0;
        // If the map turns object 5 into 12, this writes "12 0 R "; the trailing space keeps array
        // neighbours apart. With a null map the number is written as it stands.
        if (value.map && value.map->Lookup(number, generation, &n, &g)) {
            number = n;
            generation = g;
        }
        return m_writer.Put(PdfNumberText(number) + " " + PdfNumberText(generation) + " R ");
    }
    // A direct value may hold references deeper inside, so the map is passed on.
    value.value.WriteTo(output, value.map);
    return !m_writer.Failed();
}
