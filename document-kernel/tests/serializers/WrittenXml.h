#pragma once
// What the writer tests read back: a memory stream's bytes, and an element
// with what a writer body wrote into it (no declaration, no byte-order mark).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"

inline std::string StreamBytes(CEosDynamicMemoryStream& stream)
{
    stream.Open(EOS_MODE_READ);
    std::string bytes(size_t(stream.GetSize()), '\0');
    int64_t got = 0;
    if (!bytes.empty())
        stream.Read(bytes.data(), int64_t(bytes.size()), got);
    return bytes;
}

inline std::string Element(const char16_t* name, const std::function<int32_t(IXmlWriter*)>& body, int32_t* code)
{
    CEosDynamicMemoryStream stream;
    {
        std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(&stream));
        XmlWriterOptions options;
        options.omitDeclaration = true;
        options.omitByteOrderMark = true;
        writer->StartDocument(&options);
        writer->StartElement(name);
        *code = body(writer.get());
        writer->EndElement(name);
        writer->EndDocument();
    }
    return StreamBytes(stream);
}
