// Shading objects from shading dictionaries: the common entries, the
// functions and the geometry of the function-based, axial and radial types.
#include "content/Shading.h"

#include <cstring>
#include <memory>

#include "content/InformationCallback.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFunction.h"

namespace {

// An array element as a number: integers and reals, anything else 0.
double NumberAt(const CHULObjectHandle& array, int32_t index)
{
    return array.ArrayGetAt(index).GetNumber();
}

// The length must match exactly: a longer array is refused just like a shorter one. The type is
// tested first, so the count is asked of arrays alone.
bool IsArrayOf(const CHULObjectHandle& value, int32_t count)
{
    return value.GetType() == PDFOBJ_ARRAY && value.ArrayGetCount() == count;
}

// An empty array passes, so callers check the length with IsArrayOf first. The test keeps NumberAt
// from turning a non-number into 0: a Domain of [0 /X] is rejected whole and the default range
// stands, instead of becoming 0 to 0.
bool AllNumbers(const CHULObjectHandle& array)
{
    for (int32_t i = 0; i < array.ArrayGetCount(); ++i)
        if (!array.ArrayGetAt(i).IsNumber())
            return false;
    return true;
}

// A Function entry: an array builds one function per element, any other value
// one function; false when one cannot be built or there are more than eight.
bool BuildShadingFunctions(const CHULObjectHandle& value, std::vector<CPdfFunction*>& out)
{
    // Null never enters out, so what it holds is always a function this code owns and can delete
    // on failure.
    auto build = [&out](const CHULObjectHandle& item) {
        CPdfFunction* function = PdfCreateFunction(item);
        if (function == nullptr)
            return false;
        out.push_back(function);
        return true;
    };
    bool ok = true;
    if (value.GetType() == PDFOBJ_ARRAY) {
        const int32_t count = value.ArrayGetCount();
        // An empty array fails as well, and a count past the limit fails before anything is built.
        ok = count >= 1 && count <= CSLShading::kMaxFunctions;
        for (int32_t i = 0; ok && i < count; ++i)
            ok = build(value.ArrayGetAt(i));
    } else {
        ok = build(value);
    }
    // All or nothing: if the third of four functions fails, the two already built are deleted and
    // the list is emptied, so a caller that gets false owns nothing.
    if (!ok) {
        for (CPdfFunction* function : out)
            delete function;
        out.clear();
    }
    return ok;
}

// The Function entry of types 1 to 3, after the geometry.
bool ReadShadingFunctions(const CHULObjectHandle& dict, CSLFunctionSet& set)
{
    // Reported before the Function entry is looked at, so it also happens for a shading whose
    // functions then fail to build.
    PdfReportInformation(3);
    std::vector<CPdfFunction*> functions;
    if (!BuildShadingFunctions(dict.DictGetResolvedByName("Function"), functions))
        return false;
    // From here the set owns the functions and deletes them together with the shading it is a
    // member of.
    set.Take(functions);
    return true;
}

// Domain [t0 t1] and Extend [b0 b1] of the axial and radial types.
void ReadAxisRange(const CHULObjectHandle& dict, double* t0, double* t1, bool* extendStart, bool* extendEnd)
{
    // An entry that is missing or of the wrong length leaves the caller's values alone, which are
    // the field defaults: 0 to 1 and no extension. In Extend, an element that is not a boolean
    // counts as false without affecting the other.
    CHULObjectHandle domain = dict.DictGetResolvedByName("Domain");
    if (IsArrayOf(domain, 2) && AllNumbers(domain)) {
        *t0 = NumberAt(domain, 0);
        *t1 = NumberAt(domain, 1);
    }
    CHULObjectHandle extend = dict.DictGetResolvedByName("Extend");
    if (IsArrayOf(extend, 2)) {
        CHULObjectHandle a = extend.ArrayGetAt(0), b = extend.ArrayGetAt(1);
        *extendStart = a.GetType() == PDFOBJ_BOOLEAN && a.GetBool();
        *extendEnd = b.GetType() == PDFOBJ_BOOLEAN && b.GetBool();
    }
}

// An axial or radial shading: Coords of exactly N elements into the fields,
// then Domain, Extend and the functions.
template <class Shading, size_t N>
CSLShading* BuildAxisShading(const CHULObjectHandle& dict, double Shading::*const (&fields)[N])
{
    // N is deduced from the field table, 4 for axial and 6 for radial, and element i goes to the
    // field fields[i] points to. A wrong length gives no shading at all, unlike a wrong Domain or
    // Extend.
    CHULObjectHandle coords = dict.DictGetResolvedByName("Coords");
    if (!IsArrayOf(coords, static_cast<int32_t>(N)))
        return nullptr;
    // The unique_ptr frees the half-filled shading when the functions fail; release() hands it to
    // the caller on success.
    auto shading = std::make_unique<Shading>();
    for (size_t i = 0; i < N; ++i)
        shading.get()->*fields[i] = NumberAt(coords, static_cast<int32_t>(i));
    ReadAxisRange(dict, &shading->t0, &shading->t1, &shading->extendStart, &shading->extendEnd);
    if (!ReadShadingFunctions(dict, shading->fn))
        return nullptr;
    return shading.release();
}

}  // namespace

