#pragma once
// CXMLDOMNode: a handle on one node of an XML DOM. Copying or dropping
// a handle never touches its node; the owning CXmlDomDocument frees the tree.
// Names, texts and values are UTF-16 here and UTF-8 inside the DOM.
#include <cstdint>

#include "base/WideString.h"

class TiXmlNode;

namespace xmldom {

// Result codes of the handle and document operations.
enum XmlResult : int {
    kXmlOk = 0,
    kXmlNotFound = 1,     // not found, not an element, or the operation failed
    kXmlNoNode = 4,       // the handle holds no node
    kXmlBadArgument = 5,  // no output handle, or an empty name
};

class CXMLDOMNode
{
public:
    CXMLDOMNode() = default;
    explicit CXMLDOMNode(TiXmlNode* node) : m_node(node) {}

    bool IsEmpty() const { return m_node == nullptr; }
    TiXmlNode* Node() const { return m_node; }

    // A new element of that name as the last child; an empty handle when this
    // handle is empty or not an element, or the name is empty.
    CXMLDOMNode AddChild(const char16_t* name) const;

    int FirstChildElement(CXMLDOMNode* out) const;
    // The first direct child element with exactly this name.
    int FindChild(const char16_t* name, CXMLDOMNode* out) const;
    // `out` may be this handle itself.
    int NextSiblingElement(CXMLDOMNode* out) const;

    int GetName(CWideString& out) const;
    // True when the node is an element named exactly `name`.
    bool HasName(const char16_t* name) const;

    // The text of the element's first child when that child is a text node,
    // else empty. 4 empty handle, 1 not an element or empty text, else 0.
    int GetText(CWideString& out) const;

    // Replaces the element's children by one text node. Units outside the XML
    // range are first replaced by spaces in `text` itself.
    int SetText(CWideString& text) const;
    int SetText(const char16_t* text) const;

    int GetAttribute(const char16_t* name, CWideString& out) const;
    // A null value counts as empty; units outside the XML range become spaces
    // in a copy.
    int SetAttribute(const char16_t* name, const char16_t* value) const;
    int SetAttributeTrue(const char16_t* name) const { return SetAttribute(name, u"true"); }
    // The value written with "%d", or by FormatNumber.
    int SetAttributeInt(const char16_t* name, int32_t value) const;
    int SetAttributeDouble(const char16_t* name, double value) const;
    int SetAttributeFloat(const char16_t* name, float value) const { return SetAttributeDouble(name, value); }

    // The names the Word structure library uses for the operations above.
    CXMLDOMNode CreateChild(const char16_t* name) const { return AddChild(name); }
    int GetFirstChild(CXMLDOMNode* out) const { return FirstChildElement(out); }
    // The n-th (from 1) direct child element with exactly this name: 4 no
    // node, 5 no output, n < 1 or an empty name, 1 none.
    int FindChild(int n, const char16_t* name, CXMLDOMNode* out) const;
    // True when the node is an element with at least one child element.
    bool HasChildElement() const;

private:
    TiXmlNode* m_node = nullptr;
};

}  // namespace xmldom
