/*
 * Builds, reads, edits and writes an XML tree held by TinyXML, with UTF-16 at the interface and
 * UTF-8 inside the tree. The tree comes from a parsed buffer or from CreateRoot, which FindElement
 * also uses when it may create. Handles are plain pointers to elements and own nothing, so they
 * are valid only while the document and that element exist. The path functions go through
 * FindElement, which walks down one named child at a time.
 */
#include "storage/XmlDom.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/NumberParse.h"
#include "base/XmlDepth.h"
#include "platform/CodePage.h"

namespace {

// A conversion without a result becomes empty text, so callers cannot tell it from text that was
// empty.
std::string Utf8(const char16_t* text, int32_t length)
{
    return platform::Utf16ToUtf8(std::u16string_view(text, size_t(length))).value_or(std::string());
}

std::string Utf8(const CWideString& text)
{
    return Utf8(text.GetText(), text.GetLength());
}

CWideString Wide(const char* text)
{
    CWideString out;
    if (text)
        out.AssignText(platform::Utf8ToUtf16(text).value_or(u"").c_str());
    return out;
}

// Each refused unit is replaced by one blank, so the length stays the same.
std::u16string Cleaned(const char16_t* text, size_t length)
{
    std::u16string out(text, length);
    for (char16_t& c : out)
        if (!IsXmlChar(c))
            c = u' ';
    return out;
}

// One step of a path; the position counts from 1 among siblings of the same name.
struct Segment {
    std::u16string name;
    int32_t position = 1;
};

// A segment "Name" or "Name[n]"; false when malformed.
bool ParseSegment(std::u16string_view text, Segment& out)
{
    // This is what rejects a doubled slash, as in "/a//b".
    if (text.empty())
        return false;
    size_t open = text.find(u'[');
    if (open == std::u16string_view::npos) {
        if (text.find(u']') != std::u16string_view::npos)
            return false;
        out.name.assign(text);
        out.position = 1;
        return true;
    }
    if (open == 0 || text.back() != u']')
        return false;
    out.name.assign(text.substr(0, open));
    // Drops both brackets: in "item[12]" the bracket is at 4 and the size is 8, so 2 characters
    // are taken from 5. The number's range is not checked here.
    std::u16string number(text.substr(open + 1, text.size() - open - 2));
    out.position = ParseIntW(number.c_str());
    return true;
}

}  // namespace

void InitXmlDom()
{
    // This is a static setting of TinyXML, so it holds for all documents in the process. It must
    // be made before parsing, or runs of white space in text are collapsed.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

CXmlDomDocument::~CXmlDomDocument()
{
    if (m_owns)
        delete m_document;
}

CXmlDomDocument* CXmlDomDocument::CreateFromBuffer(const uint8_t* bytes, int64_t length)
{
    // The encoding tests below read up to four bytes.
    if (!bytes || length <= 4)
        return nullptr;
    std::string text;
    // UTF-16 is recognised by its little-endian byte order mark or, without one, by a "<?" in
    // 16-bit units.
    bool utf16 = (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0x3C && bytes[1] == 0 && bytes[2] == 0x3F);
    if (utf16) {
        const uint8_t* p = bytes;
        int64_t n = length;
        if (p[0] == 0xFF) {
            // FF FE 00 00 is the UTF-32 mark, which is not read here.
            if (p[2] == 0 && p[3] == 0)
                return nullptr;
            p += 2;
            n -= 2;
        }
        std::u16string wide;
        // Low byte first: 3C 00 gives "<". An odd last byte is ignored.
        for (int64_t i = 0; i + 1 < n; i += 2)
            wide.push_back(char16_t(p[i] | p[i + 1] << 8));
        text = platform::Utf16ToUtf8(wide).value_or(std::string());
        if (text.empty())
            return nullptr;
    } else {
        if (bytes[0] == 0)
            return nullptr;
        text.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        text = text.c_str();  // up to the first zero, as the parser reads it
    }
    // Measured before parsing because TinyXML descends into nested elements by recursion, so the
    // depth of the input decides how much stack it takes.
    const XmlShape shape = MeasureXml(text);
    if (shape.depth > kMaxDepth || shape.attributes > kMaxAttributes)
        return nullptr;
    // The parser steps over a UTF-8 sequence by the length its first byte
    // announces, also over the end of a truncated one: zero bytes beyond the
    // text keep it inside the buffer.
    text.append(8, '\0');
    auto document = std::make_unique<TiXmlDocument>();
    // A tab size of 0 switches off TinyXML's row and column tracking.
    document->SetTabSize(0);
    document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error())
        return nullptr;
    auto* adapter = new (std::nothrow) CXmlDomDocument();
    if (!adapter)
        return nullptr;
    adapter->m_document = document.release();
    adapter->m_owns = true;
    return adapter;
}

