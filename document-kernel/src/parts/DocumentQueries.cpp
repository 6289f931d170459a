// The document object's queries: unit conversions, page boxes, security and
// segments, resources, reading modes, page sections and extension parts.
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "model/QuirDocModel.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "parts/PageDirectory.h"
#include "parts/Resources.h"

namespace {

// ScaleRect, ScalePoint and the Rect and Point conversions below do nothing on null and change the
// caller's struct in place, so calling one twice scales twice.
constexpr double kMmPerInch = 25.4;

void ScaleRect(QuirRect* rect, double factor)
{
    if (!rect)
        return;
    rect->left *= factor;
    rect->top *= factor;
    rect->right *= factor;
    rect->bottom *= factor;
}

void ScalePoint(QuirPoint* point, double factor)
{
    if (!point)
        return;
    point->x *= factor;
    point->y *= factor;
}

// Texts handed out by the document: null when empty.
char16_t* OwnedText(const CWideString& text)
{
    // No copy is made: the pointer leads into the document's own string, so it is valid only while
    // that string is unchanged, and the receiver must not free or write to it despite the
    // non-const type.
    return text.IsEmpty() ? nullptr : const_cast<char16_t*>(text.GetText());
}

// Compares part ids without regard to ASCII case, so "ab-1F" matches "AB-1f". Letters outside a to
// z are compared as they are, and a null on either side never matches.
bool SamePartId(const CWideString& id, const char16_t* other)
{
    const char16_t* text = id.GetText();
    if (!text || !other)
        return false;
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (; *text && *other; ++text, ++other)
        if (fold(*text) != fold(*other))
            return false;
    // The loop stops at the end of the shorter text, so both must end here: "AB" against "ABC"
    // compares the terminator with "C" and fails.
    return *text == *other;
}

}  // namespace

// The size of one document unit in millimetres. Without a file context it falls back to 0.1, while
// the conversions below read the context directly and need one.
float CQuirDocument::GetUnit()
{
    CQuirFileContext* context = GetFileContext();
    return static_cast<float>(context ? context->GetDefaultUnit() : 0.1);
}

// The default unit is millimetres per unit, and inches go through millimetres. With a unit of 0.1,
// 254 units give 25.4 mm, which is 1 inch.
double CQuirDocument::UnitsToMm(double x) { return x * GetFileContext()->GetDefaultUnit(); }
double CQuirDocument::UnitsToInch(double x) { return x * GetFileContext()->GetDefaultUnit() / kMmPerInch; }
double CQuirDocument::MmToUnits(double x) { return x / GetFileContext()->GetDefaultUnit(); }
double CQuirDocument::InchToUnits(double x) { return x * kMmPerInch / GetFileContext()->GetDefaultUnit(); }
// All conversions are pure multiplications, so the converted value of 1.0 serves as the factor for
// every coordinate. It is computed before the null check in ScaleRect, so the file context is
// needed even for a null rectangle.
void CQuirDocument::RectUnitsToMm(QuirRect* rect) { ScaleRect(rect, UnitsToMm(1.0)); }
void CQuirDocument::PointUnitsToMm(QuirPoint* point) { ScalePoint(point, UnitsToMm(1.0)); }
void CQuirDocument::RectUnitsToInch(QuirRect* rect) { ScaleRect(rect, UnitsToInch(1.0)); }
void CQuirDocument::PointUnitsToInch(QuirPoint* point) { ScalePoint(point, UnitsToInch(1.0)); }
void CQuirDocument::RectMmToUnits(QuirRect* rect) { ScaleRect(rect, MmToUnits(1.0)); }
void CQuirDocument::PointMmToUnits(QuirPoint* point) { ScalePoint(point, MmToUnits(1.0)); }
void CQuirDocument::RectInchToUnits(QuirRect* rect) { ScaleRect(rect, InchToUnits(1.0)); }
void CQuirDocument::PointInchToUnits(QuirPoint* point) { ScalePoint(point, InchToUnits(1.0)); }

