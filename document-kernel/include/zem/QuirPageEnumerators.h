#pragma once
// Enumerators over the page objects of a page (IQuirPage) in drawing order,
// by graphic kind (12 text, 13 path, 15 image, 0 every kind), and the
// records of the page's extraction lists. Boxes are page coordinates in
// document units (left, top, right, bottom). An enumerator belongs to its
// page: release it through the page before the page is unloaded.
#include <cstdint>

#include "zem/QuirObject.h"
#include "zem/QuirTypes.h"

// A text unit (run -1) or one of its runs, with its text (characters and
// their count, owned by the record's list).
struct QuirTextRecord {
    int32_t objectId;
    int32_t run;
    int32_t fontId;
    double size;  // points
    QuirRect box;
    const char16_t* text;
    int32_t length;
};

struct QuirPathRecord {
    int32_t objectId;
    QuirRect box;
    uint8_t stroke;
    uint8_t fill;
    float matrix[6];  // unit to page
};

struct QuirImageRecord {
    int32_t objectId;
    QuirRect box;
    int32_t width;  // pixels of the image unit
    int32_t height;
    float matrix[6];  // unit to page
};

class IZemObjectEnumerator {
public:
    virtual ~IZemObjectEnumerator() = default;
    // The next page object's face; null at the end.
    virtual IQuirObject* Next() = 0;
    // Starts the walk again.
    virtual void Reset() = 0;
    // The transform from the unit of the object Next answered last to the
    // page (the identity before the first).
    virtual void GetMatrix(float matrix[6]) = 0;
};

class IZemTextUnitEnumerator : public IZemObjectEnumerator {
public:
    // The current text unit as a whole (run -1): 0, or 1 before the first
    // object or past the end. The text stays the enumerator's until the
    // next call.
    virtual int32_t FillRecord(QuirTextRecord* record) = 0;
    // The runs of the current text unit, and one of them (5 for an index
    // out of range).
    virtual int32_t GetRunCount() = 0;
    virtual int32_t FillRunRecord(int32_t index, QuirTextRecord* record) = 0;
};

class IZemPathEnumerator : public IZemObjectEnumerator {
public:
    virtual int32_t FillRecord(QuirPathRecord* record) = 0;
};

class IZemImageEnumerator : public IZemObjectEnumerator {
public:
    virtual int32_t FillRecord(QuirImageRecord* record) = 0;
};
