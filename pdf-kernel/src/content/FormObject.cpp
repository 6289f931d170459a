// Form XObjects: the dictionary, the content runs kept per calling state,
// and the drawing brackets (plain, or through a transparency layer).
#include "content/FormObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "content/ContentContext.h"
#include "content/DeviceArea.h"
#include "content/GraphicsState.h"
#include "hul/PdfFunction.h"
#include "hul/PdfGeometry.h"

namespace {

// The streams of the forms whose content is running on this thread, and
// the runs started since the outermost one began.
thread_local std::vector<CHULObjectHandle> t_runningForms;
thread_local int32_t t_formRuns = 0;

// Keeps a stream on the thread's running list for the object's lifetime. The outermost one resets
// t_formRuns and the destructor does not lower it, so a form with ten forms side by side inside
// counts eleven runs, just as ten nested ones would.
class RunningForm {
public:
    explicit RunningForm(const CHULObjectHandle& stream)
    {
        if (t_runningForms.empty())
            t_formRuns = 0;
        t_runningForms.push_back(stream);
        ++t_formRuns;
    }
    ~RunningForm() { t_runningForms.pop_back(); }
    RunningForm(const RunningForm&) = delete;
    RunningForm& operator=(const RunningForm&) = delete;
};

// Compares with each open stream, not just the innermost, so A drawing B drawing A is caught as
// well as A drawing itself.
bool FormIsRunning(const CHULObjectHandle& stream)
{
    for (const CHULObjectHandle& running : t_runningForms)
        if (running.IsSame(stream))
            return true;
    return false;
}

PdfMatrix FormPdfMatrix(const double m[6])
{
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// The form space's matrix to the device: form matrix, CTM, device matrix.
PdfMatrix FormToDevice(const double form[6], const CSLState* state, const double matrix[6])
{
    PdfMatrix toPage, out;
    PdfMatrixConcat(FormPdfMatrix(form), FormPdfMatrix(state->ctm), &toPage);
    PdfMatrixConcat(toPage, matrix != nullptr ? FormPdfMatrix(matrix) : PdfMatrix{}, &out);
    return out;
}

bool UsesTransparencyGroup(const CSLState* state, bool maskFlag, bool softMaskGroup)
{
    return (std::fabs(state->fillAlpha - 1) > 0.0001 && !maskFlag) || softMaskGroup ||
           (state->softMaskGroup != nullptr && state->softMaskGroup->group != nullptr) ||
           (state->blendMode != 0 && state->blendMode != 1);
}

// Fits SoftMaskTransfer to the device's callback; context is the CSLSoftMask that EndLayered
// passes along.
uint32_t TransferLuminosity(uint32_t luminosity, void* context)
{
    return static_cast<uint32_t>(std::clamp(SoftMaskTransfer(static_cast<int32_t>(luminosity),
                                                             static_cast<const CSLSoftMask*>(context)),
                                            0, 255));
}

// Modes 0 and 1 both become Normal. The others pass through unchanged, so the state's numbering
// and the device's must agree from 2 up.
int32_t DeviceBlend(int32_t blendMode)
{
    return blendMode <= 1 ? HUL_BLEND_NORMAL : blendMode;
}

// Items drawn by the thread's outermost DrawDisplayItems so far: a drawing
// stops at the operator limit of a page's work (forms placing others twice,
// level after level, would draw their items without end).
thread_local uint64_t t_drawnItems = 0;
thread_local int32_t t_drawCalls = 0;

// Draws the items in order and descends into forms. A form gets two Draw calls around its content,
// the first opening its bracket and the second closing it. The same matrix goes down to each level
// because RunContent has already put the form matrix into the CTM the nested states start from.
void DrawItemsAtDepth(const std::vector<CSLDisplayItem>& items, IHULRenderDevice* device, void* context,
                      const double matrix[6], const double area[4], void* pass, bool maskFlag, bool passFlag,
                      int32_t depth)
{
    const uint64_t limit = CSLContentStream::GetWorkLimits().operators;
    for (const CSLDisplayItem& item : items) {
        if (item.object == nullptr)
            continue;
        // Past the limit this level ends, but the levels above still make their closing Draw, so
        // saved device states and open layers are undone.
        if (++t_drawnItems > limit)
            return;
        if (item.object->GetKind() != GRAPHIC_FORM) {
            item.object->Draw(device, context, matrix, area, pass, item.state, maskFlag, passFlag);
            continue;
        }
        auto* form = static_cast<CSLForm*>(item.object);
        // Content is looked up by the calling state, so a form without one has nothing to find.
        if (depth >= CSLContentStream::kMaxNesting || item.state == nullptr)
            continue;
        // Only the content run for this placement: a refused run draws nothing.
        form->RunContent(item.state, RUN_DISPLAY, false);
        const std::vector<CSLDisplayItem>* content = form->GetContentOf(item.state);
        if (content == nullptr || form->GetDrawPhase() == 2)
            continue;
        form->Draw(device, context, matrix, area, pass, item.state, maskFlag, passFlag);
        DrawItemsAtDepth(*content, device, context, matrix, area, pass, maskFlag, passFlag, depth + 1);
        form->Draw(device, context, matrix, area, pass, item.state, maskFlag, passFlag);
    }
}

// Each item holds one reference to its object and owns its state, as CopyNestedEntries made them.
void ReleaseItems(std::vector<CSLDisplayItem>& items)
{
    for (CSLDisplayItem& item : items) {
        item.object->Release();
        delete item.state;
    }
    items.clear();
}

}  // namespace

CSLSoftMask::~CSLSoftMask()
{
    delete transfer;
    delete result;
}

// Scales 0 to 255 down to 0 to 1 for the function and back again. A result of 0.5 gives 127, since
// the cast drops the fraction of 127.5; results outside 0 to 1 are clamped first. Without a
// function the value comes back unchanged.
int32_t SoftMaskTransfer(int32_t value, const CSLSoftMask* mask)
{
    if (mask == nullptr || mask->transfer == nullptr)
        return value;
    const double in = value / 255.0;
    double out[CPdfFunction::kMaxInOut] = {};
    mask->transfer->Transform(&in, out);
    return static_cast<int32_t>(std::clamp(out[0], 0.0, 1.0) * 255);
}

// m_entries needs no release, as it only borrows the objects and states that m_cache holds.
CSLForm::~CSLForm()
{
    for (auto& [key, items] : m_cache)
        ReleaseItems(items);
    delete m_layer;
    if (m_softMask != nullptr)
        m_softMask->Release();
}

void CSLForm::SetStream(const CHULObjectHandle& stream, const CHULObjectHandle& reference)
{
    m_stream = stream;
    m_reference = reference;
}

void CSLForm::SetSoftMaskGroup(CSLSoftMask* mask)
{
    // Taking the new reference before dropping the old one keeps the mask alive when the same mask
    // is set again.
    if (mask != nullptr)
        mask->AddRef();
    if (m_softMask != nullptr)
        m_softMask->Release();
    m_softMask = mask;
    m_softMaskGroup = mask != nullptr;
}

// Needs SetStream first. A stream with a BBox of four elements is required; a Matrix that is
// missing or not six long becomes the identity.
bool CSLForm::ParseDict()
{
    if (m_stream.GetType() != PDFOBJ_STREAM)
        return false;
    CHULObjectHandle dict = m_stream.GetStreamDict();
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return false;
    CHULObjectHandle mark = dict.DictGetResolvedByName("VemraWaterMark");
    // The key counts with any value but null, even false.
    m_watermark = !mark.IsNone() && !mark.IsNull();
    CHULObjectHandle bbox = dict.DictGetResolvedByName("BBox");
    if (bbox.GetType() != PDFOBJ_ARRAY || bbox.ArrayGetCount() != 4)
        return false;
    // BBox gives left, bottom, right, top, while m_box holds left, top, right, bottom: [0 0 100
    // 50] becomes {0, 50, 100, 0}. The corners are not sorted.
    m_box[0] = bbox.ArrayGetAt(0).GetNumber();
    m_box[1] = bbox.ArrayGetAt(3).GetNumber();
    m_box[2] = bbox.ArrayGetAt(2).GetNumber();
    m_box[3] = bbox.ArrayGetAt(1).GetNumber();
    CHULObjectHandle matrix = dict.DictGetResolvedByName("Matrix");
    const bool hasMatrix = matrix.GetType() == PDFOBJ_ARRAY && matrix.ArrayGetCount() == 6;
    static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
    for (int32_t i = 0; i < 6; ++i)
        m_matrix[i] = hasMatrix ? matrix.ArrayGetAt(i).GetNumber() : kIdentity[i];
    CHULObjectHandle resources = dict.DictGetResolvedByName("Resources");
    m_resources = resources.GetType() == PDFOBJ_DICTIONARY ? resources : CHULObjectHandle();
    return true;
}

// Interprets the stream for one calling state and caches the items under that state's address, so
// equal states at different addresses have separate runs. False means that no run took place and
// the cache is as before; true means that there is content for the state, possibly an empty list.
bool CSLForm::RunContent(const CSLState* state, int32_t mode, bool force)
{
    if (state != nullptr && m_cache.count(state) != 0 && !force)
        return true;
    if (m_stream.GetType() != PDFOBJ_STREAM || state == nullptr || Owner() == nullptr)
        return false;
    // Refused here, a run leaves the form as it is: a deeper run that the
    // interpreter refuses would look like empty content.
    if (FormIsRunning(m_stream) || (!t_runningForms.empty() && t_formRuns >= kMaxRunsPerDraw) ||
        CSLContentStream::NestingDepth() >= CSLContentStream::kMaxNesting)
        return false;
    RunningForm running(m_stream);
    std::unique_ptr<CSLState> clone(state->Clone());
    if (!clone)
        return false;
    // The form matrix goes into the copy, so the caller's CTM is unchanged and the nested items
    // carry the matrix in their own states.
    clone->ConcatCTM(m_matrix[0], m_matrix[1], m_matrix[2], m_matrix[3], m_matrix[4], m_matrix[5]);
    // The content of a transparency group starts opaque, with the Normal
    // blend mode and without a soft mask: the group as a whole takes them
    // when its layer is composited.
    if (UsesTransparencyGroup(state, false, m_softMaskGroup)) {
        clone->fillAlpha = clone->strokeAlpha = 1.0;
        clone->blendMode = 0;
    }
    // The mask is removed from the copy because EndLayered applies it to the whole layer; nested
    // forms that still had it would apply it again.
    ReleaseSoftMaskGroup(clone->softMaskGroup);
    clone->softMaskGroup = nullptr;
    clone->softMask = CHULObjectHandle();
    clone->dirty = 1;
    CSLContentStream run;
    run.RunNested(nullptr, Owner()->GetDoc(), m_stream, clone.get(), nullptr, Owner(), mode);
    std::vector<CSLDisplayItem> items = CopyNestedEntries(run);
    // An empty first run marks the form as having nothing to draw, which Draw and DrawItemsAtDepth
    // test before opening a bracket.
    if (items.empty() && m_cache.empty())
        m_drawPhase = 2;
    // A forced run over cached content keeps the old items and releases the new ones, because
    // m_entries and earlier callers may still point to the old.
    auto [slot, added] = m_cache.try_emplace(state);
    if (added)
        slot->second = std::move(items);
    else
        ReleaseItems(items);
    SetLoadState(2);
    return true;
}

// Falls back to the first cached content when key has none, so the answer may have been made for
// another state. GetContentOf is the strict lookup that drawing uses.
const std::vector<CSLDisplayItem>* CSLForm::GetContent(const CSLState* key) const
{
    const std::vector<CSLDisplayItem>* items = GetContentOf(key);
    if (items != nullptr)
        return items;
    return m_cache.empty() ? nullptr : &m_cache.begin()->second;
}

const std::vector<CSLDisplayItem>* CSLForm::GetContentOf(const CSLState* key) const
{
    auto found = m_cache.find(key);
    return found != m_cache.end() ? &found->second : nullptr;
}

// Builds the list on the first request for a state and returns that same list later. Its entries
// take no references, so they are good only as long as the cached content they come from.
const std::vector<PdfGroupEntry>* CSLForm::GetContentEntries(const CSLState* state)
{
    if (state == nullptr)
        return nullptr;
    RunContent(state, RUN_DISPLAY, false);
    const std::vector<CSLDisplayItem>* items = GetContentOf(state);
    if (items == nullptr)
        return nullptr;
    auto [slot, added] = m_entries.try_emplace(state);
    if (added)
        for (const CSLDisplayItem& item : *items)
            slot->second.push_back(PdfGroupEntry{item.object, item.state, 1});
    return &slot->second;
}

// Moves content to a new state address, as needed when a state is cloned and the original goes
// away. The entry list is dropped rather than moved, since GetContentEntries builds it again. If
// the new address already has content, nothing is moved.
void CSLForm::RekeyContent(const CSLState* from, const CSLState* to)
{
    m_entries.erase(from);
    auto found = m_cache.find(from);
    if (found == m_cache.end() || m_cache.count(to) != 0)
        return;
    std::vector<CSLDisplayItem> items = std::move(found->second);
    m_cache.erase(found);
    m_cache.emplace(to, std::move(items));
}

// Maps all four corners, because a rotation can make any of them the extreme. The quarter turn {0,
// 1, -1, 0, 0, 0} takes {0, 50, 100, 0} to {-50, 100, 0, 0}, again as left, top, right, bottom
// with top the larger y.
void CSLForm::TransformBox(const double box[4], const double matrix[6], double out[4])
{
    const double xs[4] = {box[0], box[2], box[2], box[0]}, ys[4] = {box[1], box[1], box[3], box[3]};
    for (int32_t i = 0; i < 4; ++i) {
        const double x = xs[i] * matrix[0] + ys[i] * matrix[2] + matrix[4];
        const double y = xs[i] * matrix[1] + ys[i] * matrix[3] + matrix[5];
        out[0] = i == 0 ? x : std::min(out[0], x);
        out[2] = i == 0 ? x : std::max(out[2], x);
        out[3] = i == 0 ? y : std::min(out[3], y);
        out[1] = i == 0 ? y : std::max(out[1], y);
    }
}

// The box is in form space, before the form matrix is applied, whatever the state.
bool CSLForm::GetBox(const CSLState*, double box[4])
{
    std::copy(m_box, m_box + 4, box);
    return true;
}

bool CSLForm::DeviceBox(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state,
                        int32_t box[4]) const
{
    // Goes back to the order of BBox, with the bottom ahead of the top: {0, 50, 100, 0} becomes
    // {0, 0, 100, 50}.
    const double rect[4] = {m_box[0], m_box[3], m_box[2], m_box[1]};
    double mapped[4];
    PdfMatrixTransformRect(FormToDevice(m_matrix, state, matrix), rect, mapped);
    // The layer reaches one pixel past the box's far edges.
    if (!DeviceClipPixelBox(device, context, mapped, kMaxLayerSide, box))
        return false;
    ++box[2];
    ++box[3];
    return true;
}

// The content is clipped to the form's BBox.
void CSLForm::ClipToBox(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state) const
{
    std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
    if (!path)
        return;
    const PdfMatrix m = FormToDevice(m_matrix, state, matrix);
    // The four corners are mapped one by one and joined as a path because a rotated or skewed box
    // is no longer a device rectangle.
    const double xs[4] = {m_box[0], m_box[2], m_box[2], m_box[0]}, ys[4] = {m_box[3], m_box[3], m_box[1], m_box[1]};
    double px[4], py[4];
    for (int32_t i = 0; i < 4; ++i)
        PdfMatrixTransformPoint(xs[i], ys[i], &px[i], &py[i], m);
    path->StartFigure();
    for (int32_t i = 0; i < 4; ++i)
        path->AddLine(px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4]);
    path->CloseFigure();
    device->ClipPath(context, path.get(), 1, 1, 0, 0, false, nullptr);
}

