// A stencil image whose only filter is CCITTFaxDecode, drawn on a device that
// passes fax data on (a printer that takes PostScript): the coded bytes go
// out unchanged instead of being coded again from the bitmap. Only data that
// decodes to every row of the image goes so, and only the bytes of those
// rows; damaged data takes the ordinary road.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "content/GraphicsState.h"
#include "content/Image.h"
#include "filters/FilterLibrary.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfNames.h"
#include "hul/PdfStream.h"
#include "render/HULFaxStencil.h"
#include "render/HULRenderDevice.h"

namespace {

int32_t FaxIntParam(const CHULObjectHandle& params, PdfNameAtom key, int32_t fallback)
{
    if (params.GetType() != PDFOBJ_DICTIONARY)
        return fallback;
    const CHULObjectHandle value = params.DictGet(key);
    return value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : fallback;
}

bool FaxBoolParam(const CHULObjectHandle& params, PdfNameAtom key, bool fallback)
{
    if (params.GetType() != PDFOBJ_DICTIONARY)
        return fallback;
    const CHULObjectHandle value = params.DictGet(key);
    return value.GetType() == PDFOBJ_BOOLEAN ? value.GetBool() : fallback;
}

int32_t RoundFaxEdge(double value)
{
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return static_cast<int32_t>(std::clamp(r, -1e9, 1e9));
}

// The coded bytes under a single decoder, read whole.
bool ReadCodedBytes(CPDFStream* decoded, std::vector<uint8_t>* out)
{
    auto* filter = dynamic_cast<CPDFFilterStream*>(decoded);
    CPDFStream* source = filter != nullptr ? filter->GetSource() : nullptr;
    if (source == nullptr)
        return false;
    const int32_t kind = source->GetKind();
    if (kind != PDFSTREAM_FILE && kind != PDFSTREAM_READER && kind != 3)
        return false;
    const int64_t length = source->GetLength();
    if (length <= 0 || length > INT32_MAX || !source->Rewind())
        return false;
    out->resize(size_t(length));
    int64_t got = 0;
    if (!source->Read(out->data(), length, &got) || got <= 0)
        return false;
    out->resize(size_t(got));
    return true;
}

}  // namespace

int32_t PdfCountCodedFaxRows(CPDFStream* decoded, int32_t limit, CcittRowSpan* span)
{
    auto* filter = dynamic_cast<CPDFFilterStream*>(decoded);
    if (filter == nullptr || decoded->GetKind() != PDFSTREAM_CCITTFAX ||
        filter->GetParams().size() != sizeof(FilterCcittParams))
        return -1;
    std::vector<uint8_t> coded;
    if (!ReadCodedBytes(decoded, &coded))
        return -1;
    return MeasureCcittRows(coded.data(), coded.size(), filter->GetParams().data(), limit, span);
}

void CSLImage::NoteFaxCoding(const CHULObjectHandle& dict, CILXRefTable* xref, int32_t width, int32_t height)
{
    m_faxCoded = false;
    m_faxBytes = 0;
    if (dict.DictGet(PdfNames::SMask).GetType() == PDFOBJ_STREAM || width <= 0 || height <= 0)
        return;
    // One filter, as the decode chain reads it: a name with its parameters,
    // or an array of one with the first of an array of parameters.
    CHULObjectHandle filters, params;
    PdfStreamFilters(dict, filters, params);
    CHULObjectHandle filter;
    if (filters.GetType() == PDFOBJ_NAME) {
        filter = filters;
    } else if (filters.GetType() == PDFOBJ_ARRAY && filters.ArrayGetCount() == 1) {
        filter = filters.ArrayGetAt(0);
        params = params.GetType() == PDFOBJ_ARRAY ? params.ArrayGetAt(0) : CHULObjectHandle::Null();
    }
    if (filter.GetType() != PDFOBJ_NAME || PdfGetFilterKind(xref, filter.GetName()) != PDFFILTER_CCITTFAX)
        return;
    HULFaxStencil fax;
    fax.k = FaxIntParam(params, PdfNames::K, 0);
    fax.endOfLine = FaxBoolParam(params, PdfNames::EndOfLine, false);
    fax.encodedByteAlign = FaxBoolParam(params, PdfNames::EncodedByteAlign, false);
    fax.columns = FaxIntParam(params, PdfNames::Columns, 1728);
    fax.endOfBlock = FaxBoolParam(params, PdfNames::EndOfBlock, true);
    fax.blackIs1 = FaxBoolParam(params, PdfNames::BlackIs1, false);
    fax.rows = height;
    // Rows of another width than the image's are read as the image's rows.
    // Group 4 only (K < 0): one-dimensional and mixed data depend on the EOL
    // and alignment options a reader takes them with, and only the kernel's
    // own decoding of them is tested.
    if (fax.columns != width || fax.k >= 0)
        return;
    m_fax = fax;
    m_faxCoded = true;
}

bool CSLImage::DrawFaxStencil(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state)
{
    auto* target = dynamic_cast<IHULFaxStencilTarget*>(device);
    if (target == nullptr || state == nullptr || !m_faxCoded || !m_stencil || !m_stencilRowsComplete ||
        m_faxBytes == 0 || m_isSoftMask || m_pBmpInfo == nullptr || state->fillPattern != nullptr ||
        state->patternCellFlag != 0 || m_stream.GetType() != PDFOBJ_STREAM || !target->TakesFaxStencil(context))
        return false;
    // Upright and unmirrored on the device, the first row on top.
    PdfMatrix draw;
    PdfMatrixConcat(PdfMatrix{state->ctm[0], state->ctm[1], state->ctm[2], state->ctm[3], state->ctm[4], state->ctm[5]},
                    PdfMatrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}, &draw);
    if (!(std::fabs(draw.b) < 1e-9 && std::fabs(draw.c) < 1e-9 && draw.a > 0 && draw.d < 0) ||
        !std::isfinite(draw.a) || !std::isfinite(draw.d) || !std::isfinite(draw.e) || !std::isfinite(draw.f))
        return false;
    // The pixels the bitmap road covers: from the one the left (top) edge
    // lies in, as many as the image spans.
    const double left = std::floor(draw.e), top = std::floor(draw.f + draw.d);
    const int32_t box[4] = {RoundFaxEdge(left), RoundFaxEdge(top), RoundFaxEdge(left + draw.a),
                            RoundFaxEdge(top - draw.d)};
    if (box[2] <= box[0] || box[3] <= box[1])
        return false;
    CPdfStreamRef decoded(m_stream.GetStream(), false);
    std::vector<uint8_t> coded;
    if (!decoded || decoded->GetKind() != PDFSTREAM_CCITTFAX || !ReadCodedBytes(decoded.Get(), &coded))
        return false;
    HULFaxStencil fax = m_fax;
    fax.paintOnes = m_invert;
    fax.data = coded.data();
    fax.length = std::min(coded.size(), m_faxBytes);
    double rgb[3] = {};
    state->GetFillColorRGB(rgb);
    const uint8_t ink[3] = {uint8_t(PdfClip01(rgb[2]) * 255), uint8_t(PdfClip01(rgb[1]) * 255),
                            uint8_t(PdfClip01(rgb[0]) * 255)};
    return target->DrawFaxStencil(context, box, fax, ink);
}
