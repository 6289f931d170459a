#include "xmldom/XmlDomDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <new>
#include <string>

#include "settings_env/FileIO.h"
#include "base/XmlDepth.h"
#include "xmldom/XmlEncoding.h"
#include "xmldom/XmlText.h"

namespace xmldom {

namespace {

// Zero bytes after the text: more than the longest UTF-8 sequence.
constexpr size_t kParserSlack = 8;

}  // namespace

void KeepXmlWhitespace()
{
    TiXmlBase::SetCondenseWhiteSpace(false);
}

CXmlDomDocument::CXmlDomDocument() = default;
CXmlDomDocument::~CXmlDomDocument() = default;

std::unique_ptr<CXmlDomDocument> CXmlDomDocument::CreateFromBuffer(const uint8_t* bytes, size_t length)
{
    KeepXmlWhitespace();
    if (bytes == nullptr || length <= 4)
        return nullptr;
    std::optional<std::string> text;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
        if (bytes[2] == 0 && bytes[3] == 0)
            return nullptr;
        text = Utf16LeScriptToUtf8(bytes + 2, length - 2);
    } else if (bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?') {
        text = Utf16LeScriptToUtf8(bytes, length);
    } else {
        if (bytes[0] == 0)
            return nullptr;
        // The parser reads a C string: the text ends at the first zero byte.
        const uint8_t* end = std::find(bytes, bytes + length, uint8_t(0));
        text = NarrowScriptToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size_t(end - bytes)));
    }
    // Text that cannot be represented exactly is refused, never replaced.
    if (!text || text->empty() || !CharacterReferencesValid(*text))
        return nullptr;
    const XmlShape shape = MeasureXml(*text);
    if (shape.depth > kMaxXmlDepth || shape.attributes > kMaxXmlAttributes)
        return nullptr;

    // The parser steps over a UTF-8 sequence by the length its first byte
    // announces, also over the terminator of a truncated one: zero bytes
    // beyond the end keep it inside the buffer.
    text->append(kParserSlack, '\0');

    auto document = std::unique_ptr<TiXmlDocument>(new (std::nothrow) TiXmlDocument());
    if (!document)
        return nullptr;
    // Nothing reads the rows and columns of nodes: the parser keeps none.
    document->SetTabSize(0);
    // The text is UTF-8 now, whatever its declaration said.
    document->Parse(text->c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document->Error())
        return nullptr;
    auto result = std::unique_ptr<CXmlDomDocument>(new (std::nothrow) CXmlDomDocument());
    if (result)
        result->m_document = std::move(document);
    return result;
}

std::unique_ptr<CXmlDomDocument> CXmlDomDocument::LoadFile(const CWideString& path)
{
    if (path.IsEmpty())
        return nullptr;
    const std::string name = ToSystemPath({path.GetText(), static_cast<size_t>(path.GetLength())}).value_or(std::string());
    std::string bytes;
    if (name.empty() || ReadWholeFileBytes(name, bytes, kMaxXmlFileBytes) != FileReadResult::Ok || bytes.empty())
        return nullptr;
    return CreateFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

CXMLDOMNode CXmlDomDocument::CreateWithRoot(const char16_t* name)
{
    if (m_document || name == nullptr || *name == 0)
        return CXMLDOMNode();
    auto document = std::unique_ptr<TiXmlDocument>(new (std::nothrow) TiXmlDocument());
    TiXmlElement* root = new (std::nothrow) TiXmlElement(ToUtf8(CWideString(name)).c_str());
    if (!document || root == nullptr) {
        delete root;
        return CXMLDOMNode();
    }
    document->LinkEndChild(root);
    m_document = std::move(document);
    return CXMLDOMNode(root);
}

int CXmlDomDocument::GetRootElement(CXMLDOMNode* out) const
{
    if (out == nullptr)
        return kXmlBadArgument;
    TiXmlElement* root = m_document ? m_document->RootElement() : nullptr;
    if (root == nullptr)
        return kXmlNotFound;
    *out = CXMLDOMNode(root);
    return kXmlOk;
}

std::string CXmlDomDocument::Print() const
{
    if (!m_document)
        return std::string();
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    // The file gets its own declaration: one read with the document is not
    // printed a second time.
    for (const TiXmlNode* node = m_document->FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (node->Type() != TiXmlNode::TINYXML_DECLARATION)
            node->Accept(&printer);
    }
    return std::string(kXmlDeclaration) + printer.Str();
}

bool CXmlDomDocument::Save(const CWideString& path) const
{
    if (!m_document || path.IsEmpty())
        return false;
    const std::string name = ToSystemPath({path.GetText(), static_cast<size_t>(path.GetLength())}).value_or(std::string());
    return !name.empty() && ReplaceFileAtomically(name, Print());
}

}  // namespace xmldom
