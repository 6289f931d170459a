#pragma once
// CQuirDocInfoReader: the read interface IQuirDocInfo over the document
// information of one DocBody entry of the main header. The entry and the
// context stay the file's; the reader lives as long as the opened file.
#include <cstdint>

#include "zem/QuirDocInfo.h"

#include "base/WideString.h"

class CQuirDocInfo;
class CQuirFileContext;
class CQuirDocInfoReader;
class IXmlWriter;

// The content of a "DocInfo" element for a target version; with
// `newIdentity` a new DocID is written in place of the stored one. 5 for a
// null writer, 1 for a writer failure.
int32_t WriteDocInfo(IXmlWriter* writer, const CQuirDocInfo& info, int32_t version, bool newIdentity);
// 32 upper-case hexadecimal digits of a new GUID; false when none can be made.
bool NewDocIdText(CWideString& text);

// The editing interface IQuirDocInfoEdit (CastTo 109) of a reader's entry:
// each setter stores and then reports the change to the entry's adapter.
class CQuirDocInfoEditor final : public IQuirDocInfoEdit {
public:
    explicit CQuirDocInfoEditor(CQuirDocInfoReader& reader) : m_reader(reader) {}

    void* CastTo(int32_t id) override;
    int32_t NewDocID() override;
    int32_t SetTitle(const char16_t* text) override;
    int32_t SetAuthor(const char16_t* text) override;
    int32_t SetSubject(const char16_t* text) override;
    int32_t SetKeywords(const char16_t* text) override;
    int32_t SetCreatorInfo(const QuirPersonInfo* info) override;
    int32_t RemoveCreatorInfo() override;
    int32_t SetModDate(const char16_t* text) override;
    int32_t SetModifierInfo(const QuirPersonInfo* info) override;
    int32_t RemoveModifierInfo() override;
    int32_t SetDocType(const char16_t* text) override;
    int32_t SetCover(const QuirItemData* cover) override;
    int32_t RemoveCover() override;
    int32_t SetCustomInfo(int32_t index, const QuirCustomInfo* info) override;
    int32_t AddCustomInfo(const QuirCustomInfo* info) override;
    int32_t RemoveCustomInfo(int32_t index) override;

private:
    CQuirDocInfo& Info();
    int32_t SetText(CWideString CQuirDocInfo::*member, const char16_t* text);

    CQuirDocInfoReader& m_reader;
};

class CQuirDocInfoReader final : public IQuirDocInfo {
public:
    CQuirDocInfoReader(CQuirDocInfo* info, CQuirFileContext* context)
        : m_info(info), m_context(context), m_editor(*this)
    {
    }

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
    CQuirFileContext* GetContext() const { return m_context; }
    // Set by the editing interface; the main header's save clears it.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    CQuirDocInfo* m_info;
    bool m_changed = false;
    CQuirFileContext* m_context;
    CQuirDocInfoEditor m_editor;
};
