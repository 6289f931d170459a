#pragma once
// CQOBAnnotation: the annotation of a graphic unit, owned by the unit's
// graphic part (made through CreateAnnotation, objects/Attachments.h). It
// knows its owner's ID and document key, which name and store the attached
// file of an attachment annotation.
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "objects/NamedCopy.h"
#include "qob/objects/Annotation.h"

class CQOBAnnotation final : public IQOBAnnotation
{
public:
    CQOBAnnotation(int32_t ownerId, QOBDocumentKey key) : m_ownerId(ownerId), m_documentKey(key) {}

    void SetCreator(const char16_t* creator) override;
    void SetType(int32_t type) override { m_type = type; }
    void SetRemark(const char16_t* remark) override;
    void SetAssociate(const char16_t* associate) override;
    void SetFlagBit1(bool on) override { SetFlag(1, on); }
    void SetFlagBit2(bool on) override { SetFlag(2, on); }
    void SetFlagBit4(bool on) override { SetFlag(4, on); }
    void SetFlagBit8(bool on) override { SetFlag(8, on); }
    void SetFlagBit16(bool on) override { SetFlag(16, on); }
    void SetCustomInfomation(const char16_t* information) override;
    void SetAttachment(const QOBNamedBuffer* file, const char16_t* name) override;
    void SetModifyDate(const char16_t* date) override;

    // Copies a caller's record (IQOBGraphicUnit::SetAnnot).
    void Fill(const AnnotRecord& record);
    const CWideString& GetModifyDate() const { return m_date; }

private:
    friend int32_t WriteAnnotElement(IXmlWriter* writer, IQOBAnnotation* annotation, int32_t subset,
                                     int32_t version);

    struct Attachment {
        CWideString name;
        NamedCopy data;
    };

    void SetFlag(int32_t bit, bool on) { m_flag = on ? (m_flag | bit) : (m_flag & ~bit); }
    // Makes the attachment, or empties the one there is; false when memory runs out.
    bool ResetAttachment();

    int32_t m_type = 0;
    CWideString m_creator;
    int32_t m_flag = 0;
    CWideString m_date;
    CWideString m_remark;
    CWideString m_associate;
    CWideString m_customInformation;
    std::unique_ptr<Attachment> m_attachment;
    int32_t m_ownerId;
    QOBDocumentKey m_documentKey;
};
