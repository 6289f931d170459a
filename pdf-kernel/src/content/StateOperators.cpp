// Handlers of the graphics-state and colour operators.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "content/StateMarker.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfHelpers.h"
#include "writer/ContentResourceRef.h"
#include "writer/TilingPattern.h"

namespace {

// The streams of the pattern cells being built on this thread.
thread_local std::vector<CHULObjectHandle> t_buildingCells;

// Carries out the operators that change the graphics state, from saves and line settings to
// colours and patterns. Save and restore move m_pState along a chain of states and emit a marker
// so that the device follows when the list is drawn. Plain colour operators end in SetColor;
// SetColorN also handles patterns and has BuildPatternCell run a tiling cell in a nested stream.
// Streams being run are listed per thread, and PatternCellIsBuilding looks there so that a cell
// reaching itself is refused.
bool PatternCellIsBuilding(const CHULObjectHandle& stream)
{
    for (const CHULObjectHandle& building : t_buildingCells)
        if (building.IsSame(stream))
            return true;
    return false;
}

}  // namespace

void CSLContentStream::OP_Save(CHULObjectHandle*, int32_t)
{
    // If no state can be pushed, nothing is recorded or emitted, which keeps the marker in step
    // with the chain of states.
    CSLState* saved = m_pState != nullptr ? m_pState->PushState() : nullptr;
    if (saved == nullptr)
        return;
    m_pState = saved;
    // One marker serves the whole stream, because the order of its recorded steps is what Draw
    // replays.
    if (m_pSaveGroup == nullptr) {
        m_pSaveGroup = new CPdfStateMarker;
        m_pSaveGroup->AddRef();
    }
    m_pSaveGroup->RecordSave();
    EmitObject(m_pSaveGroup, nullptr);
    if (m_pContentResources != nullptr)
        m_pContentResources->PushClipMarker();
}

void CSLContentStream::OP_Restore(CHULObjectHandle*, int32_t)
{
    // RecordRestore stands last because it changes the marker: it must run only when there is a
    // parent state to go back to. A restore without an open save is ignored.
    if (m_pSaveGroup == nullptr || m_pState == nullptr || m_pState->Parent() == nullptr ||
        !m_pSaveGroup->RecordRestore())
        return;
    m_pState = m_pState->PopState();
    EmitObject(m_pSaveGroup, nullptr);
    if (m_pContentResources != nullptr)
        m_pContentResources->PopClipMarker();
}

void CSLContentStream::OP_SaveStateOnly(CHULObjectHandle*, int32_t)
{
    // Neither records a step nor emits an object, so the device's own state is untouched;
    // OP_RestoreStateOnly is the counterpart.
    if (CSLState* saved = m_pState != nullptr ? m_pState->PushState() : nullptr)
        m_pState = saved;
}

void CSLContentStream::OP_RestoreStateOnly(CHULObjectHandle*, int32_t)
{
    if (m_pState != nullptr)
        m_pState = m_pState->PopState();
}

void CSLContentStream::OP_ConcatMatrix(CHULObjectHandle* operands, int32_t)
{
    m_pState->ConcatCTM(operands[0].GetNumber(), operands[1].GetNumber(), operands[2].GetNumber(),
                        operands[3].GetNumber(), operands[4].GetNumber(), operands[5].GetNumber());
    // BuildPatternCell sets the same flag to give a cell's first record its own state record.
    m_pState->dirty = 1;
}

void CSLContentStream::OP_SetLineWidth(CHULObjectHandle* operands, int32_t)
{
    m_pState->SetLineWidth(operands[0].GetNumber());
}

void CSLContentStream::OP_SetLineCap(CHULObjectHandle* operands, int32_t)
{
    m_pState->SetLineCap(operands[0].GetInteger());
}

void CSLContentStream::OP_SetLineJoin(CHULObjectHandle* operands, int32_t)
{
    m_pState->SetLineJoin(operands[0].GetInteger());
}

