#pragma once
// IQuirDocInfo: the document information of a DocBody entry (DocID, titles,
// creator and modifier, cover, custom items) and IQuirDocInfoEdit, its
// editing interface (CastTo 109). Strings handed out belong to the object;
// empty fields answer null.
#include <cstdint>

#include "zem/QuirObject.h"
#include "zem/QuirTypes.h"

// Name, date, version and ID of the creator or the modifier.
struct QuirPersonInfo {
    const char16_t* name;
    const char16_t* date;
    const char16_t* version;
    const char16_t* id;
};

struct QuirCustomInfo {
    const char16_t* name;
    const char16_t* value;
};

class IQuirDocInfo : public IQuirObject {
public:
    // 0 the object, 32 this interface, 109 the editing interface.
    void* CastTo(int32_t id) override = 0;
    // The DocID as the 16 GUID bytes; 1 when it is empty.
    virtual int32_t GetDocGuid(uint8_t guid[16]) = 0;
    virtual const char16_t* GetDocID() = 0;
    virtual const char16_t* GetTitle() = 0;
    virtual const char16_t* GetAuthor() = 0;
    virtual const char16_t* GetSubject() = 0;
    virtual const char16_t* GetKeywords() = 0;
    virtual int32_t GetCreatorInfo(QuirPersonInfo* info) = 0;
    virtual const char16_t* GetModDate() = 0;
    virtual int32_t GetModifierInfo(QuirPersonInfo* info) = 0;
    virtual const char16_t* GetDocType() = 0;
    // The cover item's bytes, freed by FreeCoverData; 1 without a cover.
    virtual int32_t GetCover(QuirItemData* cover) = 0;
    virtual void FreeCoverData(QuirItemData* cover) = 0;
    virtual int32_t GetCustomInfoCount() = 0;
    virtual int32_t GetCustomInfo(int32_t index, QuirCustomInfo* info) = 0;
};

// Every setter marks the main header changed; null texts empty the field.
class IQuirDocInfoEdit : public IQuirObject {
public:
    // 109 this interface, 32 the read interface, else its CastTo.
    void* CastTo(int32_t id) override = 0;
    virtual int32_t NewDocID() = 0;
    virtual int32_t SetTitle(const char16_t* text) = 0;
    virtual int32_t SetAuthor(const char16_t* text) = 0;
    virtual int32_t SetSubject(const char16_t* text) = 0;
    virtual int32_t SetKeywords(const char16_t* text) = 0;
    virtual int32_t SetCreatorInfo(const QuirPersonInfo* info) = 0;
    virtual int32_t RemoveCreatorInfo() = 0;
    virtual int32_t SetModDate(const char16_t* text) = 0;
    virtual int32_t SetModifierInfo(const QuirPersonInfo* info) = 0;
    virtual int32_t RemoveModifierInfo() = 0;
    virtual int32_t SetDocType(const char16_t* text) = 0;
    virtual int32_t SetCover(const QuirItemData* cover) = 0;
    virtual int32_t RemoveCover() = 0;
    virtual int32_t SetCustomInfo(int32_t index, const QuirCustomInfo* info) = 0;
    virtual int32_t AddCustomInfo(const QuirCustomInfo* info) = 0;
    virtual int32_t RemoveCustomInfo(int32_t index) = 0;
};
