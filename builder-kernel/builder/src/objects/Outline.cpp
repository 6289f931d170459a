// The outline family: entries, the root and their writers.
#include <new>

#include "base/XmlWriter.h"
#include "objects/Attachments.h"
#include "objects/ObjectXml.h"
#include "objects/OutlineObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kNoEntry = 4335;
constexpr int32_t kNoTitle = 4336;

// Returns the new slot, or null when either the entry or the vector's growth cannot be allocated.
// The slot can move at the next append, so callers take the entry pointer out at once; the entry
// itself stays where it is.
std::unique_ptr<CQOBOutline>* Append(std::vector<std::unique_ptr<CQOBOutline>>& list)
{
    std::unique_ptr<CQOBOutline> entry(new (std::nothrow) CQOBOutline);
    if (!entry)
        return nullptr;
    try {
        list.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &list.back();
}

// Opens the element for an entry and closes it after WriteOutlineEntry has filled it. That
// function calls back here for the children, so the nesting follows the tree.
int32_t WriteEntries(IXmlWriter* writer, const std::vector<std::unique_ptr<CQOBOutline>>& entries, int32_t subset,
                     int32_t version)
{
    for (const auto& entry : entries) {
        if (writer->StartElement(u"OutlineElem") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteOutlineEntry(writer, entry.get(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"OutlineElem") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

}  // namespace

CQOBOutline::CQOBOutline()
{
    m_textColor.SetRGB(0, 0, 0);
}

CQOBOutline::~CQOBOutline()
{
    DestroyActionList(m_actions);
}

IQOBOutline* CQOBOutline::AddOutlineItem()
{
    auto* slot = Append(m_children);
    return slot != nullptr ? slot->get() : nullptr;
}

// The list is created on the first call and the same one is returned later; the destructor
// destroys it, so callers must not.
IQOBActionList* CQOBOutline::GetActions()
{
    if (m_actions == nullptr)
        m_actions = CreateActionList(nullptr);
    return m_actions;
}

void CQOBOutline::SetTitle(const char16_t* title)
{
    if (title == nullptr)
        m_title.Empty();
    else
        m_title = title;
}

// The four colour setters ignore null and keep the present colour. The array must hold as many
// values as are read: five here, then four, four and three, with alpha first where there is one.
void CQOBOutline::SetTextColorACMYK(const double* acmyk)
{
    if (acmyk != nullptr)
        m_textColor.SetACMYK(acmyk[0], acmyk[1], acmyk[2], acmyk[3], acmyk[4]);
}

void CQOBOutline::SetTextColorCMYK(const double* cmyk)
{
    if (cmyk != nullptr)
        m_textColor.SetCMYK(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

void CQOBOutline::SetTextColorARGB(const int32_t* argb)
{
    if (argb != nullptr)
        m_textColor.SetARGB(argb[0], argb[1], argb[2], argb[3]);
}

void CQOBOutline::SetTextColorRGB(const int32_t* rgb)
{
    if (rgb != nullptr)
        m_textColor.SetRGB(rgb[0], rgb[1], rgb[2]);
}

// A leaf counts as 1 and a parent as the sum of its children, not counting itself: with one leaf
// child and one child holding three leaves the result is 4. The recursion also refreshes m_count
// in the entries below.
int32_t CQOBOutline::CountLeaves()
{
    // Counted on every write, so that entries added after an earlier save count.
    if (m_children.empty()) {
        m_count = 1;
        return m_count;
    }
    // Summed in 64 bits so that the total can be held to INT32_MAX instead of overflowing.
    int64_t total = 0;
    for (const auto& child : m_children)
        total += child->CountLeaves();
    m_count = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    return m_count;
}

IQOBOutline* CQOBOutlineRoot::AddOutlineItem()
{
    auto* slot = Append(m_entries);
    return slot != nullptr ? slot->get() : nullptr;
}

int32_t WriteOutlineRoot(IXmlWriter* writer, CQOBOutlineRoot* root, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (root == nullptr || !root->HasItems())
        return kNoEntry;
    // Refreshes the counts of the whole tree before anything is written, since WriteOutlineEntry
    // recounts only when the stored count is not positive.
    for (const auto& entry : root->GetEntries())
        entry->CountLeaves();
    return WriteEntries(writer, root->GetEntries(), subset, version);
}

int32_t WriteOutlineEntry(IXmlWriter* writer, CQOBOutline* entry, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (entry == nullptr)
        return QOB_E_FAIL;
    if (entry->GetTitle().IsEmpty())
        return kNoTitle;
    if (WriteAttributeString(writer, u"Title", entry->GetTitle()) != 0)
        return QOB_E_FAIL;
    if (entry->GetCount() <= 0)
        entry->CountLeaves();
    const int32_t count = entry->GetCount();
    const bool hasChildren = !entry->GetChildren().empty();
    // A leaf has count 1 but no children, and so gets no Count attribute.
    if (count > 0 && hasChildren && WriteAttributeInt(writer, u"Count", count) != 0)
        return QOB_E_FAIL;
    // 1 is left out as the default; 0 writes false and other values write true.
    if (entry->GetExpanded() != 1 && WriteAttrBool(writer, u"Expanded", entry->GetExpanded() != 0) != 0)
        return QOB_E_FAIL;
    // Child elements start here, so the entry's attributes must all be written above.
    if (version == QOB_VERSION_10) {
        CWideString color;
        entry->GetTextColor().FormatColor(color);
        if (writer->StartElement(u"TextColor") != 0 || WriteAttributeString(writer, u"Value", color) != 0 ||
            writer->EndElement(u"TextColor") != 0)
            return QOB_E_FAIL;
    }
    if (IQOBActionList* actions = entry->GetActionsIfAny()) {
        if (writer->StartElement(u"Actions") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteActionList(writer, actions, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Actions") != 0)
            return QOB_E_FAIL;
    }
    if (count > 0)
        return WriteEntries(writer, entry->GetChildren(), subset, version);
    return QOB_OK;
}