CSLShading::~CSLShading()
{
    // Gives back the reference PdfCreateShading took. It is still null when a build fails, since
    // the colour space is attached last.
    if (colorSpace != nullptr)
        colorSpace->Release();
}

void CSLShading::SetPatternMatrix(const double m[6])
{
    for (int32_t i = 0; i < 6; ++i)
        patternMatrix[i] = m[i];
    // Tells a matrix that was set from the identity default, which has the same layout.
    hasPatternMatrix = true;
}

void CSLShading::PackColor(const double* components, uint8_t bgra[4]) const
{
    // Stays black when no colour space is attached.
    double rgb[3] = {0, 0, 0};
    if (colorSpace != nullptr)
        colorSpace->GetRGB(components, rgb, false);
    PdfPackBGRA(rgb[0], rgb[1], rgb[2], bgra);
}

CSLFunctionSet::~CSLFunctionSet()
{
    for (int32_t i = 0; i < count; ++i)
        delete functions[i];
}

void CSLFunctionSet::Take(std::vector<CPdfFunction*>& list)
{
    // Appends behind the functions already held. A surplus one is deleted here because the emptied
    // list leaves the caller no pointer to free it by.
    for (CPdfFunction* function : list)
        if (count < CSLShading::kMaxFunctions)
            functions[count++] = function;
        else
            delete function;
    list.clear();
}

void CSLFunctionSet::Eval(const double* in, double* out) const
{
    // A single function can give the whole colour, so its outputs are spread over out. They land
    // in a kMaxInOut buffer first, and at most eight are copied on.
    if (count == 1) {
        double values[CPdfFunction::kMaxInOut] = {};
        functions[0]->Transform(in, values);
        for (int32_t i = 0; i < functions[0]->GetOutputCount() && i < CSLShading::kMaxFunctions; ++i)
            out[i] = values[i];
        return;
    }
    // Otherwise each function gives one component, its first output: with three functions, out[0],
    // out[1] and out[2] come from functions 0, 1 and 2. An empty set leaves out unchanged.
    for (int32_t i = 0; i < count; ++i) {
        double values[CPdfFunction::kMaxInOut] = {};
        functions[i]->Transform(in, values);
        out[i] = values[0];
    }
}