// Sends the drawing that follows into a new bitmap of the size of the form's visible device box.
// The state is saved first, so EndLayered can restore it whether or not a layer was made; m_layer
// stays null when none was.
void CSLForm::BeginLayered(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state)
{
    delete m_layer;
    m_layer = nullptr;
    m_savedState = device->SaveState(context);
    int32_t box[4];
    if (!DeviceBox(device, context, matrix, state, box) || (m_layer = device->BeginLayer(box[2], box[3])) == nullptr) {
        // Nothing of the group can show: its content draws into an empty clip.
        const double none[4] = {0, 0, 0, 0};
        device->ClipRect(context, none, 1, false, nullptr);
        return;
    }
    m_layerOrigin[0] = box[0];
    m_layerOrigin[1] = box[1];
    const double whole[4] = {0, 0, double(box[2]), double(box[3])};
    // A mask's layer starts out filled with the backdrop colour, which counts wherever the group
    // paints nothing. Its device rectangle is recorded so that EndLayered can line it up with the
    // layer being masked.
    if (m_softMaskGroup && m_softMask != nullptr) {
        const double rect[4] = {double(box[0]), double(box[1]), double(box[0] + box[2]), double(box[1] + box[3])};
        std::copy(rect, rect + 4, m_softMask->rect);
        uint8_t bgra[4] = {0, 0, 0, 255};
        // The backdrop is held red first and the brush takes blue first: {1, 0.5, 0} gives {0,
        // 127, 255, 255}.
        for (int32_t c = 0; c < 3; ++c)
            bgra[2 - c] = static_cast<uint8_t>(std::clamp(m_softMask->backdrop[c], 0.0, 1.0) * 255);
        std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(bgra));
        if (brush)
            device->FillRectangle(context, brush.get(), whole, 0, 0, false, nullptr);
    }
    // The rectangle is in the layer's own pixels, so it is set before the origin is moved by the
    // box's device position.
    device->ClipRect(context, whole, 1, false, nullptr);
    device->SetLayerOrigin(context, -box[0], -box[1]);
}

