// The object families' side of the document's object factory: a new object
// for each kind that has a class here. The plain graphic unit (kind 13) has
// no element a reader would know, so none is made.
#include <new>

#include "kernel/FamilyHooks.h"
#include "objects/AnimationObjects.h"
#include "objects/Clip.h"
#include "objects/ColorSpaceObject.h"
#include "objects/CompositeUnitObject.h"
#include "objects/DrawParamObject.h"
#include "objects/FontObject.h"
#include "objects/GraphicRef.h"
#include "objects/ImageObject.h"
#include "objects/MediaObjects.h"
#include "objects/PathObject.h"
#include "objects/PatternObjects.h"
#include "objects/ScriptObject.h"
#include "objects/ShadingObjects.h"
#include "objects/TableObjects.h"
#include "objects/TextObject.h"

namespace {

// Returns null when the allocation fails, but an exception thrown by T's own constructor would
// still pass through. The implicit conversion of the result compiles only if T has exactly one
// accessible IQOBObject base.
template <class T>
IQOBObject* Make()
{
    return new (std::nothrow) T;
}

}  // namespace

// The caller gets a bare pointer to a heap object and has to see to its release. Null means either
// a kind without a case here or a failed allocation, and the result does not tell which.
IQOBObject* CreateFamilyObject(int32_t kind)
{
    // Each case must name the class whose constructor gives its identity the same kind, as
    // CQOBFont does with QOB_KIND_FONT; otherwise GetKind would disagree with the kind asked for.
    // A class without a case cannot be made through this function.
    switch (kind) {
    case QOB_KIND_DRAW_PARAM: return Make<CQOBDrawParam>();
    case QOB_KIND_COMPOSITE_UNIT: return Make<CQOBCGU>();
    case QOB_KIND_IMAGE: return Make<CQOBImage>();
    case QOB_KIND_PATH: return Make<CQOBPath>();
    case QOB_KIND_PATTERN: return Make<CQOBPattern>();
    case QOB_KIND_AXIAL_SHADING: return Make<CQOBAxialShd>();
    case QOB_KIND_RADIAL_SHADING: return Make<CQOBRadialShd>();
    case QOB_KIND_TRIANGLE_SHADING: return Make<CQOBTriShd>();
    case QOB_KIND_TEXT: return Make<CQOBText>();
    case QOB_KIND_TABLE: return Make<CQOBTable>();
    case QOB_KIND_AUDIO: return Make<CQOBAudio>();
    case QOB_KIND_VIDEO: return Make<CQOBVideo>();
    case QOB_KIND_FONT: return Make<CQOBFont>();
    case QOB_KIND_FONT_PACKAGE: return Make<CQOBFontPackage>();
    case QOB_KIND_IMAGE_PACKAGE: return Make<CQOBImagePackage>();
    case QOB_KIND_COLOR_SPACE: return Make<CQOBColorSpace>();
    case QOB_KIND_FUNCTION: return Make<CQOBFunction>();
    case QOB_KIND_GRAPHIC_REF: return Make<CQOBGraphicRef>();
    case QOB_KIND_TIME_LINE: return Make<CQOBTimeLine>();
    case QOB_KIND_CLIP: return Make<CQOBClip>();
    case QOB_KIND_SCRIPT: return Make<CQOBScript>();
    default: return nullptr;
    }
}
