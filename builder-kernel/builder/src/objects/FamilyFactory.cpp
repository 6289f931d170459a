// The object families' side of the document's object factory: a new object
// for each kind that has a class here.
#include <new>

#include "kernel/FamilyHooks.h"
#include "objects/Clip.h"
#include "objects/DrawParamObject.h"
#include "objects/FontObject.h"
#include "objects/GraphicRef.h"
#include "objects/ImageObject.h"
#include "objects/PathObject.h"
#include "objects/PlainGraphicUnit.h"
#include "objects/TextObject.h"

namespace {

template <class T>
IQOBObject* Make()
{
    return new (std::nothrow) T;
}

}  // namespace

IQOBObject* CreateFamilyObject(int32_t kind)
{
    switch (kind) {
    case QOB_KIND_DRAW_PARAM: return Make<CQOBDrawParam>();
    case QOB_KIND_IMAGE: return Make<CQOBImage>();
    case QOB_KIND_PATH: return Make<CQOBPath>();
    case QOB_KIND_TEXT: return Make<CQOBText>();
    case QOB_KIND_PLAIN_UNIT: return Make<CQOBPlainGraphicUnit>();
    case QOB_KIND_FONT: return Make<CQOBFont>();
    case QOB_KIND_FONT_PACKAGE: return Make<CQOBFontPackage>();
    case QOB_KIND_IMAGE_PACKAGE: return Make<CQOBImagePackage>();
    case QOB_KIND_GRAPHIC_REF: return Make<CQOBGraphicRef>();
    case QOB_KIND_CLIP: return Make<CQOBClip>();
    default: return nullptr;
    }
}