// Copies one of the four boxes of the document-wide page area, not of a single page. Returns 5 for
// a null box and 1 for an unknown type or missing common data; on failure the box is left as it
// was.
int32_t CQuirDocument::GetBox(int32_t type, QuirRect* box)
{
    if (!box)
        return 5;
    if (!m_commonData)
        return 1;
    const CQuirPageArea& area = m_commonData->PageArea;
    const CGeoRect* rect = nullptr;
    switch (type) {
    case 0: rect = &area.PhysicalBox; break;
    case 1: rect = &area.ApplicationBox; break;
    case 2: rect = &area.ContentBox; break;
    case 3: rect = &area.BleedBox; break;
    default: return 1;
    }
    *box = {rect->left, rect->top, rect->right, rect->bottom};
    return 0;
}

// A document with no file context or no security object reports 99, here and in CheckPassword, so
// callers need no separate test for an unprotected document.
int32_t CQuirDocument::GetAccessLevel()
{
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    return security ? security->GetSessionLevel() : 99;
}

// Asks what level the given password would give, whereas GetAccessLevel reports the level the
// session holds.
int32_t CQuirDocument::CheckPassword(const char16_t* password)
{
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    return security ? security->GetAccessLevel(password) : 99;
}

// Hands out an array made with new[] that the caller owns. Both outputs are cleared first, so they
// read as null and zero on every later failure.
int32_t CQuirDocument::GetSegmentIDs(int32_t** ids, int32_t* count)
{
    if (!ids || !count)
        return 5;
    *ids = nullptr;
    *count = 0;
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    if (!security)
        return 1;
    int32_t n = 0;
    const int32_t* own = nullptr;
    // A failed query or an empty list counts as having no segments and still returns 0; callers
    // must look at the count, not only at the result.
    if (security->GetSegmentIDs(&n, &own) != 0 || n <= 0 || !own)
        return 0;
    auto* copy = new (std::nothrow) int32_t[static_cast<size_t>(n)];
    if (!copy)
        return 8;
    std::memcpy(copy, own, sizeof(int32_t) * static_cast<size_t>(n));
    *ids = copy;
    *count = n;
    return 0;
}

int32_t CQuirDocument::GetSegmentOfPage(int32_t page)
{
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    // Pages count from 1. A page outside 1 to m_pageCount, or a document without security, gives
    // segment 0.
    if (!security || page < 1 || page > m_pageCount)
        return 0;
    return security->SegmentOfPage(page);
}

// Unlike GetSegmentIDs this makes no copy: the ranges point at the security object's own numbers,
// so the caller must not free them or keep them longer than that object's data.
int32_t CQuirDocument::GetSegmentPageRanges(int32_t segmentId, int32_t* count, QuirPageRange** ranges)
{
    if (!count || !ranges)
        return 5;
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    const int32_t* pairs = nullptr;
    // The cast below relies on QuirPageRange being laid out as two consecutive int32_t values, so
    // changing that struct would break the reading of these pairs.
    if (!security || security->GetSegmentPages(segmentId, count, &pairs) != 0)
        return 1;
    *ranges = reinterpret_cast<QuirPageRange*>(const_cast<int32_t*>(pairs));
    return 0;
}

int32_t CQuirDocument::GetPermissionValue(int32_t kind, int32_t segment, int32_t* value)
{
    if (!value)
        return 5;
    CQuirDocSecurity* security = GetFileContext() ? GetFileContext()->GetSecurity() : nullptr;
    if (!security)
        return 1;
    return security->GetPermissionFlags(kind, value, segment);
}

IQuirObject* CQuirDocument::GetResources()
{
    // The resources object implements several interfaces, so the cast selects which one the caller
    // gets as IQuirObject. GetResourceLookup returns the same object through its other interface.
    return m_resources ? static_cast<IQuirResourcePartList*>(m_resources.get()) : nullptr;
}

IQuirObject* CQuirDocument::GetResourceLookup()
{
    return m_resources ? static_cast<IQuirResourceLookup*>(m_resources.get()) : nullptr;
}

