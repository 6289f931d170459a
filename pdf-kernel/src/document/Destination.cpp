// Destinations: explicit arrays, named destinations through the catalog's
// Dests and the Dests name tree, and the page index of a page object.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "document/NameTreeNodes.h"
#include "document/NamedDestinations.h"
#include "hul/Document.h"
#include "hul/PdfAction.h"
#include "hul/PdfNames.h"

namespace {

// Resolves a destination value to a page index, a fit and up to four numbers.
// CPdfDestination::Parse follows names and dictionaries until it meets an array, which
// ParseExplicit reads, and the document then remembers the outcome under the last name looked up.
// Names are sought in the catalog's Dests dictionary first and in the name tree second. The
// document's lookups share kept state: the tree nodes and remembered destinations sit under
// m_destinationNamesLock, the page index map under m_pageIndexLock.
struct DestinationFitName {
    const char* name;
    int32_t fit;
    int32_t valueCount;
};

// The last number is how many values follow the fit name in the array: three for [page /XYZ 100
// 700 0], none for [page /Fit].
constexpr DestinationFitName kDestinationFits[] = {
    {"XYZ", PDFDEST_XYZ, 3},   {"Fit", PDFDEST_FIT, 0},     {"FitH", PDFDEST_FITH, 1},
    {"FitV", PDFDEST_FITV, 1}, {"FitR", PDFDEST_FITR, 4},   {"FitB", PDFDEST_FITB, 0},
    {"FitBH", PDFDEST_FITBH, 1}, {"FitBV", PDFDEST_FITBV, 1},
};

// The values an explicit destination of a fit reads (XYZ's for names of no fit).
int32_t FitValueCount(int32_t fit)
{
    for (const DestinationFitName& entry : kDestinationFits)
        if (entry.fit == fit)
            return entry.valueCount;
    return 3;
}

// A named destination's value may be a dictionary whose D holds the array.
constexpr int32_t kMaxNamedHops = 8;

std::string_view DestinationNameText(const CHULObjectHandle& value)
{
    // A string_view must not be built from a null pointer, so a value without a name becomes an
    // empty view.
    const PdfNameAtom atom = value.GetName();
    return atom != nullptr ? std::string_view(atom) : std::string_view();
}

// The value a named destination stands for: the catalog's Dests dictionary
// (by name), then the Names Dests tree (by string).
CHULObjectHandle LookUpNamedDestination(CDLDoc* doc, const std::string& key)
{
    if (doc == nullptr || key.empty())
        return CHULObjectHandle::Null();
    const CHULObjectHandle catalog = doc->GetCatalog();
    if (catalog.GetType() != PDFOBJ_DICTIONARY)
        return CHULObjectHandle::Null();
    const CHULObjectHandle dests = catalog.DictGet(PdfNames::Dests);
    // The dictionary lookup takes a C string, which would end at an embedded zero byte and could
    // match a shorter name. Such keys go straight to the tree, which compares by length.
    if (dests.GetType() == PDFOBJ_DICTIONARY && key.find('\0') == std::string::npos) {
        CHULObjectHandle found = dests.DictGetResolvedByName(key.c_str());
        if (!found.IsNull() && !found.IsNone())
            return found;
    }
    const CHULObjectHandle names = catalog.DictGet(PdfNames::Names);
    if (names.GetType() != PDFOBJ_DICTIONARY)
        return CHULObjectHandle::Null();
    return doc->LookUpDestinationName(names.DictGet(PdfNames::Dests), key);
}

// A string value's bytes, read in place.
std::string_view NameTreeKeyText(const CHULObjectHandle& value)
{
    // The view borrows the bytes of the value, so it must not outlive them. The explicit length
    // keeps embedded zero bytes in the text.
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    return bytes != nullptr ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))
                            : std::string_view();
}

int CompareNameKey(const std::string& key, const CHULObjectHandle& limit)
{
    // Bytes compare as unsigned, so 0xE9 sorts after z, and a prefix sorts first: Ch1 comes before
    // Ch10.
    return std::string_view(key).compare(NameTreeKeyText(limit));
}

