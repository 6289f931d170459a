// Type 3 glyphs: each character of a shown string runs its glyph procedure
// once per procedure and code (later occurrences take what the first run
// drew from the document's glyph store) and keeps the drawn items in the
// text object, placed by the font matrix, the text matrix, the size and the
// glyph's origin.
#include "content/Type3Glyphs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/DocObjectCache.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "content/TextObject.h"
#include "hul/PdfFont.h"
#include "hul/PdfGeometry.h"
#include "writer/ContentResourceRef.h"

namespace {

// The glyph procedures running on this thread: a procedure that shows its
// own glyph again is refused rather than run to the nesting limit.
thread_local std::vector<CHULObjectHandle> t_runningProcs;

class RunningProc {
public:
    explicit RunningProc(const CHULObjectHandle& stream) { t_runningProcs.push_back(stream); }
    ~RunningProc() { t_runningProcs.pop_back(); }
    RunningProc(const RunningProc&) = delete;
    RunningProc& operator=(const RunningProc&) = delete;
};

bool ProcIsRunning(const CHULObjectHandle& stream)
{
    return std::any_of(t_runningProcs.begin(), t_runningProcs.end(),
                       [&](const CHULObjectHandle& running) { return running.IsSame(stream); });
}

PdfMatrix Type3Matrix(const double m[6])
{
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// A clone of the glyph state drawn at the item's matrix within the glyph.
CSLState* PlaceItemState(const CSLState& glyphState, const double itemCTM[6])
{
    CSLState* placed = glyphState.Clone();
    if (placed == nullptr)
        return nullptr;
    PdfMatrix out;
    PdfMatrixConcat(Type3Matrix(itemCTM), Type3Matrix(glyphState.ctm), &out);
    placed->SetCTM(out.a, out.b, out.c, out.d, out.e, out.f);
    return placed;
}

// The state a procedure runs from: default values with the caller's colours.
std::unique_ptr<CSLState> ProcedureState(const CSLState& caller)
{
    auto state = std::make_unique<CSLState>();
    state->SetFillColorSpace(caller.fillColorSpace);
    state->SetStrokeColorSpace(caller.strokeColorSpace);
    std::copy_n(caller.fillColor, 8, state->fillColor);
    std::copy_n(caller.strokeColor, 8, state->strokeColor);
    state->fillAlpha = caller.fillAlpha;
    state->strokeAlpha = caller.strokeAlpha;
    return state;
}

// The object a glyph item draws: a form gets a new form object of its
// stream for each placement, bound to the text's context (the glyph's own
// context ends with the run). Shared, the form would keep, through the
// text its content shows, the glyph items that draw it. Null when the
// form cannot be made.
CSLGraphicObject* PlacedObject(CSLGraphicObject* object, CPdfContentContext* owner)
{
    if (object->GetKind() != GRAPHIC_FORM)
        return object;
    auto* form = new CSLForm;
    form->SetStream(static_cast<CSLForm*>(object)->GetStream(), CHULObjectHandle());
    if (!form->ParseDict()) {
        delete form;
        return nullptr;
    }
    owner->Bind(form);
    return form;
}

// A form whose content is running now would keep, through the text it
// shows, the glyph that draws it: such an item is left out.
bool IsFormRunning(CSLGraphicObject* object)
{
    return object != nullptr && object->GetKind() == GRAPHIC_FORM &&
           FormContentIsRunning(static_cast<CSLForm*>(object)->GetStream());
}

// The device box of collected records placed by a glyph's matrix.
void PlacedRecordsBox(const std::vector<HUL_DATA_OBJ*>& records, const double m[6], double out[4])
{
    bool first = true;
    for (const HUL_DATA_OBJ* record : records) {
        const double* b = record->box;
        const double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}, {b[2], b[3]}};
        for (const auto& corner : corners) {
            const double px = m[0] * corner[0] + m[2] * corner[1] + m[4];
            const double py = m[1] * corner[0] + m[3] * corner[1] + m[5];
            if (first) {
                out[0] = out[2] = px;
                out[1] = out[3] = py;
                first = false;
            }
            out[0] = std::min(out[0], px);
            out[1] = std::min(out[1], py);
            out[2] = std::max(out[2], px);
            out[3] = std::max(out[3], py);
        }
    }
}

// A data run's glyph: the procedure's records collected once per collector,
// procedure and code (in glyph space), and a glyph group placing them.
void CollectGlyph(CPdfContentResources* collector, const CHULObjectHandle& proc, int32_t code, int32_t fontNumber,
                  double size, const CHULObjectHandle& resources, CPdfContentContext* owner, const CSLState& caller,
                  CSLState* glyphState)
{
    CPdfContentResources::ShadingGroupRequest request;
    request.objectNumber = fontNumber;
    request.source = proc.GetObjNum();
    request.value = size;
    request.key = code;
    request.hasMatrix = true;
    std::copy_n(glyphState->ctm, 6, request.matrix);
    const std::vector<HUL_DATA_OBJ*>* records = collector->FindShadingGroup(request.source, code);
    if (records == nullptr) {
        if (ProcIsRunning(proc) || CSLContentStream::NestingDepth() >= CSLContentStream::kMaxNesting)
            return;
        CPdfContentContext context(owner->GetDoc(), resources, owner, owner->GetCache(), 0);
        request.nested = collector->MakeNested();
        RunningProc running(proc);
        std::unique_ptr<CSLState> runState = ProcedureState(caller);
        runState->dirty = 1;
        CPdfContentResourceRef list;
        CSLContentStream run;
        run.SetGraphicList(&list);
        run.SetContentResources(request.nested.get());
        run.RunNested(nullptr, owner->GetDoc(), proc, runState.get(), nullptr, &context, RUN_DATA_OBJECTS);
        run.SetGraphicList(nullptr);
        run.SetContentResources(nullptr);
        records = &request.nested->GetDataObjects();
    }
    PlacedRecordsBox(*records, glyphState->ctm, request.box);
    glyphState->dirty = 1;
    collector->AddShadingGroup(std::move(request), glyphState);
}

}  // namespace

