#pragma once
// CQuirDocInfoReader: the read interface IQuirDocInfo over the document
// information of one DocBody entry of the main header. The entry and the
// context stay the file's; the reader lives as long as the opened file.
#include <cstdint>

#include "zem/QuirDocInfo.h"

class CQuirDocInfo;
class CQuirFileContext;

class CQuirDocInfoReader final : public IQuirDocInfo {
public:
    CQuirDocInfoReader(CQuirDocInfo* info, CQuirFileContext* context) : m_info(info), m_context(context) {}

    void* CastTo(int32_t id) override;
    int32_t GetDocGuid(uint8_t guid[16]) override;
    const char16_t* GetDocID() override;
    const char16_t* GetTitle() override;
    const char16_t* GetAuthor() override;
    const char16_t* GetSubject() override;
    const char16_t* GetKeywords() override;
    int32_t GetCreatorInfo(QuirPersonInfo* info) override;
    const char16_t* GetModDate() override;
    int32_t GetModifierInfo(QuirPersonInfo* info) override;
    const char16_t* GetDocType() override;
    int32_t GetCover(QuirItemData* cover) override;
    void FreeCoverData(QuirItemData* cover) override;
    int32_t GetCustomInfoCount() override;
    int32_t GetCustomInfo(int32_t index, QuirCustomInfo* info) override;

    CQuirDocInfo* GetInfo() const { return m_info; }

private:
    CQuirDocInfo* m_info;
    CQuirFileContext* m_context;
};
