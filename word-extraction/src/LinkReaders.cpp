/*
 * Reads the page and address links of a saved XML file into arrays the caller provides. Each
 * reader is meant to be called twice: with a null array it reports the list's Num, and with an
 * array it fills at most *count entries. Both go through CountOrFill to load the file and find the
 * list, then walk the matching children and fill a common head before their own fields.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "WordInfoCore.h"
#include "platform/CodePage.h"

namespace docinfo {

namespace {

// Calls visit(element, index) for the first `capacity` children named `name`.
template <typename Visit>
void EachNamedChild(const xmldom::CXMLDOMNode& parent, const char16_t* name, int32_t capacity, Visit visit)
{
    xmldom::CXMLDOMNode element;
    // A capacity of zero or less, an empty parent or no matching child means no visit at all.
    if (capacity <= 0 || parent.IsEmpty() || parent.FindChild(1, name, &element) != xmldom::kXmlOk)
        return;
    for (int32_t index = 0; index < capacity && !element.IsEmpty(); ++index) {
        visit(element, index);
        // Steps over siblings of other names. A failed step empties the element, which ends both
        // loops.
        do {
            if (element.NextSiblingElement(&element) != xmldom::kXmlOk)
                element = xmldom::CXMLDOMNode();
        } while (!element.IsEmpty() && !element.HasName(name));
    }
}

// Fills the part both link kinds share; kind is 1 for page links and 2 for address links.
void FillLinkHead(__tagLINKHEAD& head, uint8_t kind, const xmldom::CXMLDOMNode& element)
{
    head.kind = kind;
    head.ownerPage = Renumber(AttrInt(element, u"OwnerPage"));
    head.value7 = 0;
    head.value11 = 255;
    head.left = TruncateToInt32(AttrDouble(element, u"SrcLeft"));
    head.top = TruncateToInt32(AttrDouble(element, u"SrcTop"));
    head.right = TruncateToInt32(AttrDouble(element, u"SrcRight"));
    head.bottom = TruncateToInt32(AttrDouble(element, u"SrcBottom"));
}

// The address in the ANSI code page: at most 1023 characters, then cut at a
// character boundary to at most 1023 bytes, zero-terminated.
void AnsiAddress(const CWideString& address, char (&field)[1024])
{
    std::u16string_view text(address.GetText(), size_t(std::min<int32_t>(address.GetLength(), 1023)));
    std::string ansi;
    // Shortens the text until its bytes fit. With 1500 bytes the excess is 477, so 238 units go
    // and the rest is converted again; the minimum of one unit keeps the loop moving. A failed
    // conversion counts as an empty address.
    while (true) {
        ansi = platform::Utf16ToAnsi(text).value_or(std::string());
        if (ansi.size() <= 1023)
            break;
        // Each unit takes one or two bytes: drop at least half the excess.
        text.remove_suffix(std::max<size_t>(1, (ansi.size() - 1023) / 2));
    }
    // At most 1023 bytes are copied, so the terminator always lands inside the 1024-byte field.
    std::memcpy(field, ansi.data(), ansi.size());
    field[ansi.size()] = 0;
}

bool CountOrFill(const char16_t* xmlPath, int32_t* count, bool fill, const char16_t* listName,
                 LoadedInfo& info, xmldom::CXMLDOMNode& list)
{
    if (count == nullptr)
        return false;
    info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    list = info.Child(listName);
    // The count is written only on the counting call; on a filling call *count is the caller's
    // capacity and stays as given. A missing list counts as 0.
    if (!fill)
        *count = list.IsEmpty() ? 0 : AttrInt(list, u"Num");
    return true;
}

}  // namespace

bool ReadGotoPageLinks(const char16_t* xmlPath, int32_t* count, __tagGOTOPAGELINK* links)
{
    LoadedInfo info;
    xmldom::CXMLDOMNode list;
    if (!CountOrFill(xmlPath, count, links != nullptr, u"GotoPageLinks", info, list))
        return false;
    if (links == nullptr)
        return true;
    // If the list holds fewer elements than *count, the remaining entries are not written.
    EachNamedChild(list, u"GotoPageLink", *count, [links](const xmldom::CXMLDOMNode& element, int32_t index) {
        __tagGOTOPAGELINK& link = links[index];
        FillLinkHead(link.head, 1, element);
        link.destPage = Renumber(AttrInt(element, u"DestPage"));
        link.flag = 1;
        link.dest[0] = AttrDouble(element, u"Param1");
        link.dest[1] = AttrDouble(element, u"Param2");
        link.dest[2] = 0;
    });
    return true;
}

bool ReadAddressLinks(const char16_t* xmlPath, int32_t* count, __tagADDRESSLINK* links)
{
    LoadedInfo info;
    xmldom::CXMLDOMNode list;
    if (!CountOrFill(xmlPath, count, links != nullptr, u"AddressLinks", info, list))
        return false;
    if (links == nullptr)
        return true;
    EachNamedChild(list, u"AddressLink", *count, [links](const xmldom::CXMLDOMNode& element, int32_t index) {
        __tagADDRESSLINK& link = links[index];
        FillLinkHead(link.head, 2, element);
        // Longer addresses are cut to the size of the field without any report to the caller.
        AnsiAddress(AttrText(element, u"Address"), link.address);
    });
    return true;
}

}  // namespace docinfo
