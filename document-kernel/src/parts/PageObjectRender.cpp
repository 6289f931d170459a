// Page objects: resolution after reading, boundary, clip state, drawing,
// hit testing and drawing one object into a target.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "model/ModelUtilities.h"
#include "model/QuirControls.h"
#include "model/QuirGraphics.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "parts/MainHeader.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/Diagnostics.h"
#include "serializers/TreeEnumerator.h"
#include "storage/TextFunctions.h"

namespace {

// Turns page objects that have been read into drawings and hit tests. ResolvePageObject looks up
// the unit, draw parameters and clips an object names, and BindUnitToContainer follows the unit
// into nested content, which can lead back to ResolvePageObject. The boundary functions then cache
// one box before the CTM and one after it; drawing uses them to skip objects outside the clip, hit
// testing to reject points early. RenderPageObject needs a resolved unit, and
// HitTestPageObjectWithMatrix also needs a boundary computed beforehand. CQuirClipState carries
// the clip from one drawn object to the next.
bool IsEmptyBoxMarker(const CGeoRect& r)
{
    CGeoRect marker = EmptyClipBox();
    return std::fabs(r.left - marker.left) <= 0.0001 && std::fabs(r.top - marker.top) <= 0.0001 &&
           std::fabs(r.right - marker.right) <= 0.0001 && std::fabs(r.bottom - marker.bottom) <= 0.0001;
}

CGeoRect ClipBoundsOf(const CQuirClips* clips)
{
    CGeoRect box;
    GetClipSetBounds(clips, box);
    return box;
}

// The static_cast to CQuirGraphic in ResolvePageObject relies on this filter. Kind 14, for one, is
// an image file cluster, which images refer to, and must stay out.
bool IsPlaceableKind(int32_t kind) { return kind == 12 || kind == 13 || (kind >= 15 && kind <= 22); }

// Does nothing when the container has no file context or the context no diagnostics, so callers
// need not check.
void ReportObjectProblem(CQuirResourceHolder* container, int32_t code, int32_t id)
{
    if (CQuirFileContext* context = container->GetFileContext())
        if (CQuirDiagnostics* diagnostics = context->GetDiagnostics())
            diagnostics->ReportError(code, id);
}

bool HasWidthAndHeight(const CGeoRect& r) { return r.right != r.left && r.bottom != r.top; }

// The unit's Boundary from the object's Boundary under the inverse CTM.
void DeriveUnitBoundary(CQuirPageObject& object)
{
    CFloatMatrix inverse;
    // The inverse takes the object's box back to before the CTM. With a CTM that cannot be
    // inverted, or a box of zero width or height, no unit box can be derived, and both boundaries
    // become 0,0,0,0 instead of keeping old values.
    if (CFloatMatrix::Invert(object.CTM, inverse) && HasWidthAndHeight(object.Boundary)) {
        CFloatMatrix::TransformRectBounds(object.Unit->Boundary, object.Boundary, inverse);
        return;
    }
    object.Boundary.Set(0.0, 0.0, 0.0, 0.0);
    object.Unit->Boundary.Set(0.0, 0.0, 0.0, 0.0);
}

// Compares the clip sets pairwise, in order and through ClipSetsEqual, so two objects holding
// separate but equal sets match and CQuirClipState can keep the clip it has.
bool SameClipSets(const CQuirPageObject& a, const CQuirPageObject& b)
{
    if (a.Clips.size() != b.Clips.size())
        return false;
    for (size_t i = 0; i < a.Clips.size(); ++i)
        if (!ClipSetsEqual(a.Clips[i].get(), b.Clips[i].get()))
            return false;
    return true;
}

// A package path named in a resource part, made absolute against the base
// folder of the part that holds the unit.
void ResolveItemName(CWideString& name, const CQuirResourceObject& unit, CQuirResourceHolder* container)
{
    if (name.IsEmpty() || name.GetText()[0] == u'/')
        return;
    // The nearest container up the chain that knows the unit's part decides the base folder. If
    // none does, the name stays relative. Names that start with a slash have left above, which
    // makes repeated binds harmless.
    for (CQuirResourceHolder* at = container; at; at = at->GetParentContainer())
        if (CQuirResourcePart* part = at->FindOwnerPart(unit.ID, unit.GetResourceType())) {
            ResolvePartItemName(name, part);
            return;
        }
}

// Nesting level of the content being resolved on this thread. BindUnitToContainer stops at 8, so a
// pattern or composite whose content places itself ends instead of recursing without limit. Each
// increment needs its decrement, or later binds on the thread would stop too early.
thread_local int tResolveDepth = 0;

// The checks after reading: sizes of images (a unit size not above 0 is
// replaced by 1 with a warning) and composite units, and mask bits (a power
// of two up to 32). Problems are reported; drawing skips what it cannot use.
void CheckUnitSizes(CQuirGraphic* unit, CQuirResourceHolder* container)
{
    CQuirFileContext* context = container->GetFileContext();
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    if (unit->GetResourceType() == 15) {
        auto* image = static_cast<CQuirImage*>(unit);
        if ((image->Width < 0 || image->Height < 0) && diagnostics)
            diagnostics->ReportError(1123, unit->ID);
        // Written as "not above 0" so that NaN is replaced too. The replacement happens with or
        // without diagnostics.
        for (double* size : {&image->UnitWidth, &image->UnitHeight})
            if (!(*size > 0)) {
                if (diagnostics)
                    diagnostics->ReportWarning(1124, unit->ID);
                *size = 1.0;
            }
    } else if (unit->GetResourceType() == 16 || unit->GetResourceType() == 17) {
        auto* media = static_cast<CQuirMediaUnit*>(unit);
        const bool video = unit->GetResourceType() == 17;
        if (video) {
            auto* v = static_cast<CQuirVideo*>(unit);
            if ((v->Width < 0 || v->Height < 0) && diagnostics)
                diagnostics->ReportWarning(1103, unit->ID);
            v->Width = std::max(v->Width, 0);
            v->Height = std::max(v->Height, 0);
        }
        for (double* size : {&media->UnitWidth, &media->UnitHeight})
            if (!(*size > 0)) {
                if (diagnostics)
                    diagnostics->ReportWarning(video ? 1102 : 1240, unit->ID);
                *size = 1.0;
            }
        if (media->File.IsEmpty() && diagnostics)
            diagnostics->ReportError(video ? 1104 : 1241, unit->ID);
        CQuirVideoBorder* border = video ? static_cast<CQuirVideo*>(unit)->Border.get() : nullptr;
        // The parse stands before the diagnostics test so that the border is parsed even when
        // there is nowhere to report a failure.
        if (border && !ParseVideoBorder(*border) && diagnostics)
            diagnostics->ReportError(1100, unit->ID);
    } else if (unit->GetResourceType() == 22) {
        // CheckTable runs in the initializer, hence also without diagnostics; only the report
        // depends on them.
        if (int32_t result = CheckTable(*static_cast<CQuirTable*>(unit)); result != 0 && diagnostics)
            diagnostics->ReportError(result, unit->ID);
    } else if (unit->GetResourceType() == 18) {
        auto* composite = static_cast<CQuirCompositeGraphicUnit*>(unit);
        const CQuirMask* mask = composite->Mask.get();
        // Only inline alpha data has a bit depth to check. A mask that is missing or uses an image
        // counts as 1 bit, which passes the test below.
        const int32_t bits = mask && mask->Image == 0 && mask->AlphaArray ? mask->AlphaArray->BitsPerChannel : 1;
        if (!(composite->Width > 0) || !(composite->Height > 0)) {
            if (diagnostics)
                diagnostics->ReportError(1110, unit->ID);
        } else if ((bits < 1 || bits > 32 || (bits & (bits - 1)) != 0) && diagnostics) {
            // A power of two shares no bit with the number one below it: 8 & 7 is 0 and passes, 12
            // & 11 is 8 and is reported. A composite with a bad size gets the size error alone.
            diagnostics->ReportError(1111, unit->ID);
        }
    }
}

// The resources a composite unit's content resolves against: its own
// resource part (Res, relative to the folder of the container that holds the
// unit), loaded on the first bind, whose lookups go on from that part up the
// chain; else the container. A part that fails to read keeps what it read.
CQuirResourceHolder* CompositeResources(CQuirCompositeGraphicUnit& unit, CQuirResourceHolder* container)
{
    if (unit.Res.IsEmpty())
        return container;
    // Later binds reuse the loaded part, whichever container they come with.
    if (unit.OwnResources)
        return static_cast<CQuirResourcePart*>(unit.OwnResources.get());
    CQuirResourcePart* holder = container->FindOwnerPart(unit.ID, unit.GetResourceType());
    if (!holder)
        return container;
    CWideString folder;
    // The base folder is that of the container holding the part; a part without such a parent
    // gives the folder of its own path.
    if (auto* holding = dynamic_cast<CQuirResourceContainer*>(holder->GetParent()))
        folder = holding->GetFolder();
    else
        GetParentPath(folder, holder->GetPartPath());
    std::u16string start = folder.GetText();
    if (start.empty() || start.back() != u'/')
        start += u'/';
    CWideString path(CombinePackagePath(start.c_str(), unit.Res.GetText()).c_str());
    // The builder stores the part beside the unit's other files, below the
    // holding part's BaseLoc: that item wins when it exists.
    CWideString besideFiles = unit.Res;
    ResolvePartItemName(besideFiles, holder);
    CQuirFileContext* owner = unit.GetFileContext() ? unit.GetFileContext() : holder->GetFileContext();
    IXdaPackage* package = owner ? owner->GetPackage() : nullptr;
    // The path beside the files replaces the folder path only when its kind is 2 and the folder
    // path's is not; if both are of kind 2, the folder path stays. It also stays when there is no
    // package to ask.
    if (package && !(besideFiles == path) && package->GetPathKind(besideFiles.GetText()) == 2 &&
        package->GetPathKind(path.GetText()) != 2)
        path = besideFiles;
    // A failed allocation falls back to the container and leaves OwnResources empty, so the next
    // bind tries again.
    std::unique_ptr<CQuirResourcePart> part(new (std::nothrow) CQuirResourcePart(nullptr, path.GetText(), holder));
    if (!part)
        return container;
    part->Attach(&unit);
    part->SetOwner(holder->GetOwner());
    CQuirFileContext* context = unit.GetFileContext();
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    // In a secured document an item with segment 0 takes the segment of the part that holds the
    // unit. This is set before LoadPart so that it is in place when the part is read.
    if (security && security->IsSecured() && security->SegmentOfItem(path.GetText()) == 0)
        part->SetPartSegment(holder->GetSegment());
    LoadPart(part.get());
    // The unit takes ownership whatever came of the load, so a part that failed is not loaded
    // again. Callers get a plain pointer that the unit keeps alive.
    unit.OwnResources = std::move(part);
    return static_cast<CQuirResourcePart*>(unit.OwnResources.get());
}

// Caption objects not yet bound to their units.
void ResolveCaptionObjects(CQuirControl& control, CQuirResourceHolder* container)
{
    for (auto& caption : control.Caption.TextObj)
        if (caption && !caption->Unit)
            ResolvePageObject(*caption, container, 0);
}

// A unit read from a resource part takes the container's file context; its
// item names are resolved once; the contents of patterns are resolved
// against the same container, those of composite units against their own
// resources (nesting bounded), and a composite's mask image is looked up.
void BindUnitToContainer(CQuirGraphic* unit, CQuirResourceHolder* container)
{
    if (!unit->GetFileContext())
        unit->SetFileContext(container->GetFileContext());
    // The size checks and the reports made directly in this function belong to the first bind. The
    // lookups below run again on later binds and use the container given then.
    const bool first = !unit->Checked;
    unit->Checked = true;
    if (first)
        CheckUnitSizes(unit, container);
    CQuirContent* content = nullptr;
    switch (unit->GetResourceType()) {
    case 15: {
        auto* image = static_cast<CQuirImage*>(unit);
        if (image->Data.ImageFile)
            ResolveItemName(image->Data.ImageFile->Name(), *unit, container);
        if (CQuirImageFileEx* ex = image->Data.ImageFileEx.get()) {
            CQuirResourceObject* cluster = LookupResource(container, 14, ex->BaseRef);
            CQuirResourceObject* space = ex->ColorSpace ? LookupResource(container, 7, ex->ColorSpace) : nullptr;
            // A result of another kind counts as not found, since the static_cast would otherwise
            // give a pointer to the wrong type.
            ex->Cluster = cluster && cluster->GetResourceType() == 14 ? static_cast<CQuirImageFileCluster*>(cluster)
                                                                       : nullptr;
            ex->ColorSpaceObject = space && space->GetResourceType() == 7 ? static_cast<CQuirColorSpace*>(space)
                                                                           : nullptr;
            if (ex->Cluster && !ex->Cluster->GetFileContext())
                ex->Cluster->SetFileContext(container->GetFileContext());
            if (ex->Cluster)
                ResolveItemName(ex->Cluster->BaseLoc, *ex->Cluster, container);
        }
        const CQuirImageFileEx* ex = image->Data.ImageFileEx.get();
        // An image needs a source for its data: with ImageFileEx, a cluster that was found and, if
        // a colour space is named, that one too; without it, an ImageFile.
        if (first && (ex ? !ex->Cluster || (ex->ColorSpace != 0 && !ex->ColorSpaceObject) : !image->Data.ImageFile))
            ReportObjectProblem(container, 1122, unit->ID);
        return;
    }
    case 18: {
        auto* composite = static_cast<CQuirCompositeGraphicUnit*>(unit);
        if (tResolveDepth >= 8)
            return;
        // From here on the container is the composite's own resources, both for the mask and for
        // the content resolved at the end. The depth test comes first, so a composite nested too
        // deep does not load its part.
        container = CompositeResources(*composite, container);
        if (CQuirMask* mask = composite->Mask.get()) {
            composite->MaskImageObject = nullptr;
            if (mask->Image != 0) {
                // A mask image replaces inline data.
                mask->AlphaArray.reset();
                CQuirResourceObject* image = LookupResource(container, 15, mask->Image);
                if (image && image->GetResourceType() == 15)
                    composite->MaskImageObject = static_cast<CQuirImage*>(image);
            } else if (mask->AlphaArray) {
                ResolveItemName(mask->AlphaArray->Data, *unit, container);
            }
        }
        content = composite->Content.get();
        break;
    }
    case 17: {
        CQuirPoster* poster = static_cast<CQuirVideo*>(unit)->Poster.get();
        if (!poster || poster->Image == 0)
            return;
        CQuirResourceObject* image = LookupResource(container, 15, poster->Image);
        poster->ImageObject = image && image->GetResourceType() == 15 ? static_cast<CQuirImage*>(image) : nullptr;
        // No depth count is needed here, because the image case returns before any content is
        // resolved.
        if (poster->ImageObject)
            BindUnitToContainer(poster->ImageObject, container);
        else {
            // An image that is not found leaves a poster of the kind its Local flag gives.
            poster->Image = 0;
            // With Image now 0, later binds leave at the top of this case.
            if (first)
                ReportObjectProblem(container, 1101, unit->ID);
        }
        return;
    }
    case 20: content = static_cast<CQuirPattern*>(unit)->CellContent.get(); break;
    case 21: {
        // The caption objects of a control (and of a group's radios) draw
        // the units they place from the control's resources.
        auto* control = static_cast<CQuirControl*>(unit);
        if (tResolveDepth >= 8)
            return;
        ++tResolveDepth;
        ResolveCaptionObjects(*control, container);
        if (control->GetControlType() == 4)
            for (auto& radio : static_cast<CQuirRadioGroup*>(control)->Radio)
                if (radio)
                    ResolveCaptionObjects(*radio, container);
        --tResolveDepth;
        return;
    }
    case 22: {
        auto* table = static_cast<CQuirTable*>(unit);
        if (tResolveDepth >= 8)
            return;
        // The cells are resolved one level down; the table's own Content then goes through the
        // shared end of the function, which counts its own level.
        ++tResolveDepth;
        for (auto& row : table->Row)
            for (auto& cell : row->Cell)
                if (cell && cell->Content)
                    ResolveContent(*cell->Content, container);
        --tResolveDepth;
        content = table->Content.get();
        break;
    }
    default: return;
    }
    // Composites, patterns and tables arrive here. At depth 8 the content is left as it is,
    // without a report.
    if (!content || tResolveDepth >= 8)
        return;
    ++tResolveDepth;
    ResolveContent(*content, container);
    --tResolveDepth;
}

struct DeviceDeleter {
    void operator()(IZemRenderDevice* device) const { delete device; }
};

}  // namespace

