/*
 * Builds the child elements of a script and converts text between UTF-16 and the ANSI code page.
 * The typed writers format their value first and then all go through AddTextElement, so failures
 * are reported in one way.
 */
#include "script/ScriptText.h"

#include <string>

#include "platform/CodePage.h"
#include "xml/XmlText.h"

namespace jobdeck {

bool AddTextElement(const CXmlDomHandle& parent, const char16_t* name, const CWideString& text,
                    CXmlDomHandle* added)
{
    CXmlDomHandle element = parent.AddChild(name);
    if (element.IsEmpty())
        return false;
    // SetText works on a local copy, so the caller's const text is not handed to it.
    CWideString copy(text);
    if (element.SetText(copy) != kXmlOk)
        return false;
    // Set only on success; on failure the caller's handle keeps its old value.
    if (added != nullptr)
        *added = element;
    return true;
}

bool AddIntElement(const CXmlDomHandle& parent, const char16_t* name, int value)
{
    return AddTextElement(parent, name, FormatInt(value));
}

bool AddFlagElement(const CXmlDomHandle& parent, const char16_t* name, int value)
{
    return AddTextElement(parent, name, CWideString(value == 1 ? u"1" : u"0"));
}

bool AddRealElement(const CXmlDomHandle& parent, const char16_t* name, double value)
{
    CWideString text;
    FormatRealShort(text, value);
    return AddTextElement(parent, name, text);
}

CWideString FromAnsi(const char* text)
{
    CWideString wide;
    if (text != nullptr)
        wide.AssignAnsi(text);
    return wide;
}

char* NewAnsiText(const CWideString& text)
{
    // Text that cannot be converted yields an empty string, not null; the caller releases the
    // result with delete[].
    const std::string ansi = platform::Utf16ToAnsi({text.GetText(), static_cast<size_t>(text.GetLength())})
                                 .value_or(std::string());
    char* copy = new char[ansi.size() + 1];
    ansi.copy(copy, ansi.size());
    copy[ansi.size()] = 0;
    return copy;
}

CWideString WithoutQuestionMarks(const CWideString& path)
{
    std::u16string kept;
    for (int32_t i = 0; i < path.GetLength(); ++i) {
        if (path.GetAt(i) != u'?')
            kept.push_back(path.GetAt(i));
    }
    return CWideString(kept.c_str());
}

}  // namespace jobdeck
