/*
 * Reads a stored part again as a stream of SAX events and either copies one element of it into a
 * writer or gathers the page references of its destinations. For a copy, CReplayHandler tracks the
 * path of open elements until the wanted one starts, then forwards events until that element ends.
 * Writer failures are kept in the handler while the reader runs on, and RunReplay turns the
 * reader's code, that failure and the found state into one result. The handlers hold references to
 * the context or the caller's lists, which must outlive the read.
 */
#include "serializers/StoredElementReplay.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/XmlWriter.h"
#include "parts/FileContext.h"
#include "storage/SaxHandler.h"
#include "zem/ZemResult.h"

namespace {

// An integer attribute value, typed or as text.
bool PageNumberOf(const SaxValue& value, int32_t& number)
{
    // A typed integer is taken as it is, negative ones included; the rules below hold for text
    // only.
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
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // "2147483648" is refused here.
        if (parsed > INT32_MAX)
            return false;
    }
    while (*c == u' ')
        ++c;
    // The text must be digits with nothing but spaces around them: " 12 " gives 12, while "", "-3"
    // and "12a" are refused and leave `number` untouched.
    if (!digits || *c != 0)
        return false;
    number = static_cast<int32_t>(parsed);
    return true;
}

// Collects the page references of destinations.
class CPageRefScanner final : public IXmlSaxHandler {
public:
    CPageRefScanner(std::vector<int32_t>& numbers, std::vector<int32_t>& ids) : m_numbers(numbers), m_ids(ids) {}
    int32_t StartElement(const char16_t* name) override
    {
        // Set anew at each start tag. This is enough because the attributes of an element are
        // reported before its children start.
        m_inDest = std::u16string_view(name) == u"Dest";
        return 0;
    }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        int32_t number = 0;
        if (!m_inDest || !value || !PageNumberOf(*value, number))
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
    bool m_inDest = false;
};

// Follows the element path; inside the element found, every event goes to
// the writer. Only the first element of that path is copied.
class CReplayHandler final : public IXmlSaxHandler {
public:
    // Finds an element by its name and its parent's name; a non-empty m_child is what selects this
    // mode in StartElement.
    CReplayHandler(IXmlWriter* writer, const char16_t* parentName, const char16_t* childName, int32_t occurrence,
                   const CQuirFileContext& context)
        : m_writer(writer), m_context(context), m_parent(parentName), m_child(childName), m_skip(occurrence)
    {
    }

    // Finds an element by its full path from the root. "Page/Actions" becomes the two segments
    // Page and Actions; a leading '/' would add an empty first segment, which no element name
    // matches.
    CReplayHandler(IXmlWriter* writer, const char16_t* elementPath, const CQuirFileContext& context)
        : m_writer(writer), m_context(context)
    {
        std::u16string path(elementPath);
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(u'/', start);
            if (end == std::u16string::npos)
                end = path.size();
            m_target.push_back(path.substr(start, end - start));
            start = end + 1;
        }
    }

    int32_t StartElement(const char16_t* name) override
    {
        // Inside the copied element m_inside counts the open elements, and m_path is no longer
        // extended.
        if (m_inside > 0) {
            ++m_inside;
            m_element = name;
            return Pass(m_writer->StartElement(name));
        }
        const size_t depth = m_path.size();
        m_path.emplace_back(name);
        if (!m_child.empty()) {
            // The root has no parent, so depth 0 cannot match; the test also keeps `depth - 1`
            // from wrapping.
            if (m_done || depth == 0 || m_path[depth] != m_child || m_path[depth - 1] != m_parent)
                return 0;
            // With occurrence 1 the first match finds m_skip at 1 and is passed over, the second
            // finds 0 and is copied. Matches nested in a skipped element count as well, since
            // m_path is still followed there.
            if (m_skip-- > 0)
                return 0;
            m_inside = 1;
            m_element = name;
            return Pass(m_writer->StartElement(name));
        }
        // The comparison of the newest segment is a quick way out before Matches checks the whole
        // path from the root.
        if (!m_done && depth < m_target.size() && m_path[depth] == m_target[depth] && Matches()) {
            if (m_path.size() == m_target.size()) {
                m_inside = 1;
                m_element = name;
                return Pass(m_writer->StartElement(name));
            }
        }
        return 0;
    }

    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        if (m_inside == 0 || !value)
            return 0;
        int32_t code = m_writer->BeginAttribute(name);
        int32_t page = 0;
        // m_element is the element started last, which owns this attribute as long as attributes
        // come before child elements. A PageNum that is no plain number is written unchanged by
        // the branch below.
        if (code == 0 && m_element == u"Dest" && std::u16string_view(name) == u"PageNum" && PageNumberOf(*value, page))
            code = m_writer->WriteLong(m_context.MapStoredPageNumber(page));
        else if (code == 0)
            code = WriteValue(*value);
        // Ended whatever happened before; the earlier code wins over the one from ending.
        const int32_t ended = m_writer->EndAttribute();
        return Pass(code != 0 ? code : ended);
    }

    int32_t Characters(const SaxValue* value) override
    {
        return m_inside > 0 && value ? Pass(WriteValue(*value)) : 0;
    }

    int32_t EndElement(const char16_t* name) override
    {
        if (m_inside > 0) {
            Pass(m_writer->EndElement(name));
            // The count falls to 0 at the end tag of the copied element itself. Its name stays on
            // m_path, which does no harm because m_done has ended the matching.
            if (--m_inside == 0)
                m_done = true;
            return 0;
        }
        if (!m_path.empty())
            m_path.pop_back();
        return 0;
    }

    bool Found() const { return m_done; }
    int32_t Failure() const { return m_failure; }

