#pragma once
// The enumerable collections an opened book hands its host: the structure
// document with its style table, and the resources (images, font nodes and
// embedded font data). Kinds of IJOVResource: 0 images, 1 font nodes, 2 font data.
#include "jov/IJOVPage.h"
#include "jov/JOVRecords.h"

#include <cstdint>

struct __EKSTYLE {
    int32_t id;
    int32_t textAlign;         // a negative code becomes 1
    double firstLineIndent;    // ems
    double lineHeight;         // multiple of the font size, at least 1 with a font
    const char16_t* fontFamily;  // first family name, borrowed; null for none
    double fontSize;           // points
    int32_t fontStyle;
    int32_t fontWeight;
    int32_t color[5];          // kind, alpha, red, green, blue
    double width, height;      // millimetres
    double margins[4];         // top, bottom, left, right; millimetres
    double paddings[4];
};

struct __EKFONTNODE {
    int32_t id;
    const char16_t* familyName;  // borrowed
    int32_t genericFamily;
    int32_t style;
    int32_t weight;
    uint8_t hasFiles;
    int32_t fontDataId;          // 0 when the face has no font file
    char16_t* path;              // owned, or null
    char16_t* faceName;          // owned, or null
};

struct __EKFONTDATA {
    int32_t id;
    EKItemData* data;            // owned; null when the file could not be read
    char16_t* tempPath;          // owned "EK" file, made by IJOVResource::Find; or null
};

struct __EKIMAGEDATA {
    int32_t imageId;
    int32_t reserved[2];
    EKItemData* data;            // owned; null when the file could not be read
};

class IJOVStyleTable {
public:
    virtual void First() = 0;
    virtual bool Next() = 0;
    virtual __EKSTYLE* Current() = 0;
    // The default entry (id 0) when no entry has `id`.
    virtual __EKSTYLE* Find(int32_t id) = 0;
    virtual ~IJOVStyleTable() = default;
};

class IJOVStructureDoc {
public:
    virtual void First() = 0;
    virtual bool Next() = 0;
    virtual __EKPIECE* Current() = 0;
    virtual __EKPIECE* Find(int32_t id) = 0;
    virtual int32_t Count() = 0;
    virtual IJOVStyleTable* GetStyleTable() = 0;
    virtual void SetHyphenation(int32_t value) = 0;
    virtual ~IJOVStructureDoc() = default;
};

class IJOVResource {
public:
    virtual void First(int32_t kind) = 0;
    virtual bool Next(int32_t kind) = 0;
    virtual void* Current(int32_t kind) = 0;
    // A font data record found here gets its temporary "EK" file first.
    virtual void* Find(int32_t id, int32_t* kind) = 0;
    virtual ~IJOVResource() = default;
};