void CSLContentStream::OP_SetMiterLimit(CHULObjectHandle* operands, int32_t)
{
    m_pState->SetMiterLimit(operands[0].GetNumber());
}

void CSLContentStream::OP_SetFlatness(CHULObjectHandle* operands, int32_t)
{
    // The cast drops the fraction, so 1.9 becomes 1.
    m_pState->SetFlatness(static_cast<int32_t>(operands[0].GetNumber()));
}

void CSLContentStream::OP_SetDash(CHULObjectHandle* operands, int32_t)
{
    const CHULObjectHandle& array = operands[0];
    const int32_t n = array.ArrayGetCount();
    // An empty array leaves null and 0, which is also what a single non-number gives.
    double* values = nullptr;
    int32_t count = 0;
    if (n == 1) {
        // One number is a dash and a gap of that length; one non-number is no dash.
        CHULObjectHandle only = array.ArrayGetAt(0);
        if (only.IsNumber()) {
            values = new double[2]{only.GetNumber(), only.GetNumber()};
            count = 2;
        }
    } else if (n >= 2) {
        values = new double[static_cast<size_t>(n)];
        for (int32_t i = 0; i < n; ++i) {
            CHULObjectHandle element = array.ArrayGetAt(i);
            // A non-number counts as 0 instead of being left out, so the later entries keep their
            // places in the dash and gap order.
            values[i] = element.IsNumber() ? element.GetNumber() : 0;
        }
        count = n;
    }
    // The array comes from new[] and is not freed here; it is handed over to SetDash.
    m_pState->SetDash(values, count, operands[1].GetNumber());
}

void CSLContentStream::SetColorSpace(bool fill, CPdfColorSpace* space)
{
    // A space that could not be found leaves the current one in place.
    if (space != nullptr) {
        if (fill)
            m_pState->SetFillColorSpace(space);
        else
            m_pState->SetStrokeColorSpace(space);
    }
}

void CSLContentStream::SetColor(bool fill, const CHULObjectHandle* operands, int32_t count)
{
    // Unused places stay 0, so a count of 0 sets a colour of zeros; the colour space operators
    // rely on this.
    double components[8] = {};
    for (int32_t i = 0; i < std::min(count, 4); ++i)
        components[i] = operands[i].GetNumber();
    // These are the two run modes that record into the collector, so the pattern noted there has
    // to go along with the one in the state.
    if (m_pContentResources != nullptr && (m_runMode == RUN_GRAPHIC_OPS || m_runMode == RUN_DATA_OBJECTS))
        m_pContentResources->ClearPattern(fill);
    if (fill) {
        // The pattern is removed first, so that the plain colour is what the state paints with.
        m_pState->SetFillPattern(nullptr);
        m_pState->SetFillColor(components, 8);
    } else {
        m_pState->SetStrokePattern(nullptr);
        m_pState->SetStrokeColor(components, 8);
    }
}

// Answers a reference that the caller must release, or null. The lookup by name is done once per
// kind and kept, unless the resources define that name themselves.
CPdfColorSpace* CSLContentStream::DeviceColorSpace(CSLDeviceSpaceKind kind)
{
    // The order must match the values of CSLDeviceSpaceKind, since kind indexes both this table
    // and m_deviceSpaces.
    static constexpr const char* kNames[3] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    if (m_pSLResource == nullptr)
        return nullptr;
    const char* name = kNames[kind];
    CSLKeptDeviceSpace& kept = m_deviceSpaces[kind];
    if (!kept.looked) {
        // Set before the result is known, so a lookup that finds nothing is not repeated either.
        kept.looked = true;
        // The branches of GetColorSpaceByName that give another answer than
        // the document's space of the name.
        kept.named = m_pSLResource->FindResourceRaw(PDFRES_COLORSPACE, name).GetType() == PDFOBJ_REFERENCE ||
                     !m_pSLResource->FindResource(PDFRES_COLORSPACE, name).IsNone();
        // This first reference belongs to the kept entry, and ReleaseDeviceSpaces gives it back.
        if (!kept.named)
            kept.space = m_pSLResource->GetColorSpaceByName(name);
    }
    if (kept.named)
        return m_pSLResource->GetColorSpaceByName(name);
    // A second reference for the caller, whose Release must not use up the kept one.
    if (kept.space != nullptr)
        kept.space->AddRef();
    return kept.space;
}