// Closes the layer, restores the state saved ahead of it, and then either stores the bitmap as the
// mask's result or composites it with the calling state's alpha, blend mode and soft mask.
void CSLForm::EndLayered(IHULRenderDevice* device, void* context, const CSLState* state)
{
    if (m_layer == nullptr) {
        device->RestoreState(context, m_savedState, false, nullptr);
        return;
    }
    device->EndLayer();
    device->RestoreState(context, m_savedState, false, nullptr);
    // The local pointer takes ownership, so the bitmap is freed on each path below unless it is
    // released to the mask.
    std::unique_ptr<IHULRenderBitmap> layer(m_layer);
    m_layer = nullptr;
    if (m_softMaskGroup) {
        if (m_softMask != nullptr) {
            // A mask form can be drawn again; the latest layer replaces the earlier one.
            delete m_softMask->result;
            m_softMask->result = layer.release();
        }
        return;
    }
    const double x = m_layerOrigin[0], y = m_layerOrigin[1];
    const CSLSoftMask* mask = nullptr;
    // The mask belongs to the form that gs left in the calling state. Its result exists only once
    // that form has been drawn; without one the layer is composited unmasked.
    if (state->softMaskGroup != nullptr && state->softMaskGroup->group != nullptr &&
        state->softMaskGroup->group->GetKind() == GRAPHIC_FORM)
        mask = static_cast<CSLForm*>(state->softMaskGroup->group)->GetSoftMask();
    device->SetBlendMode(context, DeviceBlend(state->blendMode));
    if (mask != nullptr && mask->result != nullptr) {
        // Layer pixels against the mask's pixels of the same device place.
        const double* m = mask->rect;
        // This is the mask's rectangle seen from the layer's origin: a mask from x 4 to 104 and a
        // layer starting at 10 give -6 to 94.
        const double dest[4] = {m[0] - x, m[1] - y, m[2] - x, m[3] - y};
        const double source[4] = {std::max(0.0, x - m[0]), std::max(0.0, y - m[1]), m[2] - m[0], m[3] - m[1]};
        const ZemLuminosityTransfer transfer{&TransferLuminosity, const_cast<CSLSoftMask*>(mask)};
        std::unique_ptr<IHULRenderBitmap> masked(
            layer->MaskByLuminosity(mask->result, dest, source, mask->transfer != nullptr ? &transfer : nullptr));
        if (masked)
            device->DrawBitmap(context, x, y, state->fillAlpha, masked.get(), false, nullptr);
    } else if (state->blendMode == HUL_BLEND_MULTIPLY) {
        device->DrawBitmapDarken(context, x, y, state->fillAlpha, layer.get(), false, nullptr);
    } else {
        device->DrawBitmap(context, x, y, state->fillAlpha, layer.get(), false, nullptr);
    }
    // The mode was set for this one bitmap and must not carry over to what is drawn next.
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
}

