#pragma once
// IQuirAnnotation: the annotation a graphic unit carries (CastTo 14): its
// creator, date, type (1 Text, 2 Note, 3 Link, 4 Path, 6 Highlight,
// 10 Stamp, 12 Attachment, 13 Watermark), remark, associate, flag bits 0-4
// and the value of a stamp. Texts are null when empty and stay the kernel's.
#include <cstdint>

#include "zem/QuirObject.h"

class IQuirAnnotation : public IQuirObject {
public:
    virtual const char16_t* GetCreator() = 0;
    virtual const char16_t* GetLastModDate() = 0;
    virtual int32_t GetAnnotType() = 0;
    virtual const char16_t* GetRemark() = 0;
    virtual const char16_t* GetAssociate() = 0;
    // 0 or 1: bit `bit` (0-4) of the flags; 0 for other bits.
    virtual int32_t GetFlagBit(int32_t bit) = 0;
    // The stamp's value for a Stamp annotation, else 0.
    virtual int32_t GetStampValue() = 0;
};
