#pragma once
// The document information record: eight UTF-16 texts (null when absent),
// owned by the record.
#include <cstdint>
#include <string>

enum PdfDocInfoField : int32_t {
    PDFINFO_TITLE,
    PDFINFO_AUTHOR,
    PDFINFO_SUBJECT,
    PDFINFO_KEYWORDS,
    PDFINFO_CREATOR,
    PDFINFO_PRODUCER,
    PDFINFO_CREATIONDATE,
    PDFINFO_MODDATE,
    PDFINFO_COUNT,
};

struct PdfDocInfo {
    char16_t* fields[PDFINFO_COUNT] = {};

    PdfDocInfo() = default;
    PdfDocInfo(const PdfDocInfo&) = delete;
    PdfDocInfo& operator=(const PdfDocInfo&) = delete;
    ~PdfDocInfo()
    {
        for (char16_t* field : fields)
            delete[] field;
    }
    // Stores a copy of text (an empty text leaves the field null).
    void Set(int32_t field, const std::u16string& text)
    {
        delete[] fields[field];
        fields[field] = nullptr;
        if (text.empty())
            return;
        fields[field] = new char16_t[text.size() + 1];
        text.copy(fields[field], text.size());
        fields[field][text.size()] = u'\0';
    }
    bool Has(int32_t field) const { return fields[field] != nullptr; }
};

// The keys of the fields in the Info dictionary, in field order.
extern const char* const kPdfDocInfoKeys[PDFINFO_COUNT];

// A new file identifier: 20 hexadecimal digits of a fixed text, then 12 random
// digits from 1 to 9; 32 characters and a zero into out.
void PdfMakeFileID(char out[33]);
