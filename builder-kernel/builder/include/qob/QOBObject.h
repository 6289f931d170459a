#pragma once
// IQOBObject: the base of every object of a builder document tree. The kind
// (kinds of the resource container's groups, 2-25) tells the container which
// group an object joins and which writer writes it.
//
// Objects are made and destroyed by the kernel: resources and graphic
// objects by the document's object factory, pages and the rest by their
// owners. Callers never delete them.
#include <cstdint>

// Kinds of objects.
enum QOBObjectKind : int32_t {
    QOB_KIND_DRAW_PARAM = 2,
    QOB_KIND_COMPOSITE_UNIT = 4,
    QOB_KIND_IMAGE = 5,
    QOB_KIND_PATH = 6,
    QOB_KIND_PATTERN = 7,
    QOB_KIND_AXIAL_SHADING = 9,
    QOB_KIND_RADIAL_SHADING = 10,
    QOB_KIND_TRIANGLE_SHADING = 11,
    QOB_KIND_TEXT = 12,
    QOB_KIND_PLAIN_UNIT = 13,
    QOB_KIND_TABLE = 14,
    QOB_KIND_AUDIO = 15,
    QOB_KIND_VIDEO = 16,
    QOB_KIND_FONT = 17,
    QOB_KIND_FONT_PACKAGE = 18,
    QOB_KIND_IMAGE_PACKAGE = 19,
    QOB_KIND_COLOR_SPACE = 20,
    QOB_KIND_FUNCTION = 21,
    QOB_KIND_GRAPHIC_REF = 22,
    QOB_KIND_TIME_LINE = 23,
    QOB_KIND_SCRIPT = 24,
    QOB_KIND_CLIP = 25,
};

class IQOBObject
{
public:
    virtual ~IQOBObject() = default;
    virtual int32_t GetKind() = 0;
};