bool CXmlDomDocument::SaveToBuffer(const CXmlDomDocument& adapter, uint8_t** bytes, int64_t* length)
{
    if (!adapter.m_document || !bytes || !length)
        return false;
    TiXmlPrinter printer;
    // With both strings empty the printer adds no layout of its own to the content.
    printer.SetIndent("");
    printer.SetLineBreak("");
    if (!adapter.m_document->Accept(&printer))
        return false;
    size_t size = printer.Size();
    // The extra byte is a terminating zero that the reported length leaves out. The caller frees
    // the array with delete[]; the outputs are set only on success.
    auto* out = new (std::nothrow) uint8_t[size + 1];
    if (!out)
        return false;
    std::memcpy(out, printer.CStr(), size);
    out[size] = 0;
    *bytes = out;
    *length = int64_t(size);
    return true;
}

CXmlDomHandle* CXmlDomDocument::CreateRoot(CXmlDomDocument& adapter, const CWideString& name)
{
    // An existing tree is never replaced.
    if (name.IsEmpty() || adapter.m_document)
        return nullptr;
    auto document = std::make_unique<TiXmlDocument>();
    auto* root = new TiXmlElement(Utf8(name).c_str());
    // Linking passes the root to the document, so the early return below frees both.
    document->LinkEndChild(root);
    auto* handle = new (std::nothrow) CXmlDomHandle(root);
    if (!handle)
        return nullptr;
    // The adapter takes the tree only once the handle exists; after a failure it is still empty.
    adapter.m_document = document.release();
    adapter.m_owns = true;
    return handle;
}

int32_t CXmlDomDocument::GetRootElement(const CXmlDomDocument& adapter, CXmlDomHandle* out)
{
    if (!out)
        return XMLDOM_E_ARGUMENT;
    TiXmlElement* root = adapter.m_document ? adapter.m_document->RootElement() : nullptr;
    if (!root)
        return XMLDOM_E_FAIL;
    out->Set(root);
    return XMLDOM_OK;
}

int32_t CXmlDomDocument::FindElement(CXmlDomDocument& adapter, const CWideString& path, CXmlDomHandle* out,
                                     bool findOnly)
{
    if (!out)
        return XMLDOM_E_ARGUMENT;
    std::u16string_view text(path.GetText(), size_t(path.GetLength()));
    // The path must start with a slash and not end in one, so "/" alone fails too.
    if (text.empty() || text.front() != u'/' || text.back() == u'/')
        return XMLDOM_E_FAIL;
    std::vector<Segment> segments;
    // "/a/b[2]" gives "a" at position 1 and "b" at position 2. The whole path is parsed before
    // anything is created, so a malformed one changes nothing.
    for (size_t at = 1; at <= text.size();) {
        size_t slash = text.find(u'/', at);
        size_t end = slash == std::u16string_view::npos ? text.size() : slash;
        Segment segment;
        if (!ParseSegment(text.substr(at, end - at), segment))
            return XMLDOM_E_FAIL;
        segments.push_back(std::move(segment));
        at = end + 1;
    }
    if (!findOnly && !adapter.m_document) {
        std::unique_ptr<CXmlDomHandle> root(CreateRoot(adapter, CWideString(segments[0].name.c_str())));
        if (!root)
            return XMLDOM_E_FAIL;
    }
    CXmlDomHandle current;
    // A tree whose root has another name is a failure even when creating, since a document has one
    // root.
    if (GetRootElement(adapter, &current) != XMLDOM_OK ||
        CXmlDomHandle::GetName(current) != CWideString(segments[0].name.c_str()))
        return XMLDOM_E_FAIL;
    for (size_t i = 1; i < segments.size(); ++i) {
        CWideString name(segments[i].name.c_str());
        CXmlDomHandle next;
        if (CXmlDomHandle::FindChild(current, name, &next, segments[i].position) != XMLDOM_OK) {
            // A position below 1 can be neither found nor created.
            if (findOnly || segments[i].position < 1)
                return XMLDOM_E_FAIL;
            int32_t existing = 0;
            CXmlDomHandle probe;
            while (CXmlDomHandle::FindChild(current, name, &probe, existing + 1) == XMLDOM_OK)
                ++existing;
            // Fills up to the wanted position: for "b[3]" with one "b" present two are added, and
            // `next` ends on the last of them, the third.
            for (; existing < segments[i].position; ++existing) {
                std::unique_ptr<CXmlDomHandle> added(CXmlDomHandle::AddChild(current, name));
                if (!added)
                    return XMLDOM_E_FAIL;
                next.Set(added->Node());
            }
        }
        current = next;
    }
    *out = current;
    return XMLDOM_OK;
}

