/*
 * Turns the binary XML decoder's calls into SAX events. An attribute's name is held until its
 * first value arrives and both go out as one Attribute event; a value with no name pending goes
 * out as characters. When the handler refuses an element, a depth counter drops everything up to
 * and including that element's end. The UTF-8 entry points convert their text and then work on the
 * same state.
 */
#include "storage/SxcSaxAdapter.h"

#include "platform/CodePage.h"
#include "storage/Utf8Text.h"

void CSxcSaxAdapter::StartDocument()
{
    if (m_handler)
        m_handler->StartDocument();
}

void CSxcSaxAdapter::Flush()
{
    if (m_handler)
        m_handler->EndDocument();
}

void CSxcSaxAdapter::StartElement(const char16_t* name)
{
    if (!m_handler)
        return;
    if (Skipping()) {
        // Nested starts are counted so that the matching end is recognised: refusing "a" in a/b
        // gives depth 1, "b" makes it 2, and the two ends bring it back to 0 with no EndElement
        // sent.
        ++m_skipDepth;
        return;
    }
    if (m_handler->StartElement(name) != 0)
        m_skipDepth = 1;
}

void CSxcSaxAdapter::EndElement(const char16_t* name)
{
    if (!m_handler)
        return;
    if (Skipping())
        --m_skipDepth;
    else
        m_handler->EndElement(name);
}

void CSxcSaxAdapter::BeginAttribute(const char16_t* name)
{
    if (!m_handler || Skipping())
        return;
    m_attributeName = name ? name : u"";
    m_pendingAttribute = true;
}

void CSxcSaxAdapter::EndAttribute()
{
    // A name still pending here had no value, so the attribute is reported with an empty text.
    if (!m_handler || Skipping() || !m_pendingAttribute)
        return;
    m_pendingAttribute = false;
    SaxValue value;
    value.kind = SAX_VALUE_TEXT;
    value.text = u"";
    m_handler->Attribute(m_attributeName.c_str(), &value);
}

void CSxcSaxAdapter::Deliver(const SaxValue& value)
{
    if (m_pendingAttribute) {
        m_pendingAttribute = false;
        m_handler->Attribute(m_attributeName.c_str(), &value);
    } else {
        m_handler->Characters(&value);
    }
}

void CSxcSaxAdapter::WriteDouble(double number)
{
    if (!m_handler || Skipping())
        return;
    SaxValue value;
    value.kind = SAX_VALUE_DOUBLE;
    value.real = number;
    Deliver(value);
}

void CSxcSaxAdapter::WriteInt(int32_t number)
{
    if (!m_handler || Skipping())
        return;
    SaxValue value;
    value.kind = SAX_VALUE_INT;
    value.integer = number;
    Deliver(value);
}

void CSxcSaxAdapter::WriteBool(bool flag)
{
    if (!m_handler || Skipping())
        return;
    SaxValue value;
    value.kind = SAX_VALUE_BOOL;
    value.integer = flag ? 1 : 0;
    Deliver(value);
}

void CSxcSaxAdapter::WriteText(const char16_t* text, int32_t length)
{
    if (!m_handler || Skipping())
        return;
    if (!text)
        text = u"";
    SaxValue value;
    value.kind = SAX_VALUE_TEXT;
    std::u16string_view whole(text);
    // The handler gets zero-terminated text, so only a real cut needs a copy: "abcdef" with length
    // 3 is sent as "abc" from m_text. The input must be terminated even when a length is given.
    if (length < 0 || static_cast<size_t>(length) >= whole.size()) {
        value.text = text;
    } else {
        m_text.assign(whole.substr(0, static_cast<size_t>(length)));
        value.text = m_text.c_str();
    }
    Deliver(value);
}

void CSxcSaxAdapter::WriteAnsiText(const char* text, int32_t length)
{
    if (!m_handler || Skipping())
        return;
    std::string_view bytes = !text ? std::string_view() : length < 0 ? std::string_view(text)
                                                                     : std::string_view(text, size_t(length));
    // A failed conversion still sends a value, an empty one.
    std::u16string wide = platform::AnsiToUtf16(bytes).value_or(std::u16string());
    WriteText(wide.c_str(), -1);
}

void CSxcSaxAdapter::StartElementUtf8(std::string_view name)
{
    m_name.clear();
    zem::AppendUtf8AsUtf16(name, m_name);
    StartElement(m_name.c_str());
}

void CSxcSaxAdapter::EndElementUtf8(std::string_view name)
{
    m_name.clear();
    zem::AppendUtf8AsUtf16(name, m_name);
    EndElement(m_name.c_str());
}

void CSxcSaxAdapter::BeginAttributeUtf8(std::string_view name)
{
    if (!m_handler || Skipping())
        return;
    m_attributeName.clear();
    zem::AppendUtf8AsUtf16(name, m_attributeName);
    m_pendingAttribute = true;
}

void CSxcSaxAdapter::WriteUtf8Text(std::string_view text)
{
    if (!m_handler || Skipping())
        return;
    // The buffer lives only for this call, so a handler must copy text it wants to keep.
    std::u16string wide;
    zem::AppendUtf8AsUtf16(text, wide);
    WriteText(wide.c_str(), -1);
}
