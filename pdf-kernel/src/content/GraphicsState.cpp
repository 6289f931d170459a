// The graphics state: construction, the save chain, the CTM and the setters.
#include "content/GraphicsState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "content/ClipPathList.h"
#include "content/GraphicObject.h"
#include "content/InformationCallback.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"
#include "hul/PdfHelpers.h"

namespace {

// Made once, on first use. A state is made and freed at every q and Q: a
// function-local static costs one load to check, where std::call_once set
// two thread-local pointers at every call.
PdfPool* StatePool()
{
    // The pool must be declared before the flag, because the flag's initialiser fills it in. The
    // comma expression discards the result of PdfPoolInit and yields true, so the initialisation
    // runs once, as part of a thread-safe static initialisation.
    static PdfPool pool;
    static const bool made = (PdfPoolInit(64, &pool, sizeof(CSLState), "CSLState"), true);
    (void)made;
    return &pool;
}

// Position gives the number: BlendModeNumber returns the index plus one, so Normal is 1, Multiply
// 2 and Luminosity 16. Reordering the table would change the stored blend mode values.
constexpr const char* kBlendModes[] = {"Normal",     "Multiply",  "Screen",    "Overlay",   "Darken",
                                       "Lighten",    "ColorDodge", "ColorBurn", "HardLight", "SoftLight",
                                       "Difference", "Exclusion", "Hue",       "Saturation", "Color",
                                       "Luminosity"};

template <typename T> void RetainMember(T* object)
{
    if (object != nullptr)
        object->AddRef();
}

// Takes the pointer by reference so the member is nulled after its release and cannot be released
// a second time.
template <typename T> void DropMember(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

}  // namespace

void* CSLState::operator new(size_t size)
{
    return PdfPoolAlloc(size, StatePool());
}

// Must name the same pool as operator new. A state therefore has to be freed with delete, which
// runs the destructor first and then hands the block back here.
void CSLState::operator delete(void* memory)
{
    PdfPoolFree(memory, StatePool());
}

// A new group starts at one use, held by its creator, and each copied state adds one. With two
// states sharing it, the first call takes uses from 2 to 1 and returns; the second reaches 0 and
// frees both objects and the record.
void ReleaseSoftMaskGroup(CSLSoftMaskGroup* group)
{
    if (group == nullptr || --group->uses > 0)
        return;
    DropMember(group->group);
    DropMember(group->backdrop);
    delete group;
}

CSLState::CSLState() = default;

CSLState::CSLState(int32_t angle, const double box[4])
{
    InitFromRotation(angle, box);
}

// Copies everything but the parent link, so a copy starts outside any save chain. Shared objects
// gain a reference, which the destructor gives back. A null source leaves the default state.
CSLState::CSLState(const CSLState* other)
{
    if (other == nullptr)
        return;
    changedFlags = other->changedFlags;
    std::copy_n(other->ctm, 6, ctm);
    std::copy_n(other->baseMatrix, 6, baseMatrix);
    std::copy_n(other->pageBox, 4, pageBox);
    rotation = other->rotation;
    patternCellFlag = other->patternCellFlag;
    glyphFlag = other->glyphFlag;
    infoFlag = other->infoFlag;
    RetainMember(fillColorSpace = other->fillColorSpace);
    RetainMember(strokeColorSpace = other->strokeColorSpace);
    std::copy_n(other->fillColor, 8, fillColor);
    std::copy_n(other->strokeColor, 8, strokeColor);
    RetainMember(fillPattern = other->fillPattern);
    RetainMember(strokePattern = other->strokePattern);
    fillAlpha = other->fillAlpha;
    strokeAlpha = other->strokeAlpha;
    lineWidth = other->lineWidth;
    // The dash array is owned by one state and deleted in its destructor, so it is duplicated
    // here, not shared. An empty dash stays null with count 0.
    if (other->dashArray != nullptr && other->dashCount > 0) {
        dashArray = new double[static_cast<size_t>(other->dashCount)];
        std::copy_n(other->dashArray, other->dashCount, dashArray);
        dashCount = other->dashCount;
    }
    dashPhase = other->dashPhase;
    flatness = other->flatness;
    lineJoin = other->lineJoin;
    lineCap = other->lineCap;
    miterLimit = other->miterLimit;
    RetainMember(clip = other->clip);
    std::copy_n(other->rect, 4, rect);
    leading = other->leading;
    RetainMember(font = other->font);
    fontSize = other->fontSize;
    renderMode = other->renderMode;
    charSpacing = other->charSpacing;
    wordSpacing = other->wordSpacing;
    textKnockout = other->textKnockout;
    alphaIsShape = other->alphaIsShape;
    blendMode = other->blendMode;
    softMask = other->softMask;
    if ((softMaskGroup = other->softMaskGroup) != nullptr)
        ++softMaskGroup->uses;
    dirty = other->dirty;
}

CSLState::~CSLState()
{
    DropMember(fillColorSpace);
    DropMember(strokeColorSpace);
    DropMember(fillPattern);
    DropMember(strokePattern);
    DropMember(font);
    delete[] dashArray;
    // The saved chain goes with the state, iteratively so a deep chain
    // does not recurse.
    while (parent != nullptr) {
        // Each saved state is unlinked before it is deleted, so its own destructor finds no parent
        // and this loop does all the walking.
        CSLState* below = parent;
        parent = below->parent;
        below->parent = nullptr;
        delete below;
    }
    DropMember(clip);
    ReleaseSoftMaskGroup(softMaskGroup);
}

void CSLState::InitFromRotation(int32_t angle, const double box[4])
{
    // Full turns are removed first, so 450 is treated as 90. A remainder other than 90, 180 or 270
    // takes the unrotated case.
    rotation = angle % 360;
    std::copy_n(box, 4, pageBox);
    const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    // The box's corner that lands on the top left goes to the origin: for a
    // quarter turn x comes from y (less y0, or y1 less y) and y from x.
    switch (rotation) {
    // With the box 0 0 612 792, the 90 case gives x' = y and y' = -x, so corner (0, 0) maps to the
    // origin. The default case sends (0, 792) there and (0, 0) to (0, -792): y runs negative down
    // the page in every case.
    case 90:
        SetCTM(0, -1, 1, 0, -y0, x0);
        break;
    case 180:
        SetCTM(-1, 0, 0, -1, x1, y0);
        break;
    case 270:
        SetCTM(0, 1, -1, 0, y1, -x1);
        break;
    default:
        SetCTM(1, 0, 0, 1, -x0, -y1);
        break;
    }
    // Keeps the starting matrix so that SetCTMFromBaseMatrix can return to it after later
    // concatenations.
    std::copy_n(ctm, 6, baseMatrix);
    dirty = 1;
}

CSLState* CSLState::Clone() const
{
    try {
        // Running out of memory while copying, for example for the dash array, becomes a null
        // result, which PushState passes on without having touched the current state.
        return new CSLState(this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CSLState::ResetTextValues(bool full, bool flag)
{
    if (full) {
        leading = 0;
        font = nullptr;
        fontSize = 1.0;
        renderMode = 0;
        charSpacing = 0;
        wordSpacing = 0;
    }
    // Covers bits 17 to 22, the font bit among them, whether or not the values were reset.
    for (int32_t bit = STATE_TEXT_FIRST; bit <= STATE_TEXT_LAST; ++bit)
        SetChanged(bit, flag);
}

// With full clear, only the change bits are affected and the values stay. The page matrices, box
// and rotation are kept in both cases.
void CSLState::Reset(bool full, bool markChanged)
{
    ResetTextValues(full, markChanged);
    if (full) {
        fillColorSpace = strokeColorSpace = nullptr;
        std::fill_n(fillColor, 8, 0.0);
        std::fill_n(strokeColor, 8, 0.0);
        fillPattern = strokePattern = nullptr;
        fillAlpha = strokeAlpha = lineWidth = 1.0;
        dashArray = nullptr;
        dashCount = 0;
        dashPhase = 0;
        flatness = lineJoin = lineCap = 0;
        miterLimit = 10.0;
        clip = nullptr;
        std::fill_n(rect, 4, 0.0);
        textKnockout = alphaIsShape = 0;
        blendMode = 0;
        softMask = CHULObjectHandle();
        softMaskGroup = nullptr;
    }
    // Overwrites the whole mask, including the text bits set just above.
    changedFlags = markChanged ? 0xFFFFFFFFu : 0;
}

CSLState* CSLState::PushState()
{
    CSLState* saved = Clone();
    if (saved == nullptr)
        return nullptr;
    // Clears the change bits but no values, so the new level records just what is set after the
    // push.
    saved->Reset(false, false);
    saved->parent = this;
    // The clone shares the clip list with its parent, so the list itself has to mark the level;
    // PopState calls the matching Restore.
    if (saved->clip != nullptr)
        saved->clip->Save();
    return saved;
}

// The caller must replace its pointer with the result, since this object is gone afterwards.
// Without a saved state nothing changes and the same state is returned, so a surplus Q has no
// effect.
CSLState* CSLState::PopState()
{
    if (parent == nullptr)
        return this;
    CSLState* current = parent;
    // Unlinked before the delete, otherwise the destructor would destroy the state being returned.
    parent = nullptr;
    delete this;
    if (current->clip != nullptr)
        current->clip->Restore();
    current->dirty = 1;
    return current;
}

void CSLState::ConcatCTM(double a, double b, double c, double d, double e, double f)
{
    // The new matrix is applied before the current one. With a CTM that translates by (10, 20),
    // concatenating a scale of 2 gives 2 0 0 2 10 20, leaving the translation unscaled. The result
    // is built aside because each product needs the old values.
    const double m[6] = {a * ctm[0] + b * ctm[2],         a * ctm[1] + b * ctm[3],
                         c * ctm[0] + d * ctm[2],         c * ctm[1] + d * ctm[3],
                         e * ctm[0] + f * ctm[2] + ctm[4], e * ctm[1] + f * ctm[3] + ctm[5]};
    std::copy_n(m, 6, ctm);
}

void CSLState::SetCTM(double a, double b, double c, double d, double e, double f)
{
    const double m[6] = {a, b, c, d, e, f};
    std::copy_n(m, 6, ctm);
}

void CSLState::SetCTMFromBaseMatrix()
{
    std::copy_n(baseMatrix, 6, ctm);
}

void CSLState::AddClipPath(const __HULLINE* lines)
{
    // The list is made at the first clip. It starts without a reference, so the state takes one,
    // which its destructor drops.
    if (clip == nullptr) {
        clip = new CSLClipPathList;
        clip->AddRef();
    }
    clip->Append(lines);
    Touch(STATE_CLIP);
}

int32_t CSLState::BlendModeNumber(const char* name)
{
    if (name == nullptr)
        return 0;
    for (size_t i = 0; i < std::size(kBlendModes); ++i)
        if (std::strcmp(name, kBlendModes[i]) == 0)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

void CSLState::SetBlendMode(const char* name)
{
    // An unknown name stores 0, which is treated like Normal below. A null name keeps the mode,
    // yet a kept mode of 2 or more is reported again.
    if (name != nullptr)
        blendMode = BlendModeNumber(name);
    if (blendMode != 0 && blendMode != 1)
        PdfReportInformation(4);
}

void CSLState::SetChanged(int32_t bit, bool on)
{
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such bits
    // are ignored.
    if (bit < 0 || bit > 31)
        return;
    const uint32_t mask = 1u << bit;
    changedFlags = on ? (changedFlags | mask) : (changedFlags & ~mask);
}

void CSLState::Touch(int32_t bit)
{
    SetChanged(bit, true);
    dirty = 1;
}

void CSLState::SetFillColorSpace(CPdfColorSpace* space)
{
    // Retained before the old one is dropped: if both are the same object, dropping first could
    // delete it. The pattern and font setters keep the same order.
    RetainMember(space);
    DropMember(fillColorSpace);
    fillColorSpace = space;
    Touch(STATE_FILL_SPACE);
}

void CSLState::SetStrokeColorSpace(CPdfColorSpace* space)
{
    RetainMember(space);
    DropMember(strokeColorSpace);
    strokeColorSpace = space;
    Touch(STATE_STROKE_SPACE);
}

void CSLState::SetFillColor(const double* components, int32_t count)
{
    // At most 8 components are copied, and those beyond count keep their old values: setting one
    // component after three leaves the second and third as they were.
    std::copy_n(components, std::clamp(count, 0, 8), fillColor);
    Touch(STATE_FILL_COLOR);
}

void CSLState::SetStrokeColor(const double* components, int32_t count)
{
    std::copy_n(components, std::clamp(count, 0, 8), strokeColor);
    Touch(STATE_STROKE_COLOR);
}

void CSLState::SetFillPattern(CSLGraphicObject* pattern)
{
    RetainMember(pattern);
    DropMember(fillPattern);
    fillPattern = pattern;
    // Records the change bit without raising the dirty flag, unlike the colour setters that go
    // through Touch. The stroke pattern and the font behave the same way.
    SetChanged(STATE_FILL_PATTERN, true);
}

void CSLState::SetStrokePattern(CSLGraphicObject* pattern)
{
    RetainMember(pattern);
    DropMember(strokePattern);
    strokePattern = pattern;
    SetChanged(STATE_STROKE_PATTERN, true);
}

void CSLState::SetFillAlpha(double alpha)
{
    // The alphas and the line width have no change bit, so the dirty flag is their sole sign of
    // change.
    fillAlpha = alpha;
    dirty = 1;
}

void CSLState::SetStrokeAlpha(double alpha)
{
    strokeAlpha = alpha;
    dirty = 1;
}

void CSLState::SetLineWidth(double width)
{
    lineWidth = width;
    dirty = 1;
}

void CSLState::SetDash(double* array, int32_t count, double phase)
{
    // Passing the array already held keeps it, so the count or phase can be changed without
    // freeing it. A null array forces the count to 0.
    if (array != dashArray)
        delete[] dashArray;
    dashArray = array;
    dashCount = array != nullptr ? std::max(count, 0) : 0;
    dashPhase = phase;
    SetChanged(STATE_DASH_ARRAY, true);
    SetChanged(STATE_DASH_COUNT, true);
    Touch(STATE_DASH_PHASE);
}

void CSLState::SetFlatness(int32_t value)
{
    flatness = value;
    Touch(STATE_FLATNESS);
}

void CSLState::SetLineJoin(int32_t value)
{
    lineJoin = value;
    Touch(STATE_LINE_JOIN);
}

void CSLState::SetLineCap(int32_t value)
{
    lineCap = value;
    Touch(STATE_LINE_CAP);
}

void CSLState::SetMiterLimit(double value)
{
    miterLimit = value;
    Touch(STATE_MITER_LIMIT);
}

void CSLState::SetFont(CPDFFont* value)
{
    RetainMember(value);
    DropMember(font);
    font = value;
    SetChanged(STATE_FONT, true);
}

void CSLState::TransformPoint(double x, double y, double* outX, double* outY) const
{
    *outX = ctm[0] * x + ctm[2] * y + ctm[4];
    *outY = ctm[1] * x + ctm[3] * y + ctm[5];
}

void CSLState::TransformVector(double x, double y, double* outX, double* outY) const
{
    *outX = ctm[0] * x + ctm[2] * y;
    *outY = ctm[1] * x + ctm[3] * y;
}

double CSLState::TransformLength(double length) const
{
    // Transforms the vector (1, 1) and divides its length by the square root of 2. A uniform scale
    // of 2 gives u = v = 2 and sqrt(8 / 2) = 2; scales of 3 and 1 give sqrt(10 / 2), about 2.24, a
    // single factor between the two.
    const double u = ctm[0] + ctm[2];
    const double v = ctm[1] + ctm[3];
    return length * std::sqrt((u * u + v * v) / 2);
}

void CSLState::GetFillColorRGB(double rgb[3]) const
{
    // Without a colour space rgb is left as it was, so the caller should fill in a default first.
    if (fillColorSpace != nullptr)
        fillColorSpace->GetRGB(fillColor, rgb, false);
}

void CSLState::GetStrokeColorRGB(double rgb[3]) const
{
    if (strokeColorSpace != nullptr)
        strokeColorSpace->GetRGB(strokeColor, rgb, false);
}

void CSLState::GetDash(const double** array, int32_t* count, double* phase) const
{
    *array = dashArray;
    *count = dashCount;
    *phase = dashPhase;
}

__HULLINE* CSLState::GetClipPath() const
{
    return clip != nullptr ? clip->Head() : nullptr;
}