private:
    bool Matches() const
    {
        for (size_t i = 0; i < m_path.size(); ++i)
            if (i >= m_target.size() || m_path[i] != m_target[i])
                return false;
        return true;
    }

    // Kinds not listed are treated as text, and a null text writes nothing, so such an attribute
    // comes out empty.
    int32_t WriteValue(const SaxValue& value)
    {
        switch (value.kind) {
        case SAX_VALUE_BOOL:
            return m_writer->WriteText(value.integer ? u"true" : u"false", -1, 0);
        case SAX_VALUE_INT:
            return m_writer->WriteLong(value.integer);
        case SAX_VALUE_DOUBLE:
            return m_writer->WriteDouble(value.real);
        default:
            return value.text ? m_writer->WriteText(value.text, -1, 0) : 0;
        }
    }

    // Keeps the first failure and answers 0, so the reader goes on to the end of the part and its
    // own result stays apart from the writer's. Later events still reach the writer after a
    // failure.
    int32_t Pass(int32_t code)
    {
        if (code != 0 && m_failure == 0)
            m_failure = code;
        return 0;
    }

    IXmlWriter* m_writer;
    const CQuirFileContext& m_context;
    std::u16string m_element;
    std::u16string m_parent;
    std::u16string m_child;
    int32_t m_skip = 0;
    std::vector<std::u16string> m_target;
    std::vector<std::u16string> m_path;
    // Number of open elements within the copied one, itself included; 0 outside it.
    int32_t m_inside = 0;
    bool m_done = false;
    int32_t m_failure = 0;
};

}  // namespace

namespace {

// The reader's code comes first, then the first writer failure, then ZEM_E_FAIL when the element
// was not found. On any of the first two, part of the element may already be in the writer.
int32_t RunReplay(CReplayHandler& handler, CQuirFileContext& context, const char16_t* partPath)
{
    int32_t result = context.OpenPartStream(context.GetKeyInfo(), partPath, &handler, nullptr);
    if (result != 0)
        return result;
    if (handler.Failure() != 0)
        return handler.Failure();
    return handler.Found() ? 0 : ZEM_E_FAIL;
}

}  // namespace

int32_t ReplayStoredChild(IXmlWriter* writer, CQuirFileContext& context, const char16_t* partPath,
                          const char16_t* parentName, const char16_t* childName, int32_t occurrence)
{
    // The names are checked here because the handler builds strings from them, which a null
    // pointer does not allow.
    if (!writer || !partPath || !parentName || !childName || occurrence < 0)
        return ZEM_E_INVALID_ARG;
    CReplayHandler handler(writer, parentName, childName, occurrence, context);
    return RunReplay(handler, context, partPath);
}

int32_t ReplayStoredElement(IXmlWriter* writer, CQuirFileContext& context, const char16_t* partPath,
                            const char16_t* elementPath)
{
    if (!writer || !partPath || !elementPath)
        return ZEM_E_INVALID_ARG;
    CReplayHandler handler(writer, elementPath, context);
    return RunReplay(handler, context, partPath);
}

int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds)
{
    if (!partPath)
        return ZEM_E_INVALID_ARG;
    CPageRefScanner scanner(pageNumbers, pageIds);
    return context.OpenPartStream(context.GetKeyInfo(), partPath, &scanner, nullptr);
}