CHULObjectHandle SearchNameTree(const CHULObjectHandle& node, const std::string& key, int32_t depth,
                                std::set<int32_t>* seen)
{
    if (node.GetType() != PDFOBJ_DICTIONARY || depth > kMaxNameTreeDepth)
        return CHULObjectHandle::Null();
    // The set covers the whole search, so a node reached from two parents is searched once. Direct
    // nodes have no number to remember, and the depth limit bounds them.
    if (node.IsIndirect() && !seen->insert(node.GetObjNum()).second)
        return CHULObjectHandle::Null();  // a node met before: a loop
    const CHULObjectHandle names = node.DictGet(PdfNames::Names);
    if (names.GetType() == PDFOBJ_ARRAY) {
        const int32_t count = names.ArrayGetCount();
        // Names holds keys and values in turn, and a last key without a value is passed over. The
        // pairs are scanned in full, so a leaf that is out of order still works.
        for (int32_t i = 0; i + 1 < count; i += 2) {
            const CHULObjectHandle name = names.ArrayGetAt(i);
            if (name.GetType() == PDFOBJ_STRING && NameTreeKeyText(name) == key)
                return names.ArrayGetAt(i + 1);
        }
    }
    const CHULObjectHandle kids = node.DictGet(PdfNames::Kids);
    if (kids.GetType() != PDFOBJ_ARRAY)
        return CHULObjectHandle::Null();
    for (int32_t i = 0; i < kids.ArrayGetCount(); ++i) {
        const CHULObjectHandle kid = kids.ArrayGetAt(i);
        if (kid.GetType() != PDFOBJ_DICTIONARY)
            continue;
        // Kids whose Limits leave the key out are passed over.
        const CHULObjectHandle limits = kid.DictGet(PdfNames::Limits);
        if (limits.GetType() == PDFOBJ_ARRAY && limits.ArrayGetCount() >= 2) {
            const CHULObjectHandle low = limits.ArrayGetAt(0), high = limits.ArrayGetAt(1);
            // A kid is skipped when both limits are strings and the key lies outside them: Ch3 is
            // skipped for limits Ch1 and Ch2. Without usable limits the kid is searched.
            if (low.GetType() == PDFOBJ_STRING && high.GetType() == PDFOBJ_STRING &&
                (CompareNameKey(key, low) < 0 || CompareNameKey(key, high) > 0))
                continue;
        }
        CHULObjectHandle found = SearchNameTree(kid, key, depth + 1, seen);
        // An empty result does not end the search, as a later kid may also cover the key.
        if (!found.IsNull() && !found.IsNone())
            return found;
    }
    return CHULObjectHandle::Null();
}

}  // namespace

CHULObjectHandle PdfLookupNameTree(const CHULObjectHandle& root, const std::string& key)
{
    // Fresh for each lookup, or nodes visited by an earlier one would be taken for loops.
    std::set<int32_t> seen;
    return SearchNameTree(root, key, 0, &seen);
}

CHULObjectHandle CDLDoc::LookUpDestinationName(const CHULObjectHandle& root, const std::string& key)
{
    std::lock_guard lock(m_destinationNamesLock);
    // Made at the first lookup and kept with the document, so later names can use the same nodes,
    // unlike PdfLookupNameTree, which walks anew.
    if (!m_destinationNames)
        m_destinationNames = std::make_unique<CPdfNameTreeNodes>();
    return m_destinationNames->Lookup(root, key);
}

bool CDLDoc::FindKeptDestination(const std::string& name, PdfKeptDestination* out)
{
    std::lock_guard lock(m_destinationNamesLock);
    // The result is copied out while the lock is held, so no caller keeps a pointer into the
    // shared store.
    const PdfKeptDestination* kept = m_namedDestinations ? m_namedDestinations->Find(name) : nullptr;
    if (kept == nullptr || out == nullptr)
        return false;
    *out = *kept;
    return true;
}

void CDLDoc::KeepDestination(const std::string& name, const PdfKeptDestination& kept)
{
    std::lock_guard lock(m_destinationNamesLock);
    if (!m_namedDestinations)
        m_namedDestinations = std::make_unique<CPdfNamedDestinations>();
    m_namedDestinations->Keep(name, kept);
}

int32_t CDLDoc::FindPageIndex(int32_t objectNumber)
{
    std::lock_guard lock(m_pageIndexLock);
    // Built on the first call, so that later lookups need no walk over the pages. Pages whose
    // dictionary is direct are left out, and a dictionary used by two pages keeps the lower index,
    // since emplace does not overwrite.
    if (m_pageIndex.empty()) {
        const int32_t count = GetPageCount();
        for (int32_t i = 0; i < count; ++i) {
            const CHULObjectHandle& dict = GetPageAt(i)->GetDict();
            if (dict.IsIndirect())
                m_pageIndex.emplace(dict.GetObjNum(), i);
        }
    }
    const auto it = m_pageIndex.find(objectNumber);
    return it == m_pageIndex.end() ? -1 : it->second;
}