// Right and bottom lie below left and top, so this cannot be mistaken for a real box. A zero-sized
// box at the origin differs from it by 1 in two sides, far more than the 0.0001 IsEmptyBoxMarker
// allows.
CGeoRect EmptyClipBox() { return CGeoRect(0.0, 0.0, -1.0, -1.0); }

// Intersects the bounds of the object's clip sets; sets without bounds do not limit the result.
// Boxes 0,0,10,10 and 5,5,20,20 give 5,5,10,10, and a further 12,12,15,15 gives the empty marker.
// The marker also comes back when no set has bounds, so the result alone does not tell the two
// cases apart.
CGeoRect GetPageObjectClipBounds(const CQuirPageObject& object)
{
    CGeoRect result = EmptyClipBox();
    bool any = false;
    for (const auto& clips : object.Clips) {
        CGeoRect box = ClipBoundsOf(clips.get());
        if (IsEmptyBoxMarker(box))
            continue;
        if (!any) {
            result = box;
            any = true;
            continue;
        }
        if (!RectsIntersect(result, box))
            return EmptyClipBox();
        CGeoRect both;
        GeoRectIntersection(result, box, both);
        result = both;
    }
    return result;
}

// Returns 5 only for a missing container. A unit or draw parameter that is not found is reported,
// its pointer stays null and the result is still 0; drawing, measuring and hit testing then pass
// over an object without a unit.
int32_t ResolvePageObject(CQuirPageObject& object, CQuirResourceHolder* container, int32_t inheritedDrawParam)
{
    if (!container)
        return 5;
    object.Unit = nullptr;
    CQuirResourceObject* unit = LookupResource(container, 0, object.BaseRef);
    if (unit && IsPlaceableKind(unit->GetResourceType())) {
        object.Unit = static_cast<CQuirGraphic*>(unit);
        BindUnitToContainer(object.Unit, container);
    } else
        ReportObjectProblem(container, 1130, object.BaseRef);
    // The object's own draw parameter wins. An inherited ID is written into the object, so
    // resolving it again with another inherited ID keeps the first.
    if (object.DrawParam == 0)
        object.DrawParam = inheritedDrawParam;
    object.DrawParamObject = nullptr;
    if (object.DrawParam != 0) {
        CQuirResourceObject* drawParam = LookupResource(container, 8, object.DrawParam);
        if (drawParam && drawParam->GetResourceType() == 8)
            object.DrawParamObject = static_cast<CQuirDrawParam*>(drawParam);
        else
            ReportObjectProblem(container, 1131, object.DrawParam);
    }
    // Clips come last because they are bound with the draw parameter object found above.
    for (auto& clips : object.Clips)
        BindClipSet(clips.get(), container, object.DrawParamObject);
    return 0;
}