// Resetting the entries also clears looked, so the next device colour asks the resources again.
void CSLContentStream::ReleaseDeviceSpaces()
{
    for (CSLKeptDeviceSpace& kept : m_deviceSpaces) {
        if (kept.space != nullptr)
            kept.space->Release();
        kept = CSLKeptDeviceSpace();
    }
}

void CSLContentStream::SetDeviceColor(bool fill, CSLDeviceSpaceKind kind, const CHULObjectHandle* operands,
                                      int32_t count)
{
    // The space is set before the components, so that they are stored with the new space in place.
    CPdfColorSpace* space = DeviceColorSpace(kind);
    SetColorSpace(fill, space);
    if (space != nullptr)
        space->Release();
    SetColor(fill, operands, count);
}

void CSLContentStream::OP_SetStrokeColorSpace(CHULObjectHandle* operands, int32_t)
{
    CPdfColorSpace* space =
        m_pSLResource != nullptr ? m_pSLResource->GetColorSpaceByName(operands[0].GetName()) : nullptr;
    SetColorSpace(false, space);
    if (space != nullptr)
        space->Release();
    // The operand here is the name of the space. Passing 0 keeps it from being read as a number
    // and sets the components to zeros.
    SetColor(false, operands, 0);
}

void CSLContentStream::OP_SetFillColorSpace(CHULObjectHandle* operands, int32_t)
{
    CPdfColorSpace* space =
        m_pSLResource != nullptr ? m_pSLResource->GetColorSpaceByName(operands[0].GetName()) : nullptr;
    SetColorSpace(true, space);
    if (space != nullptr)
        space->Release();
    SetColor(true, operands, 0);
}

void CSLContentStream::OP_SetStrokeColor(CHULObjectHandle* operands, int32_t count)
{
    SetColor(false, operands, count);
}

void CSLContentStream::OP_SetFillColor(CHULObjectHandle* operands, int32_t count)
{
    SetColor(true, operands, count);
}

void CSLContentStream::OP_SetStrokeGray(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(false, DEVICE_GRAY, operands, count);
}

void CSLContentStream::OP_SetFillGray(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(true, DEVICE_GRAY, operands, count);
}

void CSLContentStream::OP_SetStrokeRGB(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(false, DEVICE_RGB, operands, count);
}

void CSLContentStream::OP_SetFillRGB(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(true, DEVICE_RGB, operands, count);
}

void CSLContentStream::OP_SetStrokeCMYK(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(false, DEVICE_CMYK, operands, count);
}

void CSLContentStream::OP_SetFillCMYK(CHULObjectHandle* operands, int32_t count)
{
    SetDeviceColor(true, DEVICE_CMYK, operands, count);
}

