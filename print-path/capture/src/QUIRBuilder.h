#pragma once
// CQUIRBuilder: what PrintToQUIR returns. It starts the builder kernel, loads
// the language library and makes one job document per printed document.
#include <memory>
#include <string>
#include <vector>

#include "PrnQUIRDoc.h"

class CQUIRBuilder final : public CPrnBuilder {
public:
    CQUIRBuilder() = default;
    ~CQUIRBuilder() override;

    CPrnDoc* NewDocument(const JobRecord* record) override;
    void Shutdown() override;
    int32_t Init() override;
    void Release() override;
    void DeleteDocument(CPrnDoc* document) override;
    int32_t Version() override { return kPrintBuilderVersion; }

    int32_t Language() const { return m_language; }
    bool HasLanguageLibrary() const { return m_languageModule != nullptr || !m_languagePath.empty(); }
    // Text `id` of the language library (UTF-16), empty without one.
    std::u16string LanguageString(int32_t id) const;

private:
    std::vector<CPrnDoc*> m_documents;
    CUtil m_util;
    // Mapped on the first text asked for.
    mutable void* m_languageModule = nullptr;
    std::string m_languagePath;
    int32_t m_language = 1;
    int32_t m_kernelStarts = 0;
};
