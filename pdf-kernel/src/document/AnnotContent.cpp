// The normal appearances of a page's annotations, run after the page content
// into the same data collector ("AnnotContent").
#include <algorithm>
#include <cmath>
#include <memory>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"
#include "hul/PdfAnnot.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfNames.h"
#include "writer/ContentResourceRef.h"

namespace {

// n numbers of an array into out; false when it is not such an array.
bool ReadAppearanceNumbers(const CHULObjectHandle& array, int32_t n, double* out)
{
    if (array.GetType() != PDFOBJ_ARRAY || array.ArrayGetCount() < n)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const CHULObjectHandle value = array.ArrayGetAt(i);
        out[i] = value.GetNumber();
        if (!value.IsNumber() || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

}  // namespace

bool PdfAppearanceMatrix(const CHULObjectHandle& stream, const double rect[4], double out[6])
{
    if (stream.GetType() != PDFOBJ_STREAM)
        return false;
    const CHULObjectHandle dict = stream.GetStreamDict();
    double box[4];
    if (!ReadAppearanceNumbers(dict.DictGet(PdfNames::BBox), 4, box))
        return false;
    double m[6] = {1, 0, 0, 1, 0, 0};
    const CHULObjectHandle matrix = dict.DictGet(PdfNames::Matrix);
    if (matrix.GetType() == PDFOBJ_ARRAY && !ReadAppearanceNumbers(matrix, 6, m)) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy_n(identity, 6, m);
    }
    // The box of BBox's corners through Matrix.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const double x : {box[0], box[2]})
        for (const double y : {box[1], box[3]}) {
            const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    // That box mapped onto the rectangle (left, top, right, bottom).
    const double sx = (rect[2] - rect[0]) / (x1 - x0), sy = (rect[1] - rect[3]) / (y1 - y0);
    const double a[6] = {sx, 0, 0, sy, rect[0] - x0 * sx, rect[3] - y0 * sy};
    // Matrix first, then the mapping.
    out[0] = m[0] * a[0];
    out[1] = m[1] * a[3];
    out[2] = m[2] * a[0];
    out[3] = m[3] * a[3];
    out[4] = m[4] * a[0] + a[4];
    out[5] = m[5] * a[3] + a[5];
    for (int32_t i = 0; i < 6; ++i)
        if (!std::isfinite(out[i]))
            return false;
    return out[0] * out[3] - out[1] * out[2] != 0;
}

void CDLPage::CollectAnnotContent(CPdfContentResources* collector, CPdfContentResourceRef* graphicList)
{
    m_annotContent.clear();
    CPdfContentContext empty(m_doc, CHULObjectHandle(), nullptr, m_doc->GetObjectCache(), 0);
    CPdfColorSpace* gray = empty.GetColorSpaceByName("DeviceGray");
    const CSLState page(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    for (const auto& entry : GetAnnotEntries()) {
        double placement[6];
        if (entry->appearance.IsNone() || !PdfAppearanceMatrix(entry->appearance, entry->rect, placement))
            continue;
        std::unique_ptr<CSLState> state(page.Clone());
        if (state == nullptr)
            break;
        state->SetCTMFromBaseMatrix();
        state->ConcatCTM(placement[0], placement[1], placement[2], placement[3], placement[4], placement[5]);
        state->SetFillColorSpace(gray);
        state->SetStrokeColorSpace(gray);
        state->dirty = 1;
        CDLPageAnnotContent group;
        group.annotation = entry.get();
        group.first = static_cast<int32_t>(collector->GetDataObjects().size());
        CSLContentStream run;
        run.SetGraphicList(graphicList);
        run.SetContentResources(collector);
        run.RunNested(nullptr, m_doc, entry->appearance, state.get(), nullptr, &empty, RUN_DATA_OBJECTS);
        group.count = static_cast<int32_t>(collector->GetDataObjects().size()) - group.first;
        m_annotContent.push_back(group);
    }
    if (gray != nullptr)
        gray->Release();
}