// SCN and scn: components in an ordinary space; in a Pattern space the
// components of an uncoloured pattern before the pattern's name.
void CSLContentStream::SetColorN(bool fill, const CHULObjectHandle* operands, int32_t count)
{
    // A missing space is treated like an ordinary one, and the operands are taken as plain
    // components.
    const CPdfColorSpace* space = fill ? m_pState->fillColorSpace : m_pState->strokeColorSpace;
    if (space == nullptr || space->GetFamily() != PDFCS_PATTERN) {
        SetColor(fill, operands, count);
        return;
    }
    // A single operand is the pattern's name alone, so the current components stay as they are.
    if (count > 1) {
        double components[8] = {};
        for (int32_t i = 0; i < std::min(count, 4); ++i)
            components[i] = operands[i].GetNumber();
        if (fill)
            m_pState->SetFillColor(components, 8);
        else
            m_pState->SetStrokeColor(components, 8);
    }
    // Without a name in last place the pattern stays unchanged, though components set above remain
    // set.
    if (count < 1 || operands[count - 1].GetType() != PDFOBJ_NAME || m_pSLResource == nullptr)
        return;
    // The reference obtained here is released on both ways out below, after a refusal and at the
    // end.
    CSLGraphicObject* pattern = m_pSLResource->GetPattern(operands[count - 1].GetName());
    if (pattern == nullptr)
        return;
    const bool tiling = pattern->GetKind() == GRAPHIC_TILING_PATTERN;
    // A cell that paints with its own pattern, directly or through others,
    // stops at the first repeat (each context makes its own pattern object).
    if (tiling && (static_cast<CPdfTilingPattern*>(pattern)->building ||
                   PatternCellIsBuilding(static_cast<CPdfTilingPattern*>(pattern)->GetStream()))) {
        pattern->Release();
        return;
    }
    if (fill)
        m_pState->SetFillPattern(pattern);
    else
        m_pState->SetStrokePattern(pattern);
    // Only a tiling pattern has a cell to run. For another kind the collector's pattern entry is
    // cleared instead, in the recording modes.
    if (tiling)
        {
        // A std::string must not be made from a null pointer, so a missing name becomes an empty
        // one.
        const char* name = operands[count - 1].GetName();
        BuildPatternCell(static_cast<CPdfTilingPattern*>(pattern), fill, name != nullptr ? name : "");
    }
    else if (m_pContentResources != nullptr && (m_runMode == RUN_GRAPHIC_OPS || m_runMode == RUN_DATA_OBJECTS))
        m_pContentResources->ClearPattern(fill);
    pattern->Release();
}

