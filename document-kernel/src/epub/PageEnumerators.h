#pragma once
// The page-content enumerators a document hands out (through its pages) for
// text extraction and the EPUB export: page objects of one kind, text units
// with their runs, paths and images, each with the info record of its
// current object. A document without the needed permission hands out none.
// Each is destroyed through its own destructor.
#include <cstdint>

#include "fonts/FontCache.h"
#include "text/TextUnit.h"
#include "zem/QuirObject.h"
#include "zem/QuirTypes.h"

struct PathCommandRecord;

// What every info record begins with.
struct ZemObjectInfoHead {
    int32_t objectId;
    double boundary[4];  // left, top, right, bottom
    float transform[6];
    double pageBox[4];
};

struct TextUnitInfo {
    ZemObjectInfoHead head;
    ZemFontRequest font;
    double size;
    uint8_t stroke;
    uint8_t fill;
    uint32_t strokeColor;  // ARGB; written only when the unit has draw parameters
    uint32_t fillColor;
    int32_t readDirection;
    int32_t charDirection;
};

struct PathInfo {
    ZemObjectInfoHead head;
    double lineWidth;  // width and colours written only with draw parameters
    uint8_t fill;
    uint8_t stroke;
    uint32_t fillColor;
    uint32_t strokeColor;
    int32_t lineStyle[2];
    int32_t fillRule;  // 1 when the path's rule is 1, else 2
    PathCommandRecord* segments;  // owned; freed by FreeInfo
    int32_t segmentCount;
};

struct ImageInfo {
    ZemObjectInfoHead head;
    double size[2];
    uint8_t fromSourceKind1;
    QuirItemData data;  // owned; freed by FreeInfo
};

class IZemRunEnumerator {
public:
    virtual bool Next() = 0;
    // The box and advances in page coordinates; the advances belong to the
    // enumerator until the next call.
    virtual int32_t GetRunInfo(TextRunInfo* info) = 0;
    virtual ~IZemRunEnumerator() = default;
};

class IZemObjectEnumerator {
public:
    virtual bool Next() = 0;
    virtual IQuirObject* GetCurrentItem() = 0;
    virtual IQuirObject* GetCurrentObject() = 0;
    // Descend into composite units.
    virtual bool GetDescend() = 0;
    virtual void SetDescend(bool descend) = 0;
    virtual ~IZemObjectEnumerator() = default;
};

class IZemTextUnitEnumerator {
public:
    virtual bool Next() = 0;
    virtual int32_t GetInfo(TextUnitInfo* info) = 0;
    virtual IZemRunEnumerator* GetRuns() = 0;
    virtual void ReleaseRuns(IZemRunEnumerator* runs) = 0;
    virtual ~IZemTextUnitEnumerator() = default;
};

class IZemPathEnumerator {
public:
    virtual bool Next() = 0;
    virtual int32_t GetInfo(PathInfo* info) = 0;
    virtual void FreeInfo(PathInfo* info) = 0;
    virtual ~IZemPathEnumerator() = default;
};

class IZemImageEnumerator {
public:
    virtual bool Next() = 0;
    virtual int32_t GetInfo(ImageInfo* info) = 0;
    virtual void FreeInfo(ImageInfo* info) = 0;
    virtual ~IZemImageEnumerator() = default;
};