// The unit's own bounds, mapped by the CTM, are preferred. A unit that has none takes the area its
// clips leave, and the unit's box is derived backwards from that. BoundaryFromClips records which
// way was taken, since SetPageObjectCTM must update the two differently. Without a unit nothing is
// computed and BoundaryValid is not set.
void ComputePageObjectBoundary(CQuirPageObject& object)
{
    if (!object.Unit)
        return;
    CGeoRect unitBox(0.0, 0.0, 0.0, 0.0);
    if (GetUnitBounds(object.Unit, object.DrawParamObject, unitBox)) {
        CFloatMatrix::TransformRectBounds(object.Boundary, object.Unit->Boundary, object.CTM);
        object.BoundaryFromClips = false;
    } else {
        object.Boundary = GetPageObjectClipBounds(object);
        DeriveUnitBoundary(object);
        object.BoundaryFromClips = true;
    }
    object.BoundaryValid = true;
}

// Computes on first use. The reference is to the object's own field, so a later change of the CTM
// shows through it.
const CGeoRect& GetPageObjectBoundary(CQuirPageObject& object)
{
    if (!object.BoundaryValid)
        ComputePageObjectBoundary(object);
    return object.Boundary;
}

void SetPageObjectCTM(CQuirPageObject& object, const CFloatMatrix& ctm)
{
    object.CTM = ctm;
    if (!object.BoundaryValid || !object.Unit)
        return;
    // A box taken from clips does not follow the CTM, but the unit box derived from it does, so
    // both are computed again. Otherwise the unit box still holds and only needs mapping by the
    // new matrix.
    if (object.BoundaryFromClips)
        ComputePageObjectBoundary(object);
    else
        CFloatMatrix::TransformRectBounds(object.Boundary, object.Unit->Boundary, object.CTM);
}