CSLShading* PdfCreateShading(const CHULObjectHandle& value, const CHULObjectHandle& stream)
{
    CHULObjectHandle dict = value.GetType() == PDFOBJ_STREAM ? value.GetStreamDict() : value;
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    CHULObjectHandle type = dict.DictGetResolvedByName("ShadingType");
    if (type.GetType() != PDFOBJ_INTEGER)
        return nullptr;
    CHULObjectHandle spaceValue = dict.DictGetResolvedByName("ColorSpace");
    CPdfColorSpace* space = spaceValue.IsNone() || spaceValue.IsNull() ? nullptr : PdfCreateColorSpace(spaceValue);
    if (space == nullptr)
        return nullptr;
    // Held from here on: the two failure returns below must release it, and on success it passes
    // to the shading.
    space->AddRef();
    const int32_t components = space->GetComponentCount();
    // Background and the colour arrays filled by the functions have room for eight components.
    if (components < 1 || components > CSLShading::kMaxFunctions) {
        space->Release();
        return nullptr;
    }
    CSLShading* shading = nullptr;
    switch (type.GetInteger()) {
    case 1:
        shading = PdfCreateFunctionShading(dict);
        break;
    case 2:
        shading = PdfCreateAxialShading(dict);
        break;
    case 3:
        shading = PdfCreateRadialShading(dict);
        break;
    case 4:
        shading = PdfCreateMeshShading(dict, stream);
        break;
    default:
        break;
    }
    if (shading == nullptr) {
        space->Release();
        return nullptr;
    }
    // The builders for types 1 to 3 do not set these common fields, so a shading taken straight
    // from one of them has no colour space and would paint black.
    shading->shadingType = type.GetInteger();
    shading->colorSpace = space;
    CHULObjectHandle background = dict.DictGetResolvedByName("Background");
    // Needs one element per component, so 4 for DeviceCMYK. Any other length is ignored and the
    // shading is still returned, without a background.
    if (IsArrayOf(background, components)) {
        for (int32_t i = 0; i < components; ++i)
            shading->background[i] = NumberAt(background, i);
        shading->hasBackground = true;
    }
    CHULObjectHandle bbox = dict.DictGetResolvedByName("BBox");
    if (IsArrayOf(bbox, 4)) {
        for (int32_t i = 0; i < 4; ++i)
            shading->bbox[i] = NumberAt(bbox, i);
        shading->hasBBox = true;
    }
    return shading;
}

CSLShading* PdfCreateFunctionShading(const CHULObjectHandle& dict)
{
    auto shading = std::make_unique<CSLFunctionShading>();
    CHULObjectHandle domain = dict.DictGetResolvedByName("Domain");
    if (IsArrayOf(domain, 4) && AllNumbers(domain)) {
        // Domain holds the x range, then the y range, so element 1 is xMax and not yMin: [0 2 0 1]
        // gives x from 0 to 2 and y from 0 to 1.
        shading->xMin = NumberAt(domain, 0);
        shading->xMax = NumberAt(domain, 1);
        shading->yMin = NumberAt(domain, 2);
        shading->yMax = NumberAt(domain, 3);
    }
    CHULObjectHandle matrix = dict.DictGetResolvedByName("Matrix");
    if (IsArrayOf(matrix, 6) && AllNumbers(matrix))
        for (int32_t i = 0; i < 6; ++i)
            shading->matrix[i] = NumberAt(matrix, i);
    if (!ReadShadingFunctions(dict, shading->fn))
        return nullptr;
    return shading.release();
}

CSLShading* PdfCreateAxialShading(const CHULObjectHandle& dict)
{
    // The order of this table is the order of Coords, so moving an entry would swap coordinates
    // without any error.
    static constexpr double CSLAxialShading::*kCoords[] = {&CSLAxialShading::x0, &CSLAxialShading::y0,
                                                           &CSLAxialShading::x1, &CSLAxialShading::y1};
    return BuildAxisShading<CSLAxialShading>(dict, kCoords);
}

CSLShading* PdfCreateRadialShading(const CHULObjectHandle& dict)
{
    // Each circle is its centre, then its radius: [0 0 5 10 0 20] is radius 5 around (0, 0) and
    // radius 20 around (10, 0).
    static constexpr double CSLRadialShading::*kCoords[] = {&CSLRadialShading::x0, &CSLRadialShading::y0,
                                                            &CSLRadialShading::r0, &CSLRadialShading::x1,
                                                            &CSLRadialShading::y1, &CSLRadialShading::r1};
    return BuildAxisShading<CSLRadialShading>(dict, kCoords);
}
