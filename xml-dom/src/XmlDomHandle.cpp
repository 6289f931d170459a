/*
 * Reads and edits a TinyXML tree through handles that hold only a node pointer. Names and values
 * are converted to UTF-8 on the way in and back to UTF-16 on the way out, and failures come back
 * as result codes or empty handles. Walking and searching rest on one helper that skips everything
 * but elements, so text and comments between elements do not disturb them. New nodes are linked
 * into the tree, which then owns them.
 */
#include "xmldom/XmlDomHandle.h"

#include <tinyxml.h>

#include <new>

#include "xmldom/XmlText.h"

namespace xmldom {

namespace {

// Null both for no node and for a node that is not an element, so callers need one test.
TiXmlElement* AsElement(TiXmlNode* node)
{
    return node != nullptr ? node->ToElement() : nullptr;
}

// The search includes `node` itself. To move on, callers must pass the next sibling; passing the
// current element would return it again and a loop would never end.
TiXmlElement* NextElement(TiXmlNode* node)
{
    for (; node != nullptr; node = node->NextSibling()) {
        if (node->Type() == TiXmlNode::TINYXML_ELEMENT)
            return node->ToElement();
    }
    return nullptr;
}

bool IsEmptyName(const char16_t* name)
{
    return name == nullptr || *name == 0;
}

}  // namespace

CXMLDOMNode CXMLDOMNode::AddChild(const char16_t* name) const
{
    TiXmlElement* parent = AsElement(m_node);
    if (parent == nullptr || IsEmptyName(name))
        return CXMLDOMNode();
    TiXmlElement* child = new (std::nothrow) TiXmlElement(ToUtf8(CWideString(name)).c_str());
    if (child == nullptr)
        return CXMLDOMNode();
    // Linking gives the child to the parent, which frees it with the tree.
    return CXMLDOMNode(parent->LinkEndChild(child));
}

int CXMLDOMNode::FirstChildElement(CXMLDOMNode* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr)
        return kXmlBadArgument;
    TiXmlElement* child = NextElement(m_node->FirstChild());
    if (child == nullptr)
        return kXmlNotFound;
    *out = CXMLDOMNode(child);
    return kXmlOk;
}

int CXMLDOMNode::FindChild(const char16_t* name, CXMLDOMNode* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr || IsEmptyName(name))
        return kXmlBadArgument;
    // Converted once before the loop; the comparison is on bytes, so case matters.
    const std::string utf8 = ToUtf8(CWideString(name));
    for (TiXmlElement* child = NextElement(m_node->FirstChild()); child != nullptr;
         child = NextElement(child->NextSibling())) {
        if (child->ValueStr() == utf8) {
            *out = CXMLDOMNode(child);
            return kXmlOk;
        }
    }
    return kXmlNotFound;
}

int CXMLDOMNode::NextSiblingElement(CXMLDOMNode* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr)
        return kXmlBadArgument;
    // The sibling is found before `out` is written, which is what lets `out` be this handle.
    TiXmlElement* next = NextElement(m_node->NextSibling());
    if (next == nullptr)
        return kXmlNotFound;
    *out = CXMLDOMNode(next);
    return kXmlOk;
}

// Not limited to elements: for a text node, Value() is its text.
int CXMLDOMNode::GetName(CWideString& out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    out = FromUtf8(m_node->Value());
    return out.IsEmpty() ? kXmlNotFound : kXmlOk;
}

bool CXMLDOMNode::HasName(const char16_t* name) const
{
    TiXmlElement* element = AsElement(m_node);
    return element != nullptr && !IsEmptyName(name) && element->ValueStr() == ToUtf8(CWideString(name));
}

int CXMLDOMNode::GetText(CWideString& out) const
{
    out.Empty();
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    // Only the first child counts: "<a>x<b/>y</a>" gives "x", "<a><b/>x</a>" gives nothing.
    TiXmlNode* first = element->FirstChild();
    if (first != nullptr && first->Type() == TiXmlNode::TINYXML_TEXT)
        out = FromUtf8(first->Value());
    return out.IsEmpty() ? kXmlNotFound : kXmlOk;
}

int CXMLDOMNode::SetText(CWideString& text) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    text = ReplaceInvalidXmlChars(text);
    // Created before the old children are cleared, so a failed allocation leaves the element as it
    // was.
    TiXmlText* node = new (std::nothrow) TiXmlText(ToUtf8(text).c_str());
    if (node == nullptr)
        return kXmlNotFound;
    // Frees the children, so handles into them become invalid; the attributes stay.
    element->Clear();
    element->LinkEndChild(node);
    return kXmlOk;
}

int CXMLDOMNode::SetText(const char16_t* text) const
{
    CWideString copy(text);
    return SetText(copy);
}

// On failure `out` keeps its old value, unlike in GetText, which empties it first. An attribute
// that is present but empty succeeds with an empty string.
int CXMLDOMNode::GetAttribute(const char16_t* name, CWideString& out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (IsEmptyName(name))
        return kXmlBadArgument;
    TiXmlElement* element = AsElement(m_node);
    const char* value = element != nullptr ? element->Attribute(ToUtf8(CWideString(name)).c_str()) : nullptr;
    if (value == nullptr)
        return kXmlNotFound;
    out = FromUtf8(value);
    return kXmlOk;
}

int CXMLDOMNode::SetAttribute(const char16_t* name, const char16_t* value) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    if (IsEmptyName(name))
        return kXmlBadArgument;
    const CWideString cleaned = ReplaceInvalidXmlChars(CWideString(value));
    element->SetAttribute(ToUtf8(CWideString(name)), ToUtf8(cleaned));
    return kXmlOk;
}

int CXMLDOMNode::SetAttributeInt(const char16_t* name, int32_t value) const
{
    return SetAttribute(name, FormatInt(value).GetText());
}

// The text is rounded to three decimals, so 1.23456 is stored as "1.235" and the full value cannot
// be read back.
int CXMLDOMNode::SetAttributeDouble(const char16_t* name, double value) const
{
    CWideString text;
    FormatNumber(text, value);
    return SetAttribute(name, text.GetText());
}

int CXMLDOMNode::FindChild(int n, const char16_t* name, CXMLDOMNode* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr || n < 1 || IsEmptyName(name))
        return kXmlBadArgument;
    const std::string utf8 = ToUtf8(CWideString(name));
    for (TiXmlElement* child = NextElement(m_node->FirstChild()); child != nullptr;
         child = NextElement(child->NextSibling())) {
        // The name is tested first, so `n` falls only on a match. With children a, b, a and n = 2,
        // the first a leaves 1, b changes nothing, and the last a reaches 0 and is returned.
        if (child->ValueStr() == utf8 && --n == 0) {
            *out = CXMLDOMNode(child);
            return kXmlOk;
        }
    }
    return kXmlNotFound;
}

// An element holding only text or comments gives false.
bool CXMLDOMNode::HasChildElement() const
{
    TiXmlElement* element = AsElement(m_node);
    return element != nullptr && NextElement(element->FirstChild()) != nullptr;
}

}  // namespace xmldom
