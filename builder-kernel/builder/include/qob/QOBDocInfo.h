#pragma once
// IQOBDocInfo: a document's information (title, author, creator and modifier
// records, type, cover, metadata, free name/value pairs), written into the
// book's "__main.xml". Owned by its document.
//
// Text setters copy: null or "" empties the field. Nothing is checked when
// set; a save checks the values against its version.
//
// IQOBCustomObject: application data a graphic unit may carry; owned by it.
#include <cstdint>

#include "qob/QOBTypes.h"

// Document types of SetDocType.
enum QOBDocType : int32_t {
    QOB_DOC_NONE = 0,
    QOB_DOC_NORMAL = 1,
    QOB_DOC_BOOK = 2,
    QOB_DOC_NEWSPAPER = 3,
    QOB_DOC_MAGAZINE = 4,
    QOB_DOC_COMIC = 5,    // version 1.2
    QOB_DOC_JOURNAL = 6,  // version 1.2
};

class IQOBDocInfo
{
public:
    virtual void SetTitle(const char16_t* text) = 0;
    virtual void SetAuthor(const char16_t* text) = 0;
    virtual void SetSubject(const char16_t* text) = 0;
    virtual void SetKeywords(const char16_t* text) = 0;
    virtual void SetCreatorName(const char16_t* text) = 0;
    virtual void SetCreationDate(const char16_t* text) = 0;
    virtual void SetCreatorVersion(const char16_t* text) = 0;
    virtual void SetCreatorID(const char16_t* text) = 0;
    virtual void SetModDate(const char16_t* text) = 0;
    virtual void SetDocType(int32_t type) = 0;
    // Keeps a copy of the picture (name: its file extension); returns the
    // copy, or null (and no cover) when memory runs out or cover is null.
    virtual const QOBNamedBuffer* SetCover(const QOBNamedBuffer* cover) = 0;
    virtual void AddCustomInfo(const char16_t* name, const char16_t* value) = 0;
    virtual const QOBNamedBuffer* SetMetadata(const QOBNamedBuffer* metadata) = 0;
    virtual void SetCreator(const CreatorRecord& creator) = 0;
    virtual void SetModifier(const CreatorRecord& modifier) = 0;
    virtual ~IQOBDocInfo() = default;
};

class IQOBCustomObject
{
public:
    virtual void SetAppName(const char16_t* name) = 0;
    virtual void SetAppVersion(const char16_t* version) = 0;
    virtual void AddProperty(const char16_t* type, const char16_t* data) = 0;
    virtual ~IQOBCustomObject() = default;
};