int32_t CXmlDomDocument::GetElementText(CXmlDomDocument& adapter, const CWideString& path, CWideString& text)
{
    if (!adapter.m_document || path.IsEmpty())
        return XMLDOM_E_FAIL;
    CXmlDomHandle element;
    if (FindElement(adapter, path, &element, true) != XMLDOM_OK)
        return XMLDOM_E_FAIL;
    // Emptied only once the element is found, so a wrong path leaves the caller's text alone.
    // GetText's result is dropped on purpose of the return value: an element without text gives
    // success and an empty string.
    text.Empty();
    CXmlDomHandle::GetText(element, text);
    return XMLDOM_OK;
}

int32_t CXmlDomDocument::SetElementText(CXmlDomDocument& adapter, const CWideString& path, const CWideString& text)
{
    if (path.IsEmpty())
        return XMLDOM_E_FAIL;
    CXmlDomHandle element;
    // Creates the missing elements of the path, and the document itself if there is none.
    if (FindElement(adapter, path, &element, false) != XMLDOM_OK)
        return XMLDOM_E_FAIL;
    return CXmlDomHandle::SetText(element, text);
}

CWideString CXmlDomHandle::GetName(const CXmlDomHandle& handle)
{
    return handle.m_node ? Wide(handle.m_node->Value()) : CWideString();
}

TiXmlElement* CXmlDomHandle::ChildElement(const CXmlDomHandle& handle, int32_t index)
{
    // The index counts from 0 over all child elements, whereas FindChild counts from 1 over those
    // of one name.
    if (!handle.m_node || index < 0)
        return nullptr;
    TiXmlElement* child = handle.m_node->FirstChildElement();
    for (int32_t i = 0; child && i < index; ++i)
        child = child->NextSiblingElement();
    return child;
}

int32_t CXmlDomHandle::GetText(const CXmlDomHandle& handle, CWideString& text)
{
    text.Empty();
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    // Only the first child is looked at: text that follows a child element is not found, and the
    // result is then a failure with `text` empty.
    const TiXmlNode* first = handle.m_node->FirstChild();
    const TiXmlText* node = first ? first->ToText() : nullptr;
    if (!node || !node->Value() || !*node->Value())
        return XMLDOM_E_FAIL;
    text = Wide(node->Value());
    return XMLDOM_OK;
}

int32_t CXmlDomHandle::FindChild(const CXmlDomHandle& handle, const CWideString& name, CXmlDomHandle* out, int32_t n)
{
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    if (!out || n < 1 || name.IsEmpty())
        return XMLDOM_E_ARGUMENT;
    std::string key = Utf8(name);
    // `n` drops only at children with this name: for n = 2, the children b, c, b end at the second
    // b. Deeper descendants are not searched.
    for (TiXmlElement* child = handle.m_node->FirstChildElement(key.c_str()); child;
         child = child->NextSiblingElement(key.c_str()))
        if (--n == 0) {
            out->Set(child);
            return XMLDOM_OK;
        }
    return XMLDOM_E_FAIL;
}

