// The content of a "DocInfo" element of the main header.
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "parts/DocInfoReader.h"
#include "shared/XmlHelpers.h"

namespace {

// An element with its text, only when the text is not empty.
int32_t WriteIfSet(IXmlWriter* writer, const char16_t* name, const CWideString& text)
{
    // An empty text counts as success, so optional values need no test at the call. Writer codes
    // are folded into 0 or 1, which lets callers chain calls with ||.
    if (text.IsEmpty())
        return 0;
    return WriteTextElement(writer, name, text) != 0 ? 1 : 0;
}

// Names and values pair up by index. The first three elements are written even when their text is
// empty; the fourth is left out when it has none.
int32_t WritePerson(IXmlWriter* writer, const char16_t* element, const char16_t* const names[4],
                    const CWideString* const values[4])
{
    if (writer->StartElement(element) != 0)
        return 1;
    for (int32_t i = 0; i < 3; ++i)
        if (WriteTextElement(writer, names[i], *values[i]) != 0)
            return 1;
    if (WriteIfSet(writer, names[3], *values[3]) != 0)
        return 1;
    return writer->EndElement(element) != 0 ? 1 : 0;
}

}  // namespace

int32_t WriteDocInfo(IXmlWriter* writer, const CQuirDocInfo& info, int32_t version, bool newIdentity)
{
    if (!writer)
        return 5;
    // The new ID replaces this local text; `info` is const and keeps its stored DocID.
    CWideString docId = info.DocID;
    if (newIdentity && !NewDocIdText(docId))
        return 1;
    if (WriteTextElement(writer, u"DocID", docId) != 0)
        return 1;
    // The || chain stops at the first failure, so nothing more is written after an error.
    if (WriteIfSet(writer, u"Title", info.Title) || WriteIfSet(writer, u"Author", info.Author) ||
        WriteIfSet(writer, u"Subject", info.Subject) || WriteIfSet(writer, u"Keywords", info.Keywords))
        return 1;
    if (const CQuirCreatorInfo* creator = info.CreatorInfo.get()) {
        const char16_t* const names[4] = {u"Creator", u"CreationDate", u"Version", u"CreatorID"};
        // Pointers to the model's own strings, in the order of the names above; a change to one
        // table needs the same change to the other.
        const CWideString* const values[4] = {&creator->Creator, &creator->CreationDate, &creator->Version,
                                              &creator->CreatorID};
        if (WritePerson(writer, u"CreatorInfo", names, values) != 0)
            return 1;
    }
    // One of two forms is written. Version 0x102 gets ModifierInfo and drops the plain ModDate;
    // 0x101 gets ModDate alone, and a stored ModifierInfo is left out.
    if (version > 0x101) {
        if (const CQuirModifierInfo* modifier = info.ModifierInfo.get()) {
            const char16_t* const names[4] = {u"Modifier", u"ModDate", u"Version", u"ModifierID"};
            const CWideString* const values[4] = {&modifier->Modifier, &modifier->ModDate, &modifier->Version,
                                                  &modifier->ModifierID};
            if (WritePerson(writer, u"ModifierInfo", names, values) != 0)
                return 1;
        }
    } else if (WriteIfSet(writer, u"ModDate", info.ModDate) != 0) {
        return 1;
    }
    if (WriteIfSet(writer, u"DocType", info.DocType) || WriteIfSet(writer, u"Cover", info.Cover))
        return 1;
    // Version 0x100 gets no CustomInfo at all, whatever the model holds.
    if (version > 0x100) {
        for (const CQuirNameValue& item : info.CustomInfo) {
            // An entry without a name is skipped without an error; one with a name but an empty
            // value is still written.
            if (item.First.IsEmpty())
                continue;
            if (writer->StartElement(u"CustomInfo") != 0 ||
                WriteAttributeString(writer, u"ItemName", item.First) != 0 ||
                WriteAttributeString(writer, u"ItemValue", item.Second) != 0 ||
                writer->EndElement(u"CustomInfo") != 0)
                return 1;
        }
    }
    return WriteIfSet(writer, u"Metadata", info.Metadata);
}
