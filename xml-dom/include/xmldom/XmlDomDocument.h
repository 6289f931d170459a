#pragma once
// CXmlDomDocument: owns one TinyXML document of an XML document. Destroying the
// object destroys the whole tree; handles into it must not outlive it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "xmldom/XmlDomHandle.h"

class TiXmlDocument;

namespace xmldom {

// The declaration every XML file starts with (38 bytes, no byte-order mark).
inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Deepest element nesting a document may have; deeper input is refused before
// parsing (the parser recurses once per level).
inline constexpr int kMaxXmlDepth = 256;

// Most attributes one element may carry.
inline constexpr int kMaxXmlAttributes = 64;

// Largest XML file read.
inline constexpr size_t kMaxXmlFileBytes = 16u << 20;

class CXmlDomDocument
{
public:
    CXmlDomDocument();
    ~CXmlDomDocument();
    CXmlDomDocument(const CXmlDomDocument&) = delete;
    CXmlDomDocument& operator=(const CXmlDomDocument&) = delete;

    // Parses UTF-8 (with or without byte-order mark or declaration), text in
    // the encoding its declaration names, or UTF-16LE (after FF FE, or
    // starting "<\0?"). Null for 4 bytes or fewer, a parse error, nesting
    // deeper than kMaxXmlDepth, an element with more than kMaxXmlAttributes
    // attributes, an unknown encoding, text that is not valid in its encoding
    // or a character reference to no XML character.
    static std::unique_ptr<CXmlDomDocument> CreateFromBuffer(const uint8_t* bytes, size_t length);
    // Reads the whole file and parses it; null for an empty path, a file that
    // cannot be read, an empty file or one over kMaxXmlFileBytes.
    static std::unique_ptr<CXmlDomDocument> LoadFile(const CWideString& path);

    // Makes a document whose only child is an element of that name and returns
    // a handle on it; an empty handle when this object already holds a
    // document, the name is empty or memory runs out.
    CXMLDOMNode CreateWithRoot(const char16_t* name);

    // The first child of the document that is an element: 0; 1 none; 5 no output.
    int GetRootElement(CXMLDOMNode* out) const;

    // Prints the document on one line after kXmlDeclaration and writes it
    // beside the path, then renames it over the path. True when written.
    bool Save(const CWideString& path) const;

    // The bytes Save writes.
    std::string Print() const;

private:
    std::unique_ptr<TiXmlDocument> m_document;
};

// The names the Word structure library uses: the file loaded (null when it
// cannot be read or parsed), saved (false when not written), a new document
// with its root (empty handle when the holder already has one), its root.
inline std::unique_ptr<CXmlDomDocument> LoadXmlFile(const CWideString& path) { return CXmlDomDocument::LoadFile(path); }
inline bool SaveXmlFile(const CXmlDomDocument& document, const CWideString& path) { return document.Save(path); }
inline CXMLDOMNode CreateXmlDocument(CXmlDomDocument& holder, const char16_t* rootName)
{
    return holder.CreateWithRoot(rootName);
}
inline int GetRootNode(CXMLDOMNode* out, const CXmlDomDocument& holder) { return holder.GetRootElement(out); }

// Turns TinyXML's whitespace condensing off (a process-wide switch) so text
// keeps its blanks; every loading entry calls it.
void KeepXmlWhitespace();

}  // namespace xmldom