// Works as a toggle: the first call saves the device state, opens a layer if one is needed and
// clips to the box, and the second undoes this. The caller draws the content in between, so calls
// must come in pairs with the same state. m_layered is decided in the first call, so that the
// second closes what was opened.
void CSLForm::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double*, void*,
                   CSLState* state, bool maskFlag, bool)
{
    if (device == nullptr || state == nullptr || m_drawPhase == 2)
        return;
    if (m_drawPhase == 0) {
        m_layered = UsesTransparencyGroup(state, maskFlag, m_softMaskGroup);
        if (m_layered) {
            BeginLayered(device, context, matrix, state);
        } else {
            m_savedState = device->SaveState(context);
        }
        // The clip follows the save, so RestoreState removes it again.
        ClipToBox(device, context, matrix, state);
        m_drawPhase = 1;
        return;
    }
    if (m_layered)
        EndLayered(device, context, state);
    else
        device->RestoreState(context, m_savedState, false, nullptr);
    m_drawPhase = 0;
}

void DrawDisplayItems(const std::vector<CSLDisplayItem>& items, IHULRenderDevice* device, void* context,
                      const double matrix[6], const double area[4], void* pass, bool maskFlag, bool passFlag)
{
    // Only the outermost call resets the count; a call made while another is drawing goes on
    // counting against the same limit.
    if (t_drawCalls++ == 0)
        t_drawnItems = 0;
    DrawItemsAtDepth(items, device, context, matrix, area, pass, maskFlag, passFlag, 0);
    --t_drawCalls;
}

bool FormContentIsRunning(const CHULObjectHandle& stream)
{
    return FormIsRunning(stream);
}

// Takes over the results of a run that is about to end, as the local one in RunContent is: objects
// gain a reference and states are cloned, both for ReleaseItems to undo.
std::vector<CSLDisplayItem> CopyNestedEntries(const CSLContentStream& run)
{
    std::vector<CSLDisplayItem> items;
    for (int32_t i = 0; i < run.GetEntryCount(); ++i) {
        CSLDisplayItem item = run.GetEntryAt(i);
        item.object->AddRef();
        CSLState* original = item.state;
        item.state = original != nullptr ? original->Clone() : nullptr;
        // A nested form has cached its content under the original state's address. Without the
        // move a lookup by the clone would miss, and drawing would have to run the form again.
        if (item.object->GetKind() == GRAPHIC_FORM && original != nullptr && item.state != nullptr)
            static_cast<CSLForm*>(item.object)->RekeyContent(original, item.state);
        items.push_back(item);
    }
    return items;
}
