/*
 * Turns a stream of SAX callbacks into a flat list of strings that a test can compare with the
 * lines it expects. Each callback formats its event and passes it to Add, which appends it in
 * order of arrival and returns 0. Only the start of an element can answer otherwise: 1 when its
 * name is in the skip set, which must therefore be filled before parsing.
 */
#pragma once
// A SAX handler for the tests: records every event as one line of text and
// skips the elements it is told to.
#include <set>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "storage/SaxHandler.h"

class SaxRecorder : public IXmlSaxHandler {
public:
    std::vector<std::string> events;
    std::set<std::u16string> skip;

    int32_t StartDocument() override { return Add("begin"); }
    int32_t EndDocument() override { return Add("end"); }
    int32_t StartElement(const char16_t* name) override
    {
        // Recorded before the skip test, so a skipped element still leaves its "S" line.
        Add("S " + Utf8(name));
        return skip.count(name) ? 1 : 0;
    }
    int32_t EndElement(const char16_t* name) override { return Add("E " + Utf8(name)); }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        return Add("A " + Utf8(name) + "=" + Value(value));
    }
    int32_t Characters(const SaxValue* value) override { return Add("C " + Value(value)); }

    static std::string Utf8(const char16_t* text) { return platform::Utf16ToUtf8(text).value_or("?"); }
    // "kind:value".
    static std::string Value(const SaxValue* value)
    {
        switch (value->kind) {
        case SAX_VALUE_BOOL: return std::string("b:") + (value->integer ? "1" : "0");
        case SAX_VALUE_INT: return "i:" + std::to_string(value->integer);
        case SAX_VALUE_DOUBLE: return "d:" + std::to_string(value->real);
        // Text, and any kind not listed above, carries no prefix.
        default: return Utf8(value->text);
        }
    }

private:
    int32_t Add(std::string line)
    {
        events.push_back(std::move(line));
        return 0;
    }
};
