#pragma once
// The document tree of small XML parts (extension data, form data, fields of
// the security part) over TinyXML. Names and texts cross as UTF-16 and are
// held as UTF-8; characters XML does not allow become spaces before they
// enter the tree. Handles never own their node and live no longer than the
// adapter that owns the tree. No locks: the caller serialises a document.
//
// InitXmlDom() sets TinyXML's process-wide white-space switch once (text
// keeps its blanks); ZEM_Initialize calls it.
#include <cstdint>

#include "base/WideString.h"
#include "base/XmlChars.h"

class TiXmlDocument;
class TiXmlElement;
class CXmlDomHandle;

enum XmlDomResult : int32_t {
    XMLDOM_OK = 0,
    XMLDOM_E_FAIL = 1,      // not found or failed
    XMLDOM_E_NO_NODE = 4,   // no document or node
    XMLDOM_E_ARGUMENT = 5,  // null output, empty name, position out of range
};

void InitXmlDom();

class CXmlDomDocument {
public:
    // Elements may nest this deep and carry this many attributes; more is
    // refused before parsing (the parser recurses per level and compares
    // each attribute with those before it).
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 64;

    CXmlDomDocument() = default;
    virtual ~CXmlDomDocument();
    CXmlDomDocument(const CXmlDomDocument&) = delete;
    CXmlDomDocument& operator=(const CXmlDomDocument&) = delete;

    // UTF-16 after FF FE or starting "<\0?", else narrow text; null for 4
    // bytes or fewer, a parse error, or more depth or attributes than allowed.
    static CXmlDomDocument* CreateFromBuffer(const uint8_t* bytes, int64_t length);
    // One line, no added white space: a new[] zero-terminated UTF-8 buffer.
    static bool SaveToBuffer(const CXmlDomDocument& adapter, uint8_t** bytes, int64_t* length);
    // A handle on the new root; null when the name is empty or a document exists.
    static CXmlDomHandle* CreateRoot(CXmlDomDocument& adapter, const CWideString& name);
    static int32_t GetRootElement(const CXmlDomDocument& adapter, CXmlDomHandle* out);
    // "/Root/Child[2]/Leaf": positions from 1; with findOnly clear missing
    // elements (and the document) are made.
    static int32_t FindElement(CXmlDomDocument& adapter, const CWideString& path, CXmlDomHandle* out,
                               bool findOnly);
    static int32_t GetElementText(CXmlDomDocument& adapter, const CWideString& path, CWideString& text);
    static int32_t SetElementText(CXmlDomDocument& adapter, const CWideString& path, const CWideString& text);

    bool HasDocument() const { return m_document != nullptr; }

private:
    TiXmlDocument* m_document = nullptr;
    bool m_owns = false;
};

class CXmlDomHandle {
public:
    CXmlDomHandle() = default;
    explicit CXmlDomHandle(TiXmlElement* node) : m_node(node), m_valid(node != nullptr) {}
    virtual ~CXmlDomHandle() = default;

    static int32_t GetText(const CXmlDomHandle& handle, CWideString& text);
    static int32_t FindChild(const CXmlDomHandle& handle, const CWideString& name, CXmlDomHandle* out, int32_t n);
    static int32_t CountAttributes(const CXmlDomHandle& handle);
    static int32_t GetAttribute(const CXmlDomHandle& handle, const CWideString& name, CWideString& value);
    static int32_t GetAttributeName(const CXmlDomHandle& handle, int32_t position, CWideString& name);
    // A new last child element; null without a node, for an empty name or without memory.
    static CXmlDomHandle* AddChild(const CXmlDomHandle& handle, const CWideString& name);
    static int32_t SetText(const CXmlDomHandle& handle, const CWideString& text);
    // Takes `child` (a child element of handle) out of the document and deletes it.
    static int32_t RemoveChild(const CXmlDomHandle& handle, const CXmlDomHandle& child);
    static int32_t SetAttribute(const CXmlDomHandle& handle, const char16_t* name, const char16_t* value);
    // The element's name; empty without a node.
    static CWideString GetName(const CXmlDomHandle& handle);
    // Child elements in document order, null past the last.
    static TiXmlElement* ChildElement(const CXmlDomHandle& handle, int32_t index);

    TiXmlElement* Node() const { return m_node; }
    void Set(TiXmlElement* node)
    {
        m_node = node;
        m_valid = true;
    }

private:
    TiXmlElement* m_node = nullptr;
    bool m_valid = false;
};
