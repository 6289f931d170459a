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
#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotList.h"
#include "document/AppearanceRun.h"
#include "writer/ContentResourceRef.h"

namespace {

// n numbers of an array into out; false when it is not such an array.
bool ReadAppearanceNumbers(const CHULObjectHandle& array, int32_t n, double* out)
{
    // A longer array is accepted and its extra elements are ignored.
    if (array.GetType() != PDFOBJ_ARRAY || array.ArrayGetCount() < n)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const CHULObjectHandle value = array.ArrayGetAt(i);
        // The value is stored before it is tested, so a failure can leave out partly overwritten;
        // a caller with defaults in it has to restore them.
        out[i] = value.GetNumber();
        if (!value.IsNumber() || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

}  // namespace

// Fits the stream's BBox, taken through its Matrix, onto rect. For BBox 0 0 100 50, no Matrix and
// rect 200 400 300 300, the scales are 100/100 = 1 and (400-300)/50 = 2, and out becomes 1 0 0 2
// 200 300, so the corner 100,50 lands on 300,400.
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
    // A missing Matrix leaves the identity; one that fails to read may have changed m already, so
    // the identity is written back.
    if (matrix.GetType() == PDFOBJ_ARRAY && !ReadAppearanceNumbers(matrix, 6, m)) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy_n(identity, 6, m);
    }
    // The box of BBox's corners through Matrix.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // All four corners are needed once Matrix rotates: a unit square turned by 45 degrees sends
    // 0,0 and 1,1 to the same x, while the other two corners give its real width.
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
    // The offsets put the low corner x0,y0 of the transformed box on the rectangle's left and
    // bottom edges.
    const double a[6] = {sx, 0, 0, sy, rect[0] - x0 * sx, rect[3] - y0 * sy};
    // Matrix first, then the mapping.
    out[0] = m[0] * a[0];
    out[1] = m[1] * a[3];
    out[2] = m[2] * a[0];
    out[3] = m[3] * a[3];
    out[4] = m[4] * a[0] + a[4];
    out[5] = m[5] * a[3] + a[5];
    // A box without width or height divides by zero above, which shows up here as an infinity or
    // NaN.
    for (int32_t i = 0; i < 6; ++i)
        if (!std::isfinite(out[i]))
            return false;
    // A zero determinant, as from a rectangle without width, would flatten the appearance, so it
    // counts as not placeable.
    return out[0] * out[3] - out[1] * out[2] != 0;
}

// False means nothing was run: no interpreter, no stream, no usable placement or no state. True
// says that the content was run, whatever it produced.
bool PdfRunAppearance(CDLDoc* document, const CHULObjectHandle& stream, const double rect[4], const CSLState& page,
                      CPdfContentContext* context, CPdfColorSpace* gray, int32_t mode, ISLGroupSink* groups,
                      CPdfContentResources* collector, CPdfContentResourceRef* graphicList, CSLContentStream* run)
{
    double placement[6];
    if (run == nullptr || stream.IsNone() || !PdfAppearanceMatrix(stream, rect, placement))
        return false;
    std::unique_ptr<CSLState> state(page.Clone());
    if (state == nullptr)
        return false;
    state->SetCTMFromBaseMatrix();
    state->ConcatCTM(placement[0], placement[1], placement[2], placement[3], placement[4], placement[5]);
    state->SetFillColorSpace(gray);
    state->SetStrokeColorSpace(gray);
    state->dirty = 1;
    run->SetGraphicList(graphicList);
    run->SetContentResources(collector);
    run->RunNested(groups, document, stream, state.get(), nullptr, context, mode);
    if (groups != nullptr)
        run->FlushNestedGroup("AnnotContent");
    // The caller may keep run longer than the list and the collector, as display passes do, so it
    // must not go on pointing to them.
    run->SetGraphicList(nullptr);
    run->SetContentResources(nullptr);
    return true;
}