IQuirObject* CQuirDocument::GetOutlines() { return m_outlines.get(); }
IQuirObject* CQuirDocument::GetActions() { return m_actions.get(); }

IQuirObject* CQuirDocument::FindResource(int32_t kind, int32_t id)
{
    // A shared lock lets queries run side by side while holding off work that takes m_lock
    // exclusively, such as RenewDocID. It covers only the lookup; the returned object is used
    // after it is released.
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (!m_resources)
        return nullptr;
    CQuirResourceObject* found = LookupResource(m_resources.get(), kind, id);
    return found ? m_resources->ViewOf(found) : nullptr;
}

// Resources stay the document's; nothing is handed back.
void CQuirDocument::ReleaseResource(IQuirObject* resource) { (void)resource; }

// Counts the slots of the list, which may include null entries, so GetTemplatePage can return null
// even for an index below this count.
int32_t CQuirDocument::GetTemplatePageCount()
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_commonData ? static_cast<int32_t>(m_commonData->TemplatePage.size()) : 0;
}

IQuirObject* CQuirDocument::GetTemplatePage(int32_t index)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (!m_commonData || index < 0 || static_cast<size_t>(index) >= m_commonData->TemplatePage.size())
        return nullptr;
    return m_commonData->TemplatePage[static_cast<size_t>(index)].get();
}

IQuirObject* CQuirDocument::FindTemplatePage(int32_t id)
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (!m_commonData)
        return nullptr;
    // The first template page with the ID wins if there are duplicates.
    for (auto& templatePage : m_commonData->TemplatePage)
        if (templatePage && templatePage->ID == id)
            return templatePage.get();
    return nullptr;
}

int32_t CQuirDocument::GetDefaultReadingType()
{
    if (!m_commonData || !m_commonData->PreferredReadingMode)
        return 0;
    // Any stored value other than 1 is reported as 0, as for the mode types in GetReadingMode.
    return m_commonData->PreferredReadingMode->DefaultType == 1 ? 1 : 0;
}

int32_t CQuirDocument::GetReadingModeCount()
{
    if (!m_commonData || !m_commonData->PreferredReadingMode)
        return 0;
    return static_cast<int32_t>(m_commonData->PreferredReadingMode->ReadingMode.size());
}

int32_t CQuirDocument::GetReadingMode(int32_t index, QuirReadingMode* mode)
{
    if (!mode)
        return 5;
    // The count is 0 when the common data or the preferred mode is missing, so this one range
    // check also guards the dereferences below. A bad index returns 5 here, but 1 in
    // GetPageSection.
    if (index < 0 || index >= GetReadingModeCount())
        return 5;
    const CQuirReadingMode& read = m_commonData->PreferredReadingMode->ReadingMode[static_cast<size_t>(index)];
    mode->screenSize = read.ScreenSize;
    mode->type = read.Type == 1 ? 1 : 0;
    return 0;
}

int32_t CQuirDocument::GetPageSectionCount()
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const CQuirPageSections* sections = m_pages ? m_pages->GetSections() : nullptr;
    return sections ? static_cast<int32_t>(sections->PageSection.size()) : 0;
}

int32_t CQuirDocument::GetPageSection(int32_t index, QuirPageSection* section)
{
    if (!section)
        return 5;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const CQuirPageSections* sections = m_pages ? m_pages->GetSections() : nullptr;
    if (!sections || index < 0 || static_cast<size_t>(index) >= sections->PageSection.size())
        return 1;
    const CQuirPageSection& read = sections->PageSection[static_cast<size_t>(index)];
    // Title, prefix and suffix stay the document's strings and are null when empty; the caller
    // frees none of them.
    section->title = OwnedText(read.Title);
    section->pageSeqBegin = read.PageSeqBegin;
    section->pageSeqEnd = read.PageSeqEnd;
    section->pageNumBegin = read.PageNumBegin;
    section->numberStyle = read.NumberStyle;
    section->prefix = OwnedText(read.Prefix);
    section->suffix = OwnedText(read.Suffix);
    return 0;
}