CQuirClipState::CQuirClipState(const CFloatMatrix& baseMatrix, IZemRenderDevice* device)
    : m_device(device), m_matrix(baseMatrix)
{
}

// Keeps the device clipped to one object's sets at a time. m_saved is the clip from before those
// sets and m_applied the object they came from, which must stay alive until the next call because
// its sets are compared then. Passing null, or an object without clips, restores the saved clip.
void CQuirClipState::Apply(const CQuirPageObject* object)
{
    if (!m_device)
        return;
    bool hasClips = object && !object->Clips.empty();
    if (m_applied) {
        if (hasClips && SameClipSets(*m_applied, *object))
            return;
        // The old clip goes back before new sets are applied; otherwise the sets of successive
        // objects would add up.
        m_device->RestoreClip(m_saved);
        m_saved = nullptr;
        m_applied = nullptr;
    }
    if (!hasClips)
        return;
    m_saved = m_device->SaveClip();
    for (const auto& clips : object->Clips)
        ApplyClipSet(clips.get(), m_device, m_matrix);
    m_applied = object;
}

// The table is kept sorted by object address with one entry per object, which the binary search in
// IsSkipped relies on. A second call for the same object replaces its flags. Entries only hold
// addresses and do not own the objects.
void SetSkip(QuirSkipTable& table, const CQuirPageObject* object, bool hideOnClear, bool hideOnSet)
{
    if (!object)
        return;
    auto at = std::lower_bound(table.begin(), table.end(), object,
                               [](const QuirSkipEntry& e, const CQuirPageObject* o) { return e.object < o; });
    if (at != table.end() && at->object == object) {
        at->hideOnClear = hideOnClear;
        at->hideOnSet = hideOnSet;
        return;
    }
    table.insert(at, QuirSkipEntry{object, hideOnClear, hideOnSet});
}

