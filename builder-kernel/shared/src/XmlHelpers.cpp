#include "kernel/XmlHelpers.h"

#include "base/GeoRect.h"
#include "base/XmlWriter.h"
#include "qob/QOBTypes.h"

namespace {

int32_t Chain(int32_t first, int32_t second)
{
    return first != 0 ? first : second;
}

}  // namespace

int32_t WriteAttrText(IXmlWriter* writer, const char16_t* name, const CWideString& value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteString(value);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteAttrLong(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteLong(value);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteAttrInt(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteInt(value);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const CWideString& text)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteString(text);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const char16_t* text)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteText(text, -1, 0);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteLongElement(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteLong(value);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteRectElement(IXmlWriter* writer, const char16_t* name, const CGeoRect& rect)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteRect(rect);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

const char16_t* SubsetWord(int32_t subset)
{
    switch (subset) {
    case QOB_SUBSET_A:
        return u"QUIR_A";
    case QOB_SUBSET_M:
        return u"QUIR_M";
    case QOB_SUBSET_FULL:
        return u"QUIR_Full";
    default:
        return nullptr;
    }
}

const char16_t* VersionWord(int32_t version)
{
    switch (version) {
    case QOB_VERSION_10:
        return u"1.0";
    case QOB_VERSION_11:
        return u"1.1";
    case QOB_VERSION_12:
        return u"1.2";
    default:
        return nullptr;
    }
}
