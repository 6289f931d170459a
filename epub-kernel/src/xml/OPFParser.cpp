/*
 * Reads a package document into the book model: metadata texts, manifest items, the spine, guide
 * references and candidates for the cover. ReadPackage sets up the state and runs the parse;
 * StartElement chooses a state from that of the parent, pushes it and passes the attributes to the
 * method for the element, and EndElement pops it. Spine and guide entries refer to manifest items,
 * so the sections build on one another in document order. m_kind and m_joinPending carry the
 * current metadata element from its start tag to CharacterData.
 */
#include "xml/OPFParser.h"

#include "kernel/KernelCodes.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PackagePath.h"
#include "text/TextCompare.h"
#include "xml/RootParser.h"

#include <new>
#include <string>

namespace {

enum OPFState {
    kOpfOutside = 0, kOpfIgnored = 1, kPackage = 2, kMetadata = 3, kElement = 4, kManifest = 5,
    kSpine = 7, kItemRef = 8, kGuide = 9, kReference = 10, kTour = 11, kSite = 12,
};

// The position is the slot in m_prefixes: 0 for package elements, 1 and 2 for the prefixes
// StartMetadataElement accepts. Whole values are compared, so slot 2 takes only a declaration with
// exactly this text, not every URI that begins with it.
constexpr const char16_t* kNamespaces[3] = {
    u"http://www.idpf.org/2007/opf",
    u"http://purl.org/dc/elements/1.1/",
    u"http://",
};

struct MetadataName {
    const char16_t* local;
    int kind;
};

// kind is the index into the book's metadataTable. 5 is left out here because StartMetadataElement
// assigns it itself.
constexpr MetadataName kMetadataNames[] = {
    {u"title", 1},        {u"language", 2},  {u"subject", 3},      {u"creator", 4},  {u"publisher", 6},
    {u"identifier", 7},   {u"description", 10}, {u"coverage", 11}, {u"source", 12},  {u"date", 13},
    {u"rights", 14},      {u"contributor", 15}, {u"type", 16},     {u"format", 17},  {u"relation", 18},
    {u"builder", 19},     {u"builder_version", 20},
};

// substr clips at the end of text, so a text shorter than the prefix is simply unequal. The
// comparison is exact in case.
bool StartsWith(const char16_t* text, std::u16string_view prefix)
{
    return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

}  // namespace

// Runs for every start tag. A later declaration of the same namespace replaces the prefix, and the
// end of an element does not bring the old one back.
void CEKOPFParser::ScanNamespaces(const char16_t** attributes)
{
    if (!attributes)
        return;
    for (; attributes[0]; attributes += 2) {
        const char16_t* name = attributes[0];
        if (!StartsWith(name, u"xmlns:") || !name[6])
            continue;
        for (int slot = 0; slot < 3; ++slot)
            if (SameTextNoCase(attributes[1], kNamespaces[slot]))
                m_prefixes[slot] = name + 6;
    }
}

// Ids that do not begin with "co" or "CO" leave before any string comparison. Each slot keeps the
// first item that fits, so later candidates do not displace it.
void CEKOPFParser::CheckCoverId(const CWideString& id, ManifestItem* item)
{
    const char16_t c0 = id.GetAt(0), c1 = id.GetAt(1);
    if (!((c0 == u'c' && c1 == u'o') || (c0 == u'C' && c1 == u'O')))
        return;
    ManifestItem** covers = m_book->covers;
    if (!covers[EK_COVER_PAGE_BY_ID] && (id == u"coverpage" || id == u"cover-page"))
        covers[EK_COVER_PAGE_BY_ID] = item;
    else if (!covers[EK_COVER_IMAGE_BY_ID] && (id == u"coverimage" || id == u"cover-image" || id == u"cover"))
        covers[EK_COVER_IMAGE_BY_ID] = item;
}

void CEKOPFParser::StartManifestItem(const char16_t** attributes)
{
    const char16_t* href = FindAttribute(attributes, u"href");
    if (!href || !*href)
        return;
    CWideString resolved;
    ResolvePackagePath(m_opfPath, CWideString(href), resolved);
    ManifestItem* item = m_book->manifest.Add(resolved);
    // Without a media type the item keeps the kind it came with. An NCX item declared as
    // "application/x-dtbncx+xml" first becomes EK_MANIFEST_OTHER; StartSpine changes that when the
    // toc attribute names it.
    const char16_t* mediaType = FindAttribute(attributes, u"media-type");
    if (mediaType && *mediaType) {
        if (NameIs(mediaType, u"text/css"))
            item->kind = EK_MANIFEST_STYLE;
        else if (NameIs(mediaType, u"application/xhtml+xml"))
            item->kind = EK_MANIFEST_XHTML;
        else if (StartsWith(mediaType, u"image/"))
            item->kind = EK_MANIFEST_IMAGE;
        else
            item->kind = EK_MANIFEST_OTHER;
    }
    const char16_t* id = FindAttribute(attributes, u"id");
    if (id && *id) {
        const CWideString idText(id);
        CheckCoverId(idText, item);
        m_book->manifest.AddId(id, item);
    }
}

void CEKOPFParser::StartSpine(const char16_t** attributes)
{
    // Set before toc is looked at, so a spine without that attribute still satisfies ReadPackage.
    m_spineSeen = true;
    const char16_t* toc = FindAttribute(attributes, u"toc");
    if (!toc || !*toc)
        return;
    ManifestItem* found = m_book->manifest.FindById(toc);
    if (!found)
        return;
    found->kind = EK_MANIFEST_NCX;
    // This is a pointer into the manifest item, not a copy, so it is good only as long as that
    // item exists.
    m_book->ncxPath = &found->href;
}

void CEKOPFParser::StartSpineItem(const char16_t** attributes)
{
    const char16_t* idref = FindAttribute(attributes, u"idref");
    if (!idref || !*idref)
        return;
    ManifestItem* item = m_book->manifest.FindById(idref);
    if (!item)
        return;
    item->kind = EK_MANIFEST_SPINE;
    // Positions count from 1: with two entries in the spine the next item gets 3.
    // StartGuideReference relies on this when it takes a position above 0 as being in the spine.
    // An idref that is not found uses up no position.
    item->spinePosition = static_cast<int32_t>(m_book->spine.size()) + 1;
    m_book->spine.push_back(m_book->manifest.SpineEntryOf(item));
}

void CEKOPFParser::StartGuideReference(const char16_t** attributes)
{
    auto reference = std::make_unique<GuideReference>();
    reference->title = FindAttribute(attributes, u"title");
    if (const char16_t* href = FindAttribute(attributes, u"href")) {
        ResolvePackagePath(m_opfPath, CWideString(href), reference->link.href);
        ResolveHrefLink(&reference->link, m_book);
    }
    const char16_t* type = FindAttribute(attributes, u"type");
    if (type && NameIs(type, u"cover"))
        reference->kind = EK_GUIDE_COVER;
    else if (type && NameIs(type, u"text"))
        reference->kind = EK_GUIDE_TEXT;
    else if (type && NameIs(type, u"other.ms-coverimage-standard"))
        reference->kind = EK_GUIDE_COVER_IMAGE;
    ManifestItem* target = reference->link.target;
    ManifestItem** covers = m_book->covers;
    // The cover page has to be in the spine already, so the spine must be read before the guide.
    // The cover image below needs only a target.
    if (reference->kind == EK_GUIDE_COVER && target && target->spinePosition > 0 && !covers[EK_COVER_GUIDE])
        covers[EK_COVER_GUIDE] = target;
    if (reference->kind == EK_GUIDE_COVER_IMAGE && target && !covers[EK_COVER_GUIDE_IMAGE])
        covers[EK_COVER_GUIDE_IMAGE] = target;
    m_book->guide.push_back(std::move(reference));
}

// Expects the name with the package prefix already removed. Elements that match nothing leave
// m_kind at 0, and CharacterData then drops their text.
void CEKOPFParser::StartMetadataElement(const char16_t* name, const char16_t** attributes)
{
    const char16_t* local = nullptr;
    const bool dublinCore = StripPrefix(m_prefixes[1].GetText(), name, &local) ||
                            StripPrefix(m_prefixes[2].GetText(), name, &local);
    if (!dublinCore) {
        if (NameIs(name, u"meta")) {
            const char16_t* metaName = FindAttribute(attributes, u"name");
            const char16_t* content = FindAttribute(attributes, u"content");
            // Only the id is kept, since the manifest usually follows the metadata; ReadPackage
            // looks it up after the parse.
            if (metaName && content && NameIs(metaName, u"cover"))
                m_coverId = content;
        }
        return;
    }
    for (const MetadataName& entry : kMetadataNames) {
        if (!NameIs(local, entry.local))
            continue;
        m_kind = entry.kind;
        // A creator whose role is "aut", or ends in ":aut", moves from kind 4 to 5, which keeps
        // authors apart from other creators.
        if (m_kind == 4) {
            const char16_t* role = FindAttribute(attributes, u"role");
            if (role && NameEndsWith(role, u"aut"))
                m_kind = 5;
        }
        auto& table = m_book->metadataTable;
        // The separator is only noted here and written when text arrives, so an empty repeat adds
        // none. Subjects "Art" and "Maps" become "Art; Maps", and further pieces of "Maps" get no
        // separator of their own.
        m_joinPending = static_cast<int>(table.size()) > m_kind && table[m_kind] && !table[m_kind]->IsEmpty();
        return;
    }
}

int CEKOPFParser::StartElement(const char16_t* name, const char16_t** attributes)
{
    // Declarations apply to the element that carries them (<opf:metadata xmlns:opf=...>).
    ScanNamespaces(attributes);
    const char16_t* stripped = name;
    // When the prefix does not match, stripped stays the whole name, so prefixed and plain
    // documents take the same path below.
    StripPrefix(m_prefixes[0].GetText(), name, &stripped);
    int next = kOpfIgnored;
    try {
        switch (m_states.Top()) {
        case kOpfOutside:
            if (NameEndsWith(stripped, u"package"))
                next = kPackage;
            break;
        case kPackage:
            if (NameIs(stripped, u"metadata")) {
                next = kMetadata;
            } else if (NameIs(stripped, u"manifest")) {
                next = kManifest;
            } else if (NameIs(stripped, u"spine")) {
                next = kSpine;
                StartSpine(attributes);
            } else if (NameIs(stripped, u"guide")) {
                next = kGuide;
            } else if (NameIs(stripped, u"tour")) {
                next = kTour;
            }
            break;
        case kMetadata:
            if (NameIs(stripped, u"dc-metadata")) {
                // Keeping the same state lets the children of dc-metadata be read as if they stood
                // directly in metadata.
                next = kMetadata;
            } else {
                next = kElement;
                StartMetadataElement(stripped, attributes);
            }
            break;
        case kManifest:
            if (NameIs(stripped, u"item")) {
                next = kElement;
                StartManifestItem(attributes);
            }
            break;
        case kSpine:
            if (NameIs(stripped, u"itemref")) {
                next = kItemRef;
                StartSpineItem(attributes);
            }
            break;
        case kGuide:
        case kTour:
            // Tour sites are handled like guide references and end up in the same list.
            if (NameIs(stripped, m_states.Top() == kGuide ? u"reference" : u"site")) {
                next = m_states.Top() == kGuide ? kReference : kSite;
                StartGuideReference(attributes);
            }
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // The exception is caught here because it must not unwind through Expat's C code.
        RequestStop();
    }
    // Every start tag pushes one state, ignored elements included, so that EndElement pops the
    // matching one.
    if (!m_states.Push(next))
        RequestStop();
    return 0;
}

int CEKOPFParser::EndElement(const char16_t* name)
{
    const int state = m_states.Top();
    if (state == kElement)
        m_kind = 0;
    // Nothing after the package element is of interest, so the parse ends there.
    if (state == kPackage)
        RequestStop();
    m_states.Pop();
    return 0;
}

// Repeated elements of one kind are joined with "; ".
int CEKOPFParser::CharacterData(const char16_t* text, int length)
{
    if (m_states.Top() != kElement || m_kind < 1 || m_kind >= kMetadataKinds || length <= 0)
        return 0;
    try {
        auto& table = m_book->metadataTable;
        // The table gets its full size with the first text, which is why StartMetadataElement
        // checks the size before it indexes.
        if (static_cast<int>(table.size()) < kMetadataKinds)
            table.resize(kMetadataKinds);
        if (!table[m_kind])
            table[m_kind] = std::make_unique<CWideString>();
        if (m_joinPending) {
            table[m_kind]->Append(u"; ");
            m_joinPending = false;
        }
        const std::u16string chunk(text, static_cast<std::size_t>(length));
        table[m_kind]->Append(chunk.c_str());
    } catch (const std::bad_alloc&) {
        RequestStop();
    }
    return 0;
}

void CEKOPFParser::Reset()
{
    m_states.Reset();
    for (CWideString& prefix : m_prefixes)
        prefix.Empty();
    m_coverId.Empty();
    m_kind = 0;
    m_joinPending = false;
    m_spineSeen = false;
}

int32_t CEKOPFParser::ReadPackage(EKBookModel* book, COCFContainer* container, const char16_t* opfPath)
{
    if (!container || !opfPath || !*opfPath || !book)
        return EK_E_READER_ARGUMENT;
    Reset();
    m_book = book;
    m_opfPath = opfPath;
    const int32_t code = ParseContainerItem(this, container, opfPath);
    // Copied because Reset clears the flag before the result is formed.
    const bool spineSeen = m_spineSeen;
    // The whole manifest is known by now, so the id from the meta element can be resolved wherever
    // it stood. A cover already in the slot is kept.
    if (code == EK_OK && !m_coverId.IsEmpty() && !book->covers[EK_COVER_META]) {
        if (ManifestItem* found = book->manifest.FindById(m_coverId.GetText()))
            book->covers[EK_COVER_META] = found;
    }
    Reset();
    m_book = nullptr;
    if (code != EK_OK)
        return code;
    return spineSeen ? EK_OK : EK_E_NO_SPINE;
}
