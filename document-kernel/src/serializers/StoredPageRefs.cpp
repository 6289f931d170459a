#include "serializers/StoredPageRefs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parts/FileContext.h"
#include "storage/SaxHandler.h"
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

// A `Dest` of a `Goto`: a page of this document (a `GotoR` names a page of
// another file).
bool IsGotoDestination(const std::vector<std::u16string>& open)
{
    const size_t n = open.size();
    return n >= 2 && open[n - 1] == u"Dest" && open[n - 2] == u"Goto";
}

// Collects the page references of the destinations of `Goto` operations.
class CPageRefScanner final : public IXmlSaxHandler {
public:
    CPageRefScanner(std::vector<int32_t>& numbers, std::vector<int32_t>& ids) : m_numbers(numbers), m_ids(ids) {}
    int32_t StartElement(const char16_t* name) override
    {
        m_open.emplace_back(name);
        return 0;
    }
    int32_t EndElement(const char16_t*) override
    {
        if (!m_open.empty())
            m_open.pop_back();
        return 0;
    }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        int32_t number = 0;
        if (!IsGotoDestination(m_open) || !value || !PageNumberOf(*value, number))
            return 0;
        const std::u16string_view attribute(name);
        if (attribute == u"PageNum")
            m_numbers.push_back(number);
        else if (attribute == u"PageID")
            m_ids.push_back(number);
        return 0;
    }

private:
    std::vector<int32_t>& m_numbers;
    std::vector<int32_t>& m_ids;
    std::vector<std::u16string> m_open;
};

}  // namespace

int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds)
{
    if (!partPath)
        return ZEM_E_INVALID_ARG;
    CPageRefScanner scanner(pageNumbers, pageIds);
    return context.OpenPartStream(context.GetKeyInfo(), partPath, &scanner, nullptr);
}
