#pragma once
// Attribute and child-element output that stops at the first failure: every
// call after a failure does nothing, and `code` keeps the first failing code
// (a failing writer call is 1).
#include <cstdint>

#include "base/WideString.h"
#include "base/XmlWriter.h"
#include "zem/ZemResult.h"

struct CQuirXmlOut {
    IXmlWriter* writer;
    int32_t code = 0;

    bool Ok() const { return code == 0; }
    // Records `failure` unless an earlier failure is kept; answers whether
    // writing goes on.
    bool Fail(int32_t failure)
    {
        if (code == 0)
            code = failure;
        return false;
    }

    // Fail, answering the code kept.
    int32_t Stop(int32_t failure)
    {
        Fail(failure);
        return code;
    }

    template <typename Value>
    void Attribute(const char16_t* name, Value&& value)
    {
        if (code != 0)
            return;
        int32_t result = writer->BeginAttribute(name);
        if (result == 0)
            result = value();
        const int32_t ended = writer->EndAttribute();
        if (result != 0 || ended != 0)
            code = ZEM_E_FAIL;
    }
    void Int(const char16_t* name, int32_t value)
    {
        Attribute(name, [&] { return writer->WriteInt(value); });
    }
    void Double(const char16_t* name, double value)
    {
        Attribute(name, [&] { return writer->WriteDouble(value); });
    }
    void Text(const char16_t* name, const CWideString& value)
    {
        Attribute(name, [&] { return writer->WriteString(value); });
    }
    void Word(const char16_t* name, const char16_t* word)
    {
        Attribute(name, [&] { return writer->WriteText(word, -1, 0); });
    }

    void Start(const char16_t* name)
    {
        if (code == 0 && writer->StartElement(name) != 0)
            code = ZEM_E_FAIL;
    }
    void End(const char16_t* name)
    {
        if (code == 0 && writer->EndElement(name) != 0)
            code = ZEM_E_FAIL;
    }
    // The element `name` around what `body` writes (its code); a failing body
    // leaves the element open and its code kept. Answers whether it was written.
    template <typename Body>
    bool Element(const char16_t* name, Body&& body)
    {
        Start(name);
        if (code != 0)
            return false;
        if (const int32_t result = body(); result != 0) {
            code = result;
            return false;
        }
        End(name);
        return code == 0;
    }
    // A child element holding a text, a word or an integer.
    void TextElement(const char16_t* name, const CWideString& text)
    {
        Start(name);
        if (code == 0 && writer->WriteString(text) != 0)
            code = ZEM_E_FAIL;
        End(name);
    }
    void WordElement(const char16_t* name, const char16_t* word)
    {
        Start(name);
        if (code == 0 && writer->WriteText(word, -1, 0) != 0)
            code = ZEM_E_FAIL;
        End(name);
    }
    void IntElement(const char16_t* name, int32_t value)
    {
        Start(name);
        if (code == 0 && writer->WriteInt(value) != 0)
            code = ZEM_E_FAIL;
        End(name);
    }
};
