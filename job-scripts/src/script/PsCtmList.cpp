// The page size and matrix that a producer attaches below PSItem/PSFile.
#include <tinyxml.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "script/ScriptQueries.h"
#include "script/ScriptText.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

// Attribute texts are read as ANSI text of at most this many bytes.
constexpr size_t kAttributeBytes = 255;

// A missing attribute gives the same empty text as an empty one. The 255-byte limit applies to the
// ANSI form, not to the UTF-8 text in the document.
std::string AttributeText(TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    if (value == nullptr)
        return std::string();
    const CWideString wide = FromUtf8(value);
    char* ansi = NewAnsiText(wide);
    std::string text(ansi);
    delete[] ansi;
    if (text.size() > kAttributeBytes)
        text.resize(kAttributeBytes);
    return text;
}

// Reads size and matrix from the attributes of the last child node. Valid is set only at the end,
// so a PSFile without such a child still gets its list entry, but with the values it was created
// with.
void FillEntry(TiXmlElement* psFile, PSCTMNode& entry)
{
    TiXmlNode* first = psFile->FirstChild();
    TiXmlNode* last = psFile->LastChild();
    if (first == nullptr || first == last)
        return;  // one child node or none
    TiXmlElement* carrier = last->ToElement();
    if (carrier == nullptr || carrier->FirstAttribute() == nullptr)
        return;
    entry.PageWidth = ParseRealText(AttributeText(carrier, "PageWidth").c_str());
    entry.PageHeight = ParseRealText(AttributeText(carrier, "PageHeight").c_str());
    const std::string ctm = AttributeText(carrier, "CTM");
    size_t at = 0;
    // Each run between blanks is one number. "2 0" sets the first two values; end is then npos,
    // the next search finds nothing and the loop breaks, leaving the other values as created.
    // Numbers beyond the array are ignored.
    for (double& value : entry.Ctm) {
        at = ctm.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        const size_t end = ctm.find(' ', at);
        value = ParseRealText(ctm.substr(at, end - at).c_str());
        at = end;
    }
    entry.Valid = 1;
}

}  // namespace

void CollectPsCtmList(const CXmlDomDocument& document, PSCTMNode** head)
{
    if (head == nullptr)
        return;
    // link is the address of the pointer to fill next, so new entries follow those already in the
    // list and an empty list needs no case of its own.
    PSCTMNode** link = head;
    while (*link != nullptr)
        link = &(*link)->Next;

    CXmlDomHandle root;
    if (document.GetRootElement(&root) != kXmlOk)
        return;
    // Every element in document order, without recursion.
    TiXmlNode* top = root.Node()->Parent();
    for (TiXmlNode* node = top->FirstChild(); node != nullptr;) {
        TiXmlElement* element = node->ToElement();
        // The ToElement test excludes a PSFile that is the root, whose parent is the document and
        // not an element.
        if (element != nullptr && element->ValueStr() == "PSFile" && node->Parent()->ToElement() != nullptr &&
            node->Parent()->ValueStr() == "PSItem") {
            PSCTMNode* entry = new (std::nothrow) PSCTMNode{};
            if (entry == nullptr)
                return;
            FillEntry(element, *entry);
            *link = entry;
            link = &entry->Next;
        }
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            continue;
        }
        // At a leaf the walk climbs until some ancestor has a next sibling; arriving at top means
        // every node was visited.
        while (node != nullptr && node != top && node->NextSibling() == nullptr)
            node = node->Parent();
        node = node == nullptr || node == top ? nullptr : node->NextSibling();
    }
}

void DeletePsCtmList(PSCTMNode** head)
{
    if (head == nullptr)
        return;
    while (*head != nullptr) {
        PSCTMNode* next = (*head)->Next;
        delete *head;
        *head = next;
    }
}

int ParsePsCtmList(const CWideString& path, PSCTMNode** head)
{
    // The old list goes before the path is examined, so an empty path or a file that does not load
    // leaves an empty list.
    DeletePsCtmList(head);
    if (head == nullptr || path.IsEmpty())
        return 0;
    if (std::unique_ptr<CXmlDomDocument> document = CXmlDomDocument::LoadFile(path))
        CollectPsCtmList(*document, head);
    return 0;
}

}  // namespace jobdeck
