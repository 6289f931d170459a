// The free-form triangle mesh: vertices read from the shading stream's bits.
#include <cmath>
#include <cstring>
#include <memory>

#include "content/InformationCallback.h"
#include "content/Shading.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFunction.h"
#include "hul/PdfStream.h"

namespace {

// Turns the bit stream of a triangle mesh into a flat list of vertices, six numbers each: flag, x,
// y and an RGB colour. PdfCreateMeshShading checks the bit widths, functions, stream and colour
// space first and answers null when one of them fails. It then reads vertices until the bits end
// or the cap is reached. A colour sample passes through Decode, then the functions if there are
// any, then the colour space. BitsEntry answers 8 for an entry that is not an integer.
int32_t BitsEntry(const CHULObjectHandle& dict, const char* key)
{
    CHULObjectHandle value = dict.DictGetResolvedByName(key);
    return value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 8;
}

// A raw value of n bits mapped onto [low, high].
double DecodeValue(int64_t raw, int32_t bits, double low, double high)
{
    if (raw <= 0)
        return low;
    // The largest raw value maps to high: with 8 bits, 51 on a range of 0 to 10 gives 51 * 10 /
    // 255 = 2.
    const double max = std::ldexp(1.0, bits) - 1;
    return low + static_cast<double>(raw) * (high - low) / max;
}

}  // namespace

// The caller owns the returned shading. A stream without one complete vertex gives a shading with
// an empty list, not null.
CSLShading* PdfCreateMeshShading(const CHULObjectHandle& dict, const CHULObjectHandle& stream)
{
    const int32_t coordBits = BitsEntry(dict, "BitsPerCoordinate");
    const int32_t compBits = BitsEntry(dict, "BitsPerComponent");
    const int32_t flagBits = BitsEntry(dict, "BitsPerFlag");
    // The stream's bit reader takes 1 to 32 bits at a time.
    auto widthOk = [](int32_t bits) { return bits >= 1 && bits <= 32; };
    if (!widthOk(coordBits) || !widthOk(compBits) || !widthOk(flagBits))
        return nullptr;

    std::vector<CPdfFunction*> list;
    CHULObjectHandle function = dict.DictGetResolvedByName("Function");
    // A value that is neither an array nor null counts as a single function.
    if (function.GetType() == PDFOBJ_ARRAY || (!function.IsNone() && !function.IsNull())) {
        PdfReportInformation(3);
        const int32_t count = function.GetType() == PDFOBJ_ARRAY ? function.ArrayGetCount() : 1;
        // The function results go into arrays of kMaxFunctions entries, so a larger count would
        // overrun them.
        if (count < 1 || count > CSLShading::kMaxFunctions)
            return nullptr;
        for (int32_t i = 0; i < count; ++i) {
            CPdfFunction* made =
                PdfCreateFunction(function.GetType() == PDFOBJ_ARRAY ? function.ArrayGetAt(i) : function);
            if (made == nullptr) {
                // The functions made so far are still plain pointers in the list, so they are
                // deleted by hand.
                for (CPdfFunction* f : list)
                    delete f;
                return nullptr;
            }
            list.push_back(made);
        }
    }
    CSLFunctionSet functions;
    functions.Take(list);
    const bool withFunctions = functions.Count() > 0;

    if (stream.GetType() != PDFOBJ_STREAM)
        return nullptr;
    CPdfStreamRef data(stream.GetStream(), false);
    if (!data)
        return nullptr;
    // Reading is sequential from here on, so it has to begin at the first bit.
    data->Rewind();

    // The deleter calls Release because colour spaces are counted by reference, and it runs on
    // each return below.
    std::unique_ptr<CPdfColorSpace, void (*)(CPdfColorSpace*)> space(
        PdfCreateColorSpace(dict.DictGetResolvedByName("ColorSpace")), [](CPdfColorSpace* s) {
            if (s != nullptr)
                s->Release();
        });
    if (!space)
        return nullptr;
    space->AddRef();
    const int32_t components = space->GetComponentCount();
    if (components < 1 || components > CSLShading::kMaxFunctions)
        return nullptr;

    // Decode: x, y, then one range per colour value (the function input).
    CHULObjectHandle decode = dict.DictGetResolvedByName("Decode");
    // At least four numbers are needed, the ranges of x and y. Otherwise coordinates stay raw and
    // colour samples are divided by their largest raw value.
    const bool hasDecode = decode.GetType() == PDFOBJ_ARRAY && decode.ArrayGetCount() > 3;
    auto range = [&](int32_t index, double fallback) {
        return hasDecode && index < decode.ArrayGetCount() ? decode.ArrayGetAt(index).GetNumber() : fallback;
    };
    // With functions a vertex carries one sample, their input, instead of one per colour
    // component.
    const int32_t samples = withFunctions ? 1 : components;
    const double rawMax = std::ldexp(1.0, compBits) - 1;

    auto shading = std::make_unique<CSLMeshShading>();
    // The array grows as vertices arrive, whatever Length says, up to the cap.
    for (int64_t read = 0; read < CSLMeshShading::kMaxVertices; ++read) {
        const int64_t flag = data->ReadBits(flagBits);
        // A failed read is passed on as -1 without reading further, so testing y alone covers
        // flag, x and y.
        const int64_t x = flag < 0 ? -1 : data->ReadBits(coordBits);
        const int64_t y = x < 0 ? -1 : data->ReadBits(coordBits);
        if (y < 0)
            break;
        double values[CSLShading::kMaxFunctions] = {};
        bool complete = true;
        for (int32_t i = 0; i < samples && complete; ++i) {
            // Sample i uses Decode entries 4 + 2i and 5 + 2i, so sample 1 uses 6 and 7; missing
            // entries fall back to 0 and 1.
            const int64_t raw = data->ReadBits(compBits);
            if (raw < 0)
                complete = false;
            else
                values[i] = hasDecode ? DecodeValue(raw, compBits, range(4 + 2 * i, 0), range(5 + 2 * i, 1))
                                      : static_cast<double>(raw) / rawMax;
        }
        // A vertex cut off within its colour is dropped whole, which keeps the list at a multiple
        // of six numbers.
        if (!complete)
            break;
        double color[CSLShading::kMaxFunctions] = {};
        if (withFunctions)
            functions.Eval(values, color);
        else
            std::memcpy(color, values, sizeof(color));
        double rgb[3] = {0, 0, 0};
        space->GetRGB(color, rgb, false);
        // The flag is reduced to 0..3, so 5 is stored as 1. Readers of the list depend on this
        // order and on six numbers per vertex.
        const double vertex[6] = {
            static_cast<double>(flag % 4),
            hasDecode ? DecodeValue(x, coordBits, range(0, 0), range(1, 0)) : static_cast<double>(x),
            hasDecode ? DecodeValue(y, coordBits, range(2, 0), range(3, 0)) : static_cast<double>(y),
            rgb[0],
            rgb[1],
            rgb[2]};
        shading->vertices.insert(shading->vertices.end(), vertex, vertex + 6);
    }
    return shading.release();
}
