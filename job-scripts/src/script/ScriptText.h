#pragma once
// Element helpers shared by the script writers and readers.
#include "base/WideString.h"
#include "xml/XmlDomHandle.h"

namespace jobdeck {

// Appends <name>text</name> to the parent; false when the element cannot be made.
bool AddTextElement(const CXmlDomHandle& parent, const char16_t* name, const CWideString& text,
                    CXmlDomHandle* added = nullptr);
bool AddIntElement(const CXmlDomHandle& parent, const char16_t* name, int value);
// "1" for a value of 1, "0" for anything else.
bool AddFlagElement(const CXmlDomHandle& parent, const char16_t* name, int value);
bool AddRealElement(const CXmlDomHandle& parent, const char16_t* name, double value);

// Narrow ANSI text as UTF-16; null gives empty.
CWideString FromAnsi(const char* text);
// A new[] ANSI copy of the text (characters the code page lacks become its
// default character).
char* NewAnsiText(const CWideString& text);

// The path without its '?' characters.
CWideString WithoutQuestionMarks(const CWideString& path);

// Walks the child elements of a group in document order.
class ChildElements
{
public:
    explicit ChildElements(const CXmlDomHandle& parent)
    {
        m_more = !parent.IsEmpty() && parent.FirstChildElement(&m_current) == kXmlOk;
    }
    bool More() const { return m_more; }
    const CXmlDomHandle& Current() const { return m_current; }
    void Next() { m_more = m_current.NextSiblingElement(&m_current) == kXmlOk; }

private:
    CXmlDomHandle m_current;
    bool m_more = false;
};

}  // namespace jobdeck