namespace {

// One appearance to run: its stream and where it goes.
struct AppearanceSource {
    CDLPageAnnotContent group;
    CHULObjectHandle stream;
    // When set, this is what runs and stream stays empty; otherwise stream goes through
    // PdfRunAppearance.
    CPdfAnnotAppearance* builder = nullptr;
};

// The context the appearances run in and their interpreters.
struct AppearanceRuns {
    // gray is made from empty, so empty has to stay declared before it: members are initialised in
    // declaration order.
    explicit AppearanceRuns(CDLDoc* document)
        : empty(document, CHULObjectHandle(), nullptr, document->GetObjectCache(), 0),
          gray(empty.GetColorSpaceByName("DeviceGray"))
    {
    }
    ~AppearanceRuns()
    {
        // The interpreters go first, while the context and the colour space they ran with still
        // exist; left to member destruction, they would outlive the release of gray.
        runs.clear();
        if (gray != nullptr)
            gray->Release();
    }
    AppearanceRuns(const AppearanceRuns&) = delete;
    AppearanceRuns& operator=(const AppearanceRuns&) = delete;
    CPdfContentContext empty;
    CPdfColorSpace* gray;
    std::vector<std::unique_ptr<CSLContentStream>> runs;
};

}  // namespace

void CDLPage::RunAnnotAppearances(int32_t mode, ISLGroupSink* groups, CPdfContentResources* collector,
                                  CPdfContentResourceRef* graphicList)
{
    const bool data = mode == RUN_DATA_OBJECTS;
    if (data)
        m_annotContent.clear();
    std::vector<AppearanceSource> sources;
    bool listed = false;
    {
        // Sources are gathered under the lock and run after it is released.
        std::unique_lock lock(m_annotLock);
        // An annotation list that exists but is empty still counts as listed, so the page's
        // entries are then not used.
        listed = m_annotList != nullptr;
        if (listed) {
            // The list's annotations show as they stand, edits and new
            // appearances included; hidden ones not.
            for (int32_t i = 0; i < m_annotList->GetCount(); ++i) {
                CPdfAnnot* annot = m_annotList->GetAnnot(i);
                if ((annot->GetFlags() & kPdfAnnotHidden) != 0)
                    continue;
                AppearanceSource source;
                source.group.listAnnotation = annot;
                source.group.kind = annot->GetKind();
                annot->GetRect(source.group.rect);
                source.group.extraFlag = annot->GetExtraFlag();
                source.builder = annot->GetAppearance();
                if (!source.builder) {
                    // Appearance states have no builder: the one AS names, as
                    // the entries take it.
                    CPdfAnnotEntry entry;
                    if (!entry.Read(annot->GetDictionary(), m_doc) || entry.appearance.IsNone())
                        continue;
                    source.stream = entry.appearance;
                }
                sources.push_back(std::move(source));
            }
        }
    }
    if (!listed) {
        for (const auto& entry : GetAnnotEntries()) {
            if (entry->appearance.IsNone())
                continue;
            AppearanceSource source;
            source.group.annotation = entry.get();
            source.group.kind = entry->kind;
            std::copy_n(entry->rect, 4, source.group.rect);
            source.stream = entry->appearance;
            sources.push_back(std::move(source));
        }
    }
    if (sources.empty())
        return;
    auto held = std::make_shared<AppearanceRuns>(m_doc);
    CPdfContentContext* empty = &held->empty;
    CPdfColorSpace* gray = held->gray;
    const CSLState page(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    for (AppearanceSource& source : sources) {
        CDLPageAnnotContent group = source.group;
        // Data runs note their records as a range of the collector: with 40 records before and 46
        // after, first is 40 and count is 6. Only the other modes may pass a null collector.
        group.first = collector ? static_cast<int32_t>(collector->GetDataObjects().size()) : 0;
        auto run = std::make_unique<CSLContentStream>();
        const bool ran =
            source.builder ? source.builder->InterpretInto(m_doc, page, empty, gray, mode, groups, collector,
                                                           graphicList, run.get())
                           : PdfRunAppearance(m_doc, source.stream, group.rect, page, empty, gray, mode, groups,
                                              collector, graphicList, run.get());
        if (!ran)
            continue;
        if (data) {
            group.count = static_cast<int32_t>(collector->GetDataObjects().size()) - group.first;
            m_annotContent.push_back(group);
        } else {
            held->runs.push_back(std::move(run));
        }
    }
    // Display runs hand over the interpreters together with their context and gray, replacing the
    // set held before; in a data pass all of it ends with this function.
    if (!data)
        m_appearanceRuns = std::move(held);
}
