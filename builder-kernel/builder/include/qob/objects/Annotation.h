#pragma once
// IQOBAnnotation: the annotation a graphic unit may carry (made on request
// by IQOBGraphicUnit::GetAnnot or filled by IQOBGraphicUnit::SetAnnot and
// owned by the unit): its type, creator, last modification date, remark,
// flags and, for an attachment annotation, an attached file stored as a
// data item. Written as the unit's "Annot" child.
//
// Setters store what they get; a save checks the type and the creator and
// fills an empty date with the local date and time of the save.
#include <cstdint>

#include "qob/QOBTypes.h"

// Types of an annotation.
enum QOBAnnotType : int32_t {
    QOB_ANNOT_TEXT = 1,
    QOB_ANNOT_NOTE = 2,  // from version 1.1 on
    QOB_ANNOT_LINK = 3,
    QOB_ANNOT_PATH = 4,
    QOB_ANNOT_HIGHLIGHT = 6,
    QOB_ANNOT_STAMP = 10,
    QOB_ANNOT_ATTACHMENT = 12,
    QOB_ANNOT_WATERMARK = 13,
};

// What IQOBGraphicUnit::SetAnnot copies into the annotation; null texts
// give empty ones. The attachment is taken only for type 12.
struct AnnotRecord {
    int32_t type;
    const char16_t* creator;
    int32_t flag;
    const char16_t* modifyDate;
    const char16_t* remark;
    const char16_t* associate;
    const char16_t* customInformation;
    const QOBNamedBuffer* attachment;
};

class IQOBAnnotation
{
public:
    // Null empties the text.
    virtual void SetCreator(const char16_t* creator) = 0;
    virtual void SetType(int32_t type) = 0;
    virtual void SetRemark(const char16_t* remark) = 0;
    virtual void SetAssociate(const char16_t* associate) = 0;
    // Set (true) or clear (false) the flag bits 1, 2, 4, 8 and 16.
    virtual void SetFlagBit1(bool on) = 0;
    virtual void SetFlagBit2(bool on) = 0;
    virtual void SetFlagBit4(bool on) = 0;
    virtual void SetFlagBit8(bool on) = 0;
    virtual void SetFlagBit16(bool on) = 0;
    virtual void SetCustomInfomation(const char16_t* information) = 0;
    // Attachment annotations (type 12) only: the file (name: its extension)
    // and the item name it is stored under (null or empty: a name made from
    // the owner's ID). The name is a plain file name, without folders.
    virtual void SetAttachment(const QOBNamedBuffer* file, const char16_t* name) = 0;
    virtual ~IQOBAnnotation() = default;
    // Null empties the date; an empty date is filled when the book is saved.
    virtual void SetModifyDate(const char16_t* date) = 0;
};
