/*
 * Implements reading and editing of TinyXML nodes through handles, converting between the callers'
 * UTF-16 and the tree's UTF-8. The int methods check for a missing node before using it and report
 * a result code. Handles free nothing here: new nodes are linked into the tree, which then owns
 * them, so a handle is of use only while its node stays in the tree.
 */
#include "xml/XmlDomHandle.h"

#include <tinyxml.h>

#include <new>

#include "xml/XmlText.h"

namespace jobdeck {

namespace {

TiXmlElement* AsElement(TiXmlNode* node)
{
    return node != nullptr ? node->ToElement() : nullptr;
}

// The search starts with the given node itself, so callers pass a first child or a next sibling.
// Passing the current element again would return it forever.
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

CXmlDomHandle CXmlDomHandle::AddChild(const char16_t* name) const
{
    TiXmlElement* parent = AsElement(m_node);
    if (parent == nullptr || IsEmptyName(name))
        return CXmlDomHandle();
    // The nothrow form turns a failed node allocation into an empty handle.
    TiXmlElement* child = new (std::nothrow) TiXmlElement(ToUtf8(CWideString(name)).c_str());
    if (child == nullptr)
        return CXmlDomHandle();
    // LinkEndChild hands ownership to the parent and returns the linked node.
    return CXmlDomHandle(parent->LinkEndChild(child));
}

int CXmlDomHandle::FirstChildElement(CXmlDomHandle* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr)
        return kXmlBadArgument;
    // Works from any node that can have children, a document included, while AddChild insists on
    // an element. Comments and text before the first element are skipped.
    TiXmlElement* child = NextElement(m_node->FirstChild());
    if (child == nullptr)
        return kXmlNotFound;
    *out = CXmlDomHandle(child);
    return kXmlOk;
}

int CXmlDomHandle::FindChild(const char16_t* name, CXmlDomHandle* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr || IsEmptyName(name))
        return kXmlBadArgument;
    const std::string utf8 = ToUtf8(CWideString(name));
    for (TiXmlElement* child = NextElement(m_node->FirstChild()); child != nullptr;
         child = NextElement(child->NextSibling())) {
        // The comparison is exact, case included, and the first of several equal names wins.
        if (child->ValueStr() == utf8) {
            *out = CXmlDomHandle(child);
            return kXmlOk;
        }
    }
    return kXmlNotFound;
}

int CXmlDomHandle::NextSiblingElement(CXmlDomHandle* out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (out == nullptr)
        return kXmlBadArgument;
    TiXmlElement* next = NextElement(m_node->NextSibling());
    if (next == nullptr)
        return kXmlNotFound;
    *out = CXmlDomHandle(next);
    return kXmlOk;
}

int CXmlDomHandle::GetName(CWideString& out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    // Not limited to elements: for a text node Value() is the text itself, whereas HasName is
    // false for it.
    out = FromUtf8(m_node->Value());
    return out.IsEmpty() ? kXmlNotFound : kXmlOk;
}

bool CXmlDomHandle::HasName(const char16_t* name) const
{
    TiXmlElement* element = AsElement(m_node);
    return element != nullptr && !IsEmptyName(name) && element->ValueStr() == ToUtf8(CWideString(name));
}

int CXmlDomHandle::GetText(CWideString& out) const
{
    // Cleared before the checks, so each failure leaves an empty string and no stale text.
    out.Empty();
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    TiXmlNode* first = element->FirstChild();
    // Only the first child counts: <a>x<b/>y</a> gives "x", but <a><b/>y</a> gives kXmlNotFound.
    if (first != nullptr && first->Type() == TiXmlNode::TINYXML_TEXT)
        out = FromUtf8(first->Value());
    return out.IsEmpty() ? kXmlNotFound : kXmlOk;
}

int CXmlDomHandle::SetText(CWideString& text) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    // Writes the cleaned text back to the caller's string, so the caller sees what was stored.
    text = ReplaceInvalidXmlChars(text);
    // Created before the old content is cleared, so a failed allocation leaves the element as it
    // was.
    TiXmlText* node = new (std::nothrow) TiXmlText(ToUtf8(text).c_str());
    if (node == nullptr)
        return kXmlNotFound;
    // Deletes all children, elements as well as text, and leaves the attributes. Handles to those
    // children must not be used afterwards.
    element->Clear();
    element->LinkEndChild(node);
    return kXmlOk;
}

int CXmlDomHandle::SetText(const char16_t* text) const
{
    // The cleaned text lands in this local copy; the caller's buffer is not touched.
    CWideString copy(text);
    return SetText(copy);
}

int CXmlDomHandle::GetAttribute(const char16_t* name, CWideString& out) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    if (IsEmptyName(name))
        return kXmlBadArgument;
    TiXmlElement* element = AsElement(m_node);
    const char* value = element != nullptr ? element->Attribute(ToUtf8(CWideString(name)).c_str()) : nullptr;
    // An attribute that is present but empty gives kXmlOk, unlike empty text in GetText. On
    // failure the output keeps its old value.
    if (value == nullptr)
        return kXmlNotFound;
    out = FromUtf8(value);
    return kXmlOk;
}

int CXmlDomHandle::SetAttribute(const char16_t* name, const char16_t* value) const
{
    if (m_node == nullptr)
        return kXmlNoNode;
    TiXmlElement* element = AsElement(m_node);
    if (element == nullptr)
        return kXmlNotFound;
    if (IsEmptyName(name))
        return kXmlBadArgument;
    const CWideString cleaned = ReplaceInvalidXmlChars(CWideString(value));
    // Replaces the value if the attribute exists already. Only the value is cleaned; the name is
    // used as given.
    element->SetAttribute(ToUtf8(CWideString(name)), ToUtf8(cleaned));
    return kXmlOk;
}

}  // namespace jobdeck
