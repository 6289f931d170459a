/*
 * Collects the page numbers and page IDs that the `Goto` actions of a part point to, while the
 * part's events pass through to another handler if there is one. CStoredPageRefTee keeps one entry
 * for each open element, so an attribute can be judged by its element and that element's parent.
 * ScanStoredPageRefs first asks the context for references it has kept, and reads the part with a
 * tee that forwards to nobody only when there are none.
 */
#include "serializers/StoredPageRefs.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "parts/FileContext.h"
#include "zem/ZemResult.h"

namespace {

// An integer attribute value, typed or as text.
bool PageNumberOf(const SaxValue& value, int32_t& number)
{
    if (value.kind == SAX_VALUE_INT) {
        number = value.integer;
        return true;
    }
    if (value.kind != SAX_VALUE_TEXT || !value.text)
        return false;
    int64_t parsed = 0;
    const char16_t* c = value.text;
    while (*c == u' ')
        ++c;
    bool digits = false;
    for (; *c >= u'0' && *c <= u'9'; ++c) {
        parsed = parsed * 10 + (*c - u'0');
        digits = true;
        // Stops before the value can outgrow 64 bits: "2147483647" still passes, one more is
        // refused.
        if (parsed > INT32_MAX)
            return false;
    }
    while (*c == u' ')
        ++c;
    if (!digits || *c != 0)
        return false;
    number = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

int32_t CStoredPageRefTee::StartDocument() { return Pass(m_next ? m_next->StartDocument() : 0); }

int32_t CStoredPageRefTee::StartElement(const char16_t* name)
{
    const std::u16string_view element(name ? name : u"");
    // 1 marks a `Goto`, 2 a `Dest` and 0 any other element. The others are pushed too, so that
    // each end tag removes its own entry.
    m_open.push_back(element == u"Goto" ? 1 : element == u"Dest" ? 2 : 0);
    return Pass(m_next ? m_next->StartElement(name) : 0);
}

int32_t CStoredPageRefTee::EndElement(const char16_t* name)
{
    if (!m_open.empty())
        m_open.pop_back();
    return Pass(m_next ? m_next->EndElement(name) : 0);
}

int32_t CStoredPageRefTee::Attribute(const char16_t* name, const SaxValue* value)
{
    // A `Dest` of a `Goto`: a page of this document (a `GotoR` names a page
    // of another file).
    const size_t n = m_open.size();
    int32_t number = 0;
    // The `Goto` must be the direct parent: with 1 and 2 on top of m_open, PageNum " 7 " adds 7 to
    // `numbers`. The value itself is forwarded below unchanged.
    if (n >= 2 && m_open[n - 1] == 2 && m_open[n - 2] == 1 && name && value && PageNumberOf(*value, number)) {
        const std::u16string_view attribute(name);
        if (attribute == u"PageNum")
            numbers.push_back(number);
        else if (attribute == u"PageID")
            ids.push_back(number);
    }
    return Pass(m_next ? m_next->Attribute(name, value) : 0);
}

int32_t CStoredPageRefTee::Characters(const SaxValue* value) { return Pass(m_next ? m_next->Characters(value) : 0); }

int32_t CStoredPageRefTee::EndDocument()
{
    m_ended = true;
    return Pass(m_next ? m_next->EndDocument() : 0);
}

int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds)
{
    if (!partPath)
        return ZEM_E_INVALID_ARG;
    if (context.FindKeptPageRefs(partPath, pageNumbers, pageIds))
        return ZEM_OK;
    CStoredPageRefTee scanner(nullptr);
    const int32_t result = context.OpenPartStream(context.GetKeyInfo(), partPath, &scanner, nullptr);
    // Appended even when the read failed, so the caller has to look at the result before relying
    // on the lists. What they held before is kept.
    pageNumbers.insert(pageNumbers.end(), scanner.numbers.begin(), scanner.numbers.end());
    pageIds.insert(pageIds.end(), scanner.ids.begin(), scanner.ids.end());
    return result;
}