bool IsSkipped(IZemRenderDevice* device, const CQuirPageObject* object, const QuirSkipTable* table)
{
    if (!device || !table)
        return false;
    auto at = std::lower_bound(table->begin(), table->end(), object,
                               [](const QuirSkipEntry& e, const CQuirPageObject* o) { return e.object < o; });
    if (at == table->end() || at->object != object)
        return false;
    // Each flag covers one state of the device's GetOutlineText, so an object can be hidden in one
    // state and drawn in the other.
    return device->GetOutlineText() ? at->hideOnSet : at->hideOnClear;
}

void RenderPageObject(CQuirPageObject& object, IZemRenderDevice* device, const CFloatMatrix& parent,
                      CQuirClipState& clipState)
{
    if (!object.Unit)
        return;
    // Without a device the call only measures the object.
    if (!device) {
        if (!object.BoundaryValid)
            ComputePageObjectBoundary(object);
        return;
    }
    clipState.Apply(&object);
    CFloatMatrix t = parent;
    // The shift is applied after the CTM and before the parent matrix: under a parent that scales
    // by 2, an offset of 5 moves the drawing by 10. The clip sets above use the clip state's own
    // matrix, so the offset does not move them.
    if (object.Offset[0] != 0 || object.Offset[1] != 0) {
        CFloatMatrix shift(1, 0, 0, 1, static_cast<float>(object.Offset[0]), static_cast<float>(object.Offset[1]));
        CFloatMatrix::Multiply(t, parent, shift);
    }
    // An object whose mapped boundary misses the device's clip is not drawn. On a first drawing
    // the boundary is only computed, and the object is drawn without this test.
    if (object.BoundaryValid) {
        CGeoRect onDevice;
        CFloatMatrix::TransformRectBounds(onDevice, object.Boundary, t);
        double clip[4];
        device->GetClipBounds(clip);
        if (!RectsIntersect(onDevice, CGeoRect(clip[0], clip[1], clip[2], clip[3])))
            return;
    } else {
        ComputePageObjectBoundary(object);
    }
    CFloatMatrix m;
    CFloatMatrix::Multiply(m, t, object.CTM);
    RenderUnit(object.Unit, device, m, object.DrawParamObject);
}