int32_t CXmlDomHandle::CountAttributes(const CXmlDomHandle& handle)
{
    // -1 tells a handle without an element from an element without attributes, which gives 0.
    if (!handle.m_node)
        return -1;
    int32_t count = 0;
    for (const TiXmlAttribute* a = handle.m_node->FirstAttribute(); a; a = a->Next())
        ++count;
    return count;
}

int32_t CXmlDomHandle::GetAttribute(const CXmlDomHandle& handle, const CWideString& name, CWideString& value)
{
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    if (name.IsEmpty())
        return XMLDOM_E_ARGUMENT;
    const char* found = handle.m_node->Attribute(Utf8(name).c_str());
    // On failure `value` keeps its content, unlike the text in GetText.
    if (!found)
        return XMLDOM_E_FAIL;
    value = Wide(found);
    return XMLDOM_OK;
}

int32_t CXmlDomHandle::GetAttributeName(const CXmlDomHandle& handle, int32_t position, CWideString& name)
{
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    if (position < 0)
        return XMLDOM_E_ARGUMENT;
    // Positions count from 0 in the order of the element's attribute list.
    const TiXmlAttribute* a = handle.m_node->FirstAttribute();
    for (int32_t i = 0; a && i < position; ++i)
        a = a->Next();
    if (!a)
        return XMLDOM_E_FAIL;
    name = Wide(a->Name());
    return XMLDOM_OK;
}

int32_t CXmlDomHandle::RemoveChild(const CXmlDomHandle& handle, const CXmlDomHandle& child)
{
    if (!handle.m_node || !child.m_node)
        return XMLDOM_E_NO_NODE;
    if (child.m_node->Parent() != handle.m_node)
        return XMLDOM_E_ARGUMENT;
    // TinyXML deletes the removed element with its subtree, so `child` and other handles into it
    // must not be used afterwards.
    return handle.m_node->RemoveChild(child.m_node) ? XMLDOM_OK : XMLDOM_E_FAIL;
}

CXmlDomHandle* CXmlDomHandle::AddChild(const CXmlDomHandle& handle, const CWideString& name)
{
    if (!handle.m_node || name.IsEmpty())
        return nullptr;
    auto* child = new (std::nothrow) TiXmlElement(Utf8(name).c_str());
    if (!child)
        return nullptr;
    // The tree owns the element from here on; the returned handle is a separate object that the
    // caller deletes.
    handle.m_node->LinkEndChild(child);
    return new (std::nothrow) CXmlDomHandle(child);
}

int32_t CXmlDomHandle::SetText(const CXmlDomHandle& handle, const CWideString& text)
{
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    std::u16string clean = Cleaned(text.GetText(), size_t(text.GetLength()));
    // Deletes all children, not just text, so handles to child elements become invalid. Attributes
    // stay.
    handle.m_node->Clear();
    auto* node = new (std::nothrow) TiXmlText(Utf8(clean.c_str(), int32_t(clean.size())).c_str());
    if (!node)
        return XMLDOM_E_FAIL;
    handle.m_node->LinkEndChild(node);
    return XMLDOM_OK;
}

int32_t CXmlDomHandle::SetAttribute(const CXmlDomHandle& handle, const char16_t* name, const char16_t* value)
{
    if (!handle.m_node)
        return XMLDOM_E_NO_NODE;
    // A missing name is skipped and reported as success, like the empty or unconvertible name
    // below.
    if (!name)
        return XMLDOM_OK;
    // A null value sets the attribute to an empty string; it does not remove it.
    std::u16string_view v = value ? std::u16string_view(value) : std::u16string_view();
    std::u16string clean = Cleaned(v.data(), v.size());
    // The name is converted strictly, because a changed name would denote another attribute, while
    // refused characters in the value just become blanks.
    auto key = platform::Utf16ToUtf8(name, platform::OnInvalid::Fail);
    if (!key || key->empty())
        return XMLDOM_OK;
    handle.m_node->SetAttribute(key->c_str(), Utf8(clean.c_str(), int32_t(clean.size())).c_str());
    return XMLDOM_OK;
}