void RunType3GlyphProcedures(CSLTextObject* text, const uint8_t* bytes, int32_t length, const CSLState* state)
{
    if (text != nullptr)
        text->RunType3Glyphs(state, bytes, length);
}

bool CSLTextObject::RunType3Glyphs(const CSLState* state, const uint8_t* bytes, int32_t length)
{
    if (m_font == nullptr || !runsGlyphProcs)
        return false;
    if (state == nullptr || bytes == nullptr || Owner() == nullptr || Owner()->GetDoc() == nullptr)
        return false;
    CPdfContentContext* owner = Owner();
    CPdfDocObjectCache* cache = owner->GetCache();
    const std::array<double, 6>& fontMatrix = m_font->GetFontMatrix();
    PdfMatrix linear;
    PdfMatrixConcat(PdfMatrix{fontMatrix[0], fontMatrix[1], fontMatrix[2], fontMatrix[3], 0, 0},
                    PdfMatrix{textMatrix[0], textMatrix[1], textMatrix[2], textMatrix[3], 0, 0}, &linear);
    const CHULObjectHandle fontResources = m_font->GetResources();
    const double savedX = positionX, savedY = positionY;
    bool made = true;
    int32_t offset = 0;
    while (offset < length) {
        CPdfPaintInfo paint;
        const int32_t used = DecodeGlyph(nullptr, bytes + offset, length - offset, &paint, nullptr);
        if (used <= 0)
            break;
        offset += used;
        const CHULObjectHandle proc = m_font->GetCharProc(paint.code);
        if (proc.GetType() != PDFOBJ_STREAM)
            continue;

        // Glyph space to the page: the font and text matrices at the
        // origin, the caller's CTM, the size.
        std::unique_ptr<CSLState> glyphState(state->Clone());
        if (!glyphState) {
            made = false;
            break;
        }
        PdfMatrix toPage;
        PdfMatrixConcat(PdfMatrix{linear.a, linear.b, linear.c, linear.d, paint.x, paint.y}, Type3Matrix(state->ctm),
                        &toPage);
        const double size = state->fontSize;
        glyphState->SetCTM(toPage.a * size, toPage.b * size, toPage.c * size, toPage.d * size, toPage.e, toPage.f);
        glyphState->glyphFlag = 1;

        if (dataCollector != nullptr) {
            CollectGlyph(dataCollector, proc, static_cast<int32_t>(paint.code), m_font->GetDict().GetObjNum(),
                         GetTransformedFontSize(state), fontResources, owner, *state, glyphState.get());
            continue;
        }
        const int32_t procNumber = proc.GetObjNum();
        const auto* cached =
            cache != nullptr && procNumber > 0 ? cache->FindGlyphObjects(procNumber, paint.code) : nullptr;
        if (cached != nullptr) {
            for (const CPdfDocObjectCache::GlyphObject& entry : *cached) {
                if (IsFormRunning(entry.object))
                    continue;
                const double identity[6] = {1, 0, 0, 1, 0, 0};
                AddGlyphItem(PlacedObject(entry.object, owner),
                             PlaceItemState(*glyphState, entry.state != nullptr ? entry.state->ctm : identity));
            }
            continue;
        }
        if (ProcIsRunning(proc) || CSLContentStream::NestingDepth() >= CSLContentStream::kMaxNesting)
            continue;
        CPdfContentContext context(owner->GetDoc(), fontResources, owner, cache, 0);
        std::vector<CSLDisplayItem> items;
        {
            RunningProc running(proc);
            std::unique_ptr<CSLState> runState = ProcedureState(*state);
            CSLContentStream run;
            run.RunNested(nullptr, owner->GetDoc(), proc, runState.get(), nullptr, &context, RUN_DISPLAY);
            items = CopyNestedEntries(run);
        }
        for (CSLDisplayItem& item : items) {
            if (item.object == nullptr)
                continue;
            if (cache != nullptr && procNumber > 0)
                cache->StoreGlyphObjects(procNumber, paint.code, item.object, item.state, 0, nullptr);
            const double identity[6] = {1, 0, 0, 1, 0, 0};
            if (!IsFormRunning(item.object)) {
                AddGlyphItem(PlacedObject(item.object, owner),
                             PlaceItemState(*glyphState, item.state != nullptr ? item.state->ctm : identity));
            }
            item.object->Release();
            delete item.state;
        }
    }
    positionX = savedX;
    positionY = savedY;
    return made;
}

void CSLTextObject::AddGlyphItem(CSLGraphicObject* object, CSLState* state)
{
    if (object == nullptr || state == nullptr) {
        delete state;
        return;
    }
    object->AddRef();
    m_glyphItems.push_back({object, state, 1});
}

void CSLTextObject::ReleaseGlyphItems()
{
    for (CSLDisplayItem& item : m_glyphItems) {
        item.object->Release();
        delete item.state;
    }
    m_glyphItems.clear();
}