// The point and the matrix share one space; the unit and its boundary lie before the matrix. Cheap
// box tests come first, then the unit itself, then the clips. An object whose boundary was never
// computed is not hit.
bool HitTestPageObjectWithMatrix(CQuirPageObject& object, double x, double y, const CFloatMatrix& m)
{
    if (!object.BoundaryValid || !object.Unit)
        return false;
    CGeoPoint point(x, y);
    // The cached boundary was made with the CTM, so it serves only when the matrices match.
    if (MatricesEqual(m, object.CTM)) {
        if (!PointInRect(point, object.Boundary))
            return false;
    } else {
        CGeoRect mapped;
        CFloatMatrix::TransformRectBounds(mapped, object.Unit->Boundary, m);
        if (!PointInRect(point, mapped))
            return false;
    }
    CFloatMatrix inverse;
    // A matrix without an inverse gives no unit coordinates, so being inside the mapped box counts
    // as a hit.
    if (!CFloatMatrix::Invert(m, inverse))
        return true;
    CGeoPoint local = point;
    CFloatMatrix::TransformPoint(inverse, local);
    // The mapped box is upright and can be larger than the unit's real outline. A square of side
    // 10 turned by 45 degrees has a box about 14.1 wide, whose corners are rejected here.
    if (!PointInRect(local, object.Unit->Boundary))
        return false;
    std::unique_ptr<IZemRenderDevice, DeviceDeleter> scratch(NewRenderDeviceOfKind(0));
    if (!scratch)
        return false;
    if (!HitTestUnit(object.Unit, local.x, local.y, scratch.get(), object.DrawParamObject))
        return false;
    // The clips are tested with the original point, not the unit's coordinates, and each of them
    // must contain it.
    for (const auto& clips : object.Clips)
        if (!ClipSetContainsPoint(clips.get(), scratch.get(), x, y))
            return false;
    return true;
}