int32_t CQuirDocument::GetExtPartCount()
{
    return m_extension ? static_cast<int32_t>(m_extension->ExtPart.size()) : 0;
}

// Shared by GetExtPart and FindExtPart, which check info for null and hold m_lock before calling.
// The texts stay the document's, while the data buffer passes to the caller, who gives it back
// through FreeExtPartInfo.
int32_t CQuirDocument::FillExtPart(int32_t index, QuirExtPartInfo* info)
{
    if (!m_extension || index < 0 || static_cast<size_t>(index) >= m_extension->ExtPart.size())
        return 1;
    CQuirExtPart* part = m_extension->ExtPart[static_cast<size_t>(index)].get();
    if (!part)
        return 1;
    info->partId = OwnedText(part->PartID);
    info->name = OwnedText(part->Name);
    info->version = OwnedText(part->Version);
    info->author = OwnedText(part->Author);
    info->company = OwnedText(part->Company);
    // Cleared before the read, so a later failure leaves a null buffer and size 0, and the format
    // characters not copied below stay zero.
    info->data = QuirItemData{};
    CQuirFileContext* context = GetFileContext();
    // A part without a data item is valid: the texts are filled in and the result is 0 with no
    // data.
    if (!context || part->Data.Name().IsEmpty())
        return 0;
    const CWideString path(CombinePackagePath(m_rootFolder.GetText(), part->Data.Name().GetText()).c_str());
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    // The size field is an int32_t, so a longer item is refused rather than truncated. The buffer
    // is freed here because it has not yet been handed to info.
    if (context->ReadItem(context->GetKeyInfo(), path.GetText(), &bytes, &length) != 0 || length > INT32_MAX) {
        delete[] bytes;
        return 1;
    }
    info->data.data = bytes;
    info->data.size = static_cast<int32_t>(length);
    // The format is the extension of the item's name.
    const char16_t* text = path.GetText();
    // Ends up just after the last dot of the last path segment. "/x/y.tar.gz" gives "gz", while
    // "/a.b/data" gives null because the slash resets it, and the format then stays empty.
    const char16_t* dot = nullptr;
    for (const char16_t* at = text; *at; ++at)
        if (*at == u'.')
            dot = at + 1;
        else if (*at == u'/')
            dot = nullptr;
    // At most 31 characters are copied; a longer extension is cut.
    for (int32_t i = 0; dot && dot[i] && i < 31; ++i)
        info->data.format[i] = dot[i];
    return 0;
}

int32_t CQuirDocument::GetExtPart(int32_t index, QuirExtPartInfo* info)
{
    if (!info)
        return 5;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return FillExtPart(index, info);
}

int32_t CQuirDocument::FindExtPart(QuirExtPartInfo* info)
{
    if (!info)
        return 5;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    // The partId in info is the search key on entry. On a match FillExtPart replaces it with the
    // document's own spelling, which may differ in case.
    const char16_t* wanted = info->partId;
    for (int32_t i = 0; i < GetExtPartCount(); ++i) {
        CQuirExtPart* part = m_extension->ExtPart[static_cast<size_t>(i)].get();
        // FillExtPart is called rather than GetExtPart because m_lock is already held, and a
        // thread must not lock a std::shared_mutex again while it owns it.
        if (part && SamePartId(part->PartID, wanted))
            return FillExtPart(i, info);
    }
    return 1;
}

int32_t CQuirDocument::FreeExtPartInfo(QuirExtPartInfo* info)
{
    if (!info)
        return 5;
    // Only the data buffer belongs to the caller; the texts are the document's and are left alone.
    // Resetting the pointer makes a second call harmless, since delete[] on null does nothing.
    delete[] info->data.data;
    info->data.data = nullptr;
    info->data.size = 0;
    std::memset(info->data.format, 0, sizeof info->data.format);
    return 0;
}