// Runs the cell's content once, in pattern space, with the current colours,
// and hands its entries to the pattern. Graphic and data runs with a
// collector run the cell into a collector of its own and record the pattern
// there (its cell collected once per collector and name).
void CSLContentStream::BuildPatternCell(CPdfTilingPattern* pattern, bool fill, const std::string& name)
{
    const bool recording =
        m_pContentResources != nullptr && (m_runMode == RUN_GRAPHIC_OPS || m_runMode == RUN_DATA_OBJECTS);
    // True when this collector has no pattern entry under the name yet. On a second use recording
    // still holds but collect does not, and the request goes out without nested content.
    const bool collect = recording && !m_pContentResources->HasNamedEntry(name, HUL_DATA_PATTERN);
    std::unique_ptr<CPdfContentResources> cellData;
    // A pattern that already has its cells may still be run again, just to fill the collector.
    if ((!pattern->HasCells() || collect) && m_pDoc != nullptr) {
        CSLState cellState;
        if (pattern->paintType == 2) {
            // An uncoloured cell gives coverage only: it is drawn in black and
            // takes its colour where it is painted.
            CPdfColorSpace* gray =
                m_pSLResource != nullptr ? m_pSLResource->GetColorSpaceByName("DeviceGray") : nullptr;
            cellState.SetFillColorSpace(gray);
            cellState.SetStrokeColorSpace(gray);
            if (gray != nullptr)
                gray->Release();
        } else {
            // A coloured cell starts from the colours in force where the pattern is chosen, set on
            // a state of its own so that the run does not change the current one.
            cellState.SetFillColorSpace(m_pState->fillColorSpace);
            cellState.SetStrokeColorSpace(m_pState->strokeColorSpace);
            cellState.SetFillColor(m_pState->fillColor, 8);
            cellState.SetStrokeColor(m_pState->strokeColor, 8);
        }
        // The cell's first record gets a state record of its own.
        cellState.dirty = 1;
        CSLContentStream cell;
        CPdfContentResourceRef cellList;
        int32_t mode = RUN_DISPLAY;
        if (collect) {
            // cellData is declared outside this block because it must outlive the nested stream
            // and is moved into the request afterwards.
            cellData = m_pContentResources->MakeNested();
            cell.SetGraphicList(&cellList);
            cell.SetContentResources(cellData.get());
            mode = RUN_DATA_OBJECTS;
        }
        // Both guards go up before the run and come down after it. The flag marks this object,
        // while the list catches another object made for the same stream.
        pattern->building = true;
        t_buildingCells.push_back(pattern->GetStream());
        cell.RunNested(nullptr, m_pDoc, pattern->GetStream(), &cellState, nullptr, m_pSLResource, mode);
        t_buildingCells.pop_back();
        pattern->building = false;
        // Cells that are already there are kept; a run made just for the collector does not
        // replace them.
        if (!pattern->HasCells())
            pattern->SetCells(CopyNestedEntries(cell));
    }
    // Without a collector in a recording mode the pattern object and its cells are the whole
    // result.
    if (!recording)
        return;
    CPdfContentResources::PatternRequest request;
    request.name = name;
    request.nested = std::move(cellData);
    // The corners of the box may come in either order: x from 100 to 0 still gives a width of 100.
    request.cell[0] = std::fabs(pattern->bbox[2] - pattern->bbox[0]);
    request.cell[1] = std::fabs(pattern->bbox[3] - pattern->bbox[1]);
    request.cell[2] = pattern->xStep;
    request.cell[3] = pattern->yStep;
    const double* m = pattern->matrix;
    const PdfMatrix matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
    double* out = request.matrix;
    // The request carries the six decomposed values, not the raw matrix entries.
    PdfMatrixDecompose(&matrix, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    if (fill)
        m_pContentResources->SetFillPattern(std::move(request));
    else
        m_pContentResources->SetStrokePattern(std::move(request));
}

void CSLContentStream::OP_SetStrokeColorN(CHULObjectHandle* operands, int32_t count)
{
    SetColorN(false, operands, count);
}

void CSLContentStream::OP_SetFillColorN(CHULObjectHandle* operands, int32_t count)
{
    SetColorN(true, operands, count);
}

void CSLContentStream::OP_BeginCompat(CHULObjectHandle*, int32_t)
{
    ++m_compatDepth;
}

void CSLContentStream::OP_EndCompat(CHULObjectHandle*, int32_t)
{
    // A surplus end is ignored; below 0 the depth would no longer match the sections opened later.
    if (m_compatDepth > 0)
        --m_compatDepth;
}

void CSLContentStream::OP_SetCharWidth(CHULObjectHandle* operands, int32_t)
{
    // Sets the first two of the six metrics and leaves the other four as they were;
    // OP_SetCacheDevice sets all six.
    m_glyphMetrics[0] = operands[0].GetNumber();
    m_glyphMetrics[1] = operands[1].GetNumber();
}

void CSLContentStream::OP_SetCacheDevice(CHULObjectHandle* operands, int32_t)
{
    for (int32_t i = 0; i < 6; ++i)
        m_glyphMetrics[i] = operands[i].GetNumber();
}

void CSLContentStream::OP_PreloadFont(CHULObjectHandle* operands, int32_t)
{
    // The font resources come first when there are any, and the stream's general resources serve
    // otherwise.
    CPdfContentContext* context = m_pFontResource != nullptr ? m_pFontResource : m_pSLResource;
    if (context == nullptr)
        return;
    // The lookup itself is all that is wanted, so the reference it answers is given back at once.
    if (CPDFFont* font = context->GetFontByName(operands[0].GetName(), 0))
        font->Release();
}

void CSLContentStream::OP_NoEffect(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_MarkPoint(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_Pending(CHULObjectHandle*, int32_t) {}