bool CPdfDestination::ParseExplicit(const CHULObjectHandle& array)
{
    const int32_t count = array.ArrayGetCount();
    if (count < 1)
        return false;
    // Read unresolved, because the page is identified by the object number in the reference
    // itself.
    const CHULObjectHandle raw = array.ArrayGetRawAt(0);
    pageIndex = -1;
    if (raw.GetType() == PDFOBJ_REFERENCE) {
        // In a remote destination a reference means an object of the other file, so it is not
        // looked up here and the page stays -1.
        if (!m_remote && m_doc != nullptr)
            pageIndex = m_doc->FindPageIndex(raw.GetRefObjNum());
    } else if (const CHULObjectHandle page = array.ArrayGetAt(0); page.GetType() == PDFOBJ_INTEGER) {
        // A page number: the remote document's, or (written so by some
        // producers) a 0-based page of this one.
        const int32_t number = page.GetInteger();
        // A remote page number has no upper check, as the page count at hand belongs to this
        // document.
        if (number >= 0 && (m_remote || (m_doc != nullptr && number < m_doc->GetPageCount())))
            pageIndex = number;
    }
    fit = PDFDEST_XYZ;
    given = 0;
    // A missing or unknown fit name is read as XYZ, with its three values.
    int32_t valueCount = 3;
    const CHULObjectHandle kind = array.ArrayGetAt(1);
    if (kind.GetType() == PDFOBJ_NAME) {
        const std::string_view text = DestinationNameText(kind);
        for (const DestinationFitName& entry : kDestinationFits)
            if (text == entry.name) {
                fit = entry.fit;
                valueCount = entry.valueCount;
            }
    }
    for (int32_t i = 0; i < valueCount && i < 4; ++i) {
        const CHULObjectHandle value = array.ArrayGetAt(2 + i);
        const double number = value.GetNumber();
        // The bit in given separates a stated 0 from a value left out: /XYZ null 700 0 gives the
        // values 0, 700, 0 and given 6.
        if (value.IsNumber() && std::isfinite(number)) {
            values[i] = number;
            given |= 1u << i;
        } else {
            values[i] = 0;
        }
    }
    // False when no page was found, though fit, given and the values have been filled in by then.
    return pageIndex >= 0;
}

bool CPdfDestination::Parse(const CHULObjectHandle& value)
{
    CHULObjectHandle current = value;
    int32_t namedHop = -1;  // the hop of the last name looked up
    // The limit also ends names that lead back to each other.
    for (int32_t hop = 0; hop < kMaxNamedHops; ++hop) {
        switch (current.GetType()) {
        case PDFOBJ_ARRAY: {
            // An empty array leaves the fields as they are: not kept.
            const bool filled = current.ArrayGetCount() >= 1;
            const bool parsed = ParseExplicit(current);
            if (namedHop >= 0 && filled && m_doc != nullptr) {
                PdfKeptDestination kept;
                // The number of steps from the name to its array: 1 when the name gives the array
                // directly, 2 when a dictionary with D lies between. Failed parses are kept too,
                // so a bad name is not walked again.
                kept.hops = hop - namedHop;
                kept.parsed = parsed;
                kept.pageIndex = pageIndex;
                kept.fit = fit;
                kept.given = given;
                std::copy_n(values, 4, kept.values);
                m_doc->KeepDestination(name, kept);
            }
            return parsed;
        }
        case PDFOBJ_DICTIONARY:
            current = current.DictGet(PdfNames::D);
            break;
        case PDFOBJ_NAME:
        case PDFOBJ_STRING: {
            name = current.GetType() == PDFOBJ_NAME ? std::string(DestinationNameText(current)) : current.GetStringBytes();
            if (m_remote)
                return true;  // named in the other document: kept as a name
            PdfKeptDestination kept;
            // The steps saved still count against the limit. With hop 6 and 2 kept hops the array
            // would be met at step 8, out of reach, so the walk below runs and fails as it would
            // without the store.
            if (m_doc != nullptr && m_doc->FindKeptDestination(name, &kept) && hop + kept.hops < kMaxNamedHops) {
                // As the walk below would read it.
                pageIndex = kept.pageIndex;
                fit = kept.fit;
                given = kept.given;
                // Copies as many values as ParseExplicit would have written for this fit and
                // leaves the rest as they were.
                std::copy_n(kept.values, std::min(FitValueCount(fit), 4), values);
                return kept.parsed;
            }
            namedHop = hop;
            current = LookUpNamedDestination(m_doc, name);
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// The caller owns the result, as CPdfAnnotEntry does with its target. Null means that the value
// led to no page, or could not be read.
CPdfDestination* PdfParseDestination(const CHULObjectHandle& value, CDLDoc* doc)
{
    auto* destination = new CPdfDestination(doc);
    if (!destination->Parse(value)) {
        delete destination;
        return nullptr;
    }
    return destination;
}