// Returns 1 for an unusable request or a failed attach, 7 for an unknown target kind or when no
// device can be made, and 0 once drawing was tried, even if the object has no unit.
int32_t RenderPageObjectToTarget(CQuirPageObject& object, const QuirObjectRenderRequest& request,
                                 const CFloatMatrix* extra, double unitMm)
{
    if (!request.target || !(request.zoomX > 0) || !(request.zoomY > 0))
        return 1;
    std::unique_ptr<IZemRenderDevice, DeviceDeleter> device;
    if (request.targetKind == ZEM_TARGET_DC) {
        if (!request.target->dc)
            return 1;
        // The raster device is tried first and the GDI+ one only if that cannot be made; a buffer
        // has no second choice.
        device.reset(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_DC, request.target));
        if (!device)
            device.reset(NewRenderDevice(ZEM_DEVICE_GDIP, ZEM_TARGET_DC, request.target));
    } else if (request.targetKind == ZEM_TARGET_BUFFER) {
        if (!request.target->pixels)
            return 1;
        device.reset(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, request.target));
    } else {
        return 7;
    }
    if (!device)
        return 7;
    if (!device->Attach(request.targetKind, request.target, false, 0))
        return 1;
    device->SetRenderFlags(request.quality);
    device->SetGamma(request.gamma);
    double dpiX = 96, dpiY = 96;
    device->GetResolution(&dpiX, &dpiY);
    // Device pixels per unit: with units of 1 mm, 96 dpi and zoom 1 this is 96 / 25.4, about 3.78.
    // The origin is given in units, so an origin of 10 shifts by about 37.8 pixels.
    double a = unitMm * dpiX / 25.4 * request.zoomX, d = unitMm * dpiY / 25.4 * request.zoomY;
    CFloatMatrix m(static_cast<float>(a), 0, 0, static_cast<float>(d), static_cast<float>(a * request.originX),
                   static_cast<float>(d * request.originY));
    if (extra) {
        CFloatMatrix base = m;
        // The extra matrix acts on the object first, the scaling to the device after it.
        CFloatMatrix::Multiply(m, base, *extra);
    }
    void* saved = device->SaveClip();
    if (IZemRenderPath* path = device->CreatePath(nullptr)) {
        AddTransformedRect(m, request.clip, path);
        device->ClipPath(path, ZEM_CLIP_INTERSECT);
        device->DestroyObject(path);
    }
    {
        // The inner scope ends the clip state before the outer clip is restored and the device
        // detached.
        CQuirClipState state(m, device.get());
        RenderPageObject(object, device.get(), m, state);
    }
    device->RestoreClip(saved);
    device->Detach();
    return 0;
}

// Null means that lookups go to the container: no Res, no part holding the unit, or no memory. The
// first call may load the part, which stays owned by the unit.
CQuirResourcePart* CompositeOwnResources(CQuirCompositeGraphicUnit& unit, CQuirResourceHolder* container)
{
    if (unit.Res.IsEmpty() || !container)
        return nullptr;
    CQuirResourceHolder* own = CompositeResources(unit, container);
    return own == container ? nullptr : static_cast<CQuirResourcePart*>(own);
}
