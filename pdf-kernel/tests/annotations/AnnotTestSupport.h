#pragma once
// Values of a small document for the annotation tests.
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "object/PdfValueHelpers.h"

// A document whose objects 3, 4, ... are the values given, so a test reads
// them as parsed from a file.
class ValueFile {
public:
    explicit ValueFile(const std::vector<std::string>& values) : m_doc(Build(values)) {}
    CHULObjectHandle Value(size_t index) { return m_doc.doc.GetXRef()->Fetch(static_cast<int32_t>(index) + 3, 0); }
    CDLDoc* Doc() { return &m_doc.doc; }
    bool Opened() const { return m_doc.opened; }

private:
    static std::string Build(const std::vector<std::string>& values)
    {
        std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
        for (size_t i = 0; i < values.size(); ++i)
            objects.emplace_back(static_cast<int>(i) + 3, values[i]);
        return BuildPdf(objects, "/Root 1 0 R");
    }
    MemoryDoc m_doc;
};

inline std::string NameOf(const CHULObjectHandle& value)
{
    char buffer[kPdfNameBufferSize];
    return PdfGetNameText(value, buffer) ? buffer : "";
}
