// The annotation of a graphic unit and its "Annot" element.
#include <ctime>
#include <new>

#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/AnnotationObject.h"
#include "objects/Attachments.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadAnnotationType = 4425;
constexpr int32_t kNoCreator = 4426;
constexpr int32_t kNoDate = 4427;

// Null means the type cannot be written, either because it is unknown or because the version is
// too old: QOB_ANNOT_NOTE needs at least QOB_VERSION_11. WriteAnnotElement reports both as
// kBadAnnotationType.
const char16_t* TypeWord(int32_t type, int32_t version)
{
    switch (type) {
    case QOB_ANNOT_TEXT: return u"Text";
    case QOB_ANNOT_NOTE: return version >= QOB_VERSION_11 ? u"Note" : nullptr;
    case QOB_ANNOT_LINK: return u"Link";
    case QOB_ANNOT_PATH: return u"Path";
    case QOB_ANNOT_HIGHLIGHT: return u"Highlight";
    case QOB_ANNOT_STAMP: return u"Stamp";
    case QOB_ANNOT_ATTACHMENT: return u"Attachment";
    case QOB_ANNOT_WATERMARK: return u"Watermark";
    default: return nullptr;
    }
}

void AssignText(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

// The local date and time as "MM/DD/YY hh:mm:ss"; empty when the clock
// cannot be read.
CWideString LocalDateTime()
{
    CWideString text;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local structure, so threads writing at the same time do not share a
    // result as they could with localtime.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return text;
    // tm_mon counts from 0 and tm_year from 1900. For 5 March 2024 they hold 2 and 124, which
    // gives "03/05/24".
    text.Format(u"%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A name an item can be stored under: no folders, not "." or "..".
bool IsPlainItemName(const CWideString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    // Both slashes are refused, so the name cannot lead into another folder under either path
    // style.
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        char16_t unit = name.GetText()[i];
        if (unit == u'/' || unit == u'\\')
            return false;
    }
    return true;
}

}  // namespace

void CQOBAnnotation::SetCreator(const char16_t* creator)
{
    AssignText(m_creator, creator);
}

void CQOBAnnotation::SetRemark(const char16_t* remark)
{
    AssignText(m_remark, remark);
}

void CQOBAnnotation::SetAssociate(const char16_t* associate)
{
    AssignText(m_associate, associate);
}

void CQOBAnnotation::SetCustomInfomation(const char16_t* information)
{
    AssignText(m_customInformation, information);
}

void CQOBAnnotation::SetModifyDate(const char16_t* date)
{
    AssignText(m_date, date);
}

bool CQOBAnnotation::ResetAttachment()
{
    // An existing block is reused, so the allocation can fail only the first time. Name and data
    // are both emptied, so nothing of the former file mixes with the new one.
    if (m_attachment == nullptr) {
        m_attachment.reset(new (std::nothrow) Attachment);
        return m_attachment != nullptr;
    }
    m_attachment->name.Empty();
    m_attachment->data.Reset();
    return true;
}

void CQOBAnnotation::SetAttachment(const QOBNamedBuffer* file, const char16_t* name)
{
    // The type must be set before the file: for other types the call does nothing.
    if (m_type != QOB_ANNOT_ATTACHMENT || !ResetAttachment())
        return;
    // A null name is allowed; the writer then makes one from the owner's ID and the extension.
    AssignText(m_attachment->name, name);
    m_attachment->data.Assign(file);
}

void CQOBAnnotation::Fill(const AnnotRecord& record)
{
    m_type = record.type;
    AssignText(m_creator, record.creator);
    m_flag = record.flag;
    AssignText(m_date, record.modifyDate);
    AssignText(m_remark, record.remark);
    AssignText(m_associate, record.associate);
    AssignText(m_customInformation, record.customInformation);
    // An attachment from earlier stays in memory here, but the writer skips it as long as the type
    // is different.
    if (m_type != QOB_ANNOT_ATTACHMENT)
        return;
    const QOBNamedBuffer* file = record.attachment;
    // Only a record with real bytes yields an attachment; otherwise an earlier one is dropped. The
    // reset also clears the name, so a file that arrives this way gets a generated name when
    // written.
    if (file != nullptr && file->data != nullptr && file->count > 0 && ResetAttachment())
        m_attachment->data.Assign(file);
    else
        m_attachment.reset();
}

IQOBAnnotation* CreateAnnotation(int32_t ownerId, QOBDocumentKey key)
{
    return new (std::nothrow) CQOBAnnotation(ownerId, key);
}

void DestroyAnnotation(IQOBAnnotation* annotation)
{
    delete annotation;
}

void FillAnnotation(IQOBAnnotation* annotation, const AnnotRecord* record)
{
    auto* target = dynamic_cast<CQOBAnnotation*>(annotation);
    if (target != nullptr && record != nullptr)
        target->Fill(*record);
}

// Writes the attributes first, then the child elements, as the open start tag requires. Creator
// and date are mandatory, the texts optional. It may change the annotation, since a missing date
// and a missing attachment name are filled in and kept.
int32_t WriteAnnotElement(IXmlWriter* writer, IQOBAnnotation* annotation, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    auto* a = dynamic_cast<CQOBAnnotation*>(annotation);
    if (a == nullptr)
        return QOB_E_FAIL;
    const char16_t* type = TypeWord(a->m_type, version);
    if (type == nullptr)
        return kBadAnnotationType;
    if (WriteAttrWord(writer, u"Type", type) != 0)
        return QOB_E_FAIL;
    if (a->m_creator.IsEmpty())
        return kNoCreator;
    if (WriteAttributeString(writer, u"Creator", a->m_creator) != 0 || WriteAttributeInt(writer, u"Flag", a->m_flag) != 0)
        return QOB_E_FAIL;
    // The current time is stored in the annotation, so writing it again repeats the same date
    // instead of taking a new one.
    if (a->m_date.IsEmpty())
        a->m_date = LocalDateTime();
    if (a->m_date.IsEmpty())
        return kNoDate;
    if (WriteAttributeString(writer, u"LastModDate", a->m_date) != 0)
        return QOB_E_FAIL;
    if (!a->m_remark.IsEmpty() && WriteTextElement(writer, u"Remark", a->m_remark) != 0)
        return QOB_E_FAIL;
    // Subset A ends after the remark: associate, custom information and attachment are left out
    // without an error.
    if (subset == QOB_SUBSET_A)
        return QOB_OK;
    if (!a->m_associate.IsEmpty() && WriteTextElement(writer, u"Associate", a->m_associate) != 0)
        return QOB_E_FAIL;
    if (!a->m_customInformation.IsEmpty() &&
        WriteTextElement(writer, u"CustomInfomation", a->m_customInformation) != 0)
        return QOB_E_FAIL;
    CQOBAnnotation::Attachment* attachment = a->m_attachment.get();
    if (a->m_type != QOB_ANNOT_ATTACHMENT || attachment == nullptr)
        return QOB_OK;
    const QOBNamedBuffer* data = attachment->data.get();
    bool hasBytes = data != nullptr && data->count > 0;
    // A name alone is enough to write the reference, though nothing is stored then. Only when both
    // name and bytes are missing is the element left out.
    if (attachment->name.IsEmpty() && !hasBytes)
        return QOB_OK;
    if (writer->StartElement(u"Galleries") != 0)
        return QOB_E_FAIL;
    if (hasBytes) {
        // The owner's ID goes into a generated name and the key selects the document to store
        // into, so bytes cannot be written without both.
        if (a->m_ownerId == 0 || a->m_documentKey == nullptr)
            return QOB_E_FAIL;
        // The buffer's name serves as the extension here. With owner 12 and "png" the result is
        // "Annot_12_Galleries.png", which stays in the attachment for later writes.
        if (attachment->name.IsEmpty()) {
            if (!IsPlainExtension(data->name))
                return QOB_E_INVALID_INPUT;
            attachment->name.Format(u"Annot_%d_Galleries.%s", a->m_ownerId, data->name);
        }
        // Covers names given by the caller as well as generated ones: "scan.png" passes,
        // "a/scan.png" does not.
        if (!IsPlainItemName(attachment->name))
            return QOB_E_INVALID_INPUT;
        // Stored before the reference is written, so a failed store leaves no "Attachment" element
        // naming a missing item.
        int32_t code = StoreBufferForDocument(attachment->name.GetText(), a->m_documentKey, data->data, data->count);
        if (code != QOB_OK)
            return code;
    }
    if (WriteTextElement(writer, u"Attachment", attachment->name) != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"Galleries") != 0 ? QOB_E_FAIL : QOB_OK;
}
