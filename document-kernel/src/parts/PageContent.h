#pragma once
// Page content when it is drawn: page objects resolved against a resource
// container, their boundaries, clip sets and clip state, and the walk over
// layers and page blocks that draws them. The content does not own the
// units and draw parameters it resolves; they must outlive it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "zem/QuirTypes.h"

class CQuirClips;
class CQuirCompositeGraphicUnit;
class CQuirResourcePart;
class CQuirContent;
class CQuirDrawParam;
class CQuirGraphic;
class CQuirLayer;
class CQuirPageBlock;
class CQuirPageObject;
class CQuirResourceHolder;
class CQuirResourceObject;
class IZemRenderDevice;
class IZemRenderPath;
struct RenderTarget;
struct CTextChunk;

// Resolves the unit (kinds 12, 13, 15-22; else 1130), the draw parameter (the
// inherited one when DrawParam is 0; 1131 when missing) and the clip sets.
// 5 without a container, else 0.
int32_t ResolvePageObject(CQuirPageObject& object, CQuirResourceHolder* container, int32_t inheritedDrawParam);
// The resource part of a composite unit's Res (relative to the folder of the
// container holding the unit), loaded on first use; null without Res or when
// it cannot be made.
CQuirResourcePart* CompositeOwnResources(CQuirCompositeGraphicUnit& unit, CQuirResourceHolder* container);
// Every layer's page objects, with the layer's draw parameter inherited.
int32_t ResolveContent(CQuirContent& content, CQuirResourceHolder* container);

// The empty-box marker (0, 0, -1, -1) of clip bounds.
CGeoRect EmptyClipBox();
// The intersection of the object's clip set bounds; the marker when there
// is none or two do not overlap. Clip sets themselves: serializers/TreeEnumerator.h.
CGeoRect GetPageObjectClipBounds(const CQuirPageObject& object);

// The object's box on the page from its unit's bounds under the CTM, or
// from its clip bounds when the unit has no extent.
void ComputePageObjectBoundary(CQuirPageObject& object);
const CGeoRect& GetPageObjectBoundary(CQuirPageObject& object);
// A box and a rectangle overlap or touch.
inline bool BoxMeetsRect(const CGeoRect& box, const QuirRect& rect)
{
    return box.left <= rect.right && box.right >= rect.left && box.top <= rect.bottom && box.bottom >= rect.top;
}
// The rectangle given and all its sides finite.
inline bool IsFiniteRect(const QuirRect* rect)
{
    return rect && std::isfinite(rect->left) && std::isfinite(rect->top) && std::isfinite(rect->right) &&
           std::isfinite(rect->bottom);
}
// The rectangle with its corners ordered: left <= right, top <= bottom.
inline QuirRect OrderedRect(const QuirRect& rect)
{
    return QuirRect{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                    std::max(rect.top, rect.bottom)};
}
// After a CTM change: the stored unit box under the new CTM.
void SetPageObjectCTM(CQuirPageObject& object, const CFloatMatrix& ctm);

// The clip sets applied to one device while many page objects are drawn;
// consecutive objects with equal clip sets keep the applied clip.
class CQuirClipState {
public:
    CQuirClipState(const CFloatMatrix& baseMatrix, IZemRenderDevice* device);
    ~CQuirClipState() { Release(); }
    CQuirClipState(const CQuirClipState&) = delete;
    CQuirClipState& operator=(const CQuirClipState&) = delete;

    void Apply(const CQuirPageObject* object);
    void Release() { Apply(nullptr); }

private:
    IZemRenderDevice* m_device;
    CFloatMatrix m_matrix;
    const CQuirPageObject* m_applied = nullptr;
    void* m_saved = nullptr;
};

// Page objects to hide on devices attached with the mode flag clear or set.
struct QuirSkipEntry {
    const CQuirPageObject* object;
    bool hideOnClear;
    bool hideOnSet;
};
using QuirSkipTable = std::vector<QuirSkipEntry>;
void SetSkip(QuirSkipTable& table, const CQuirPageObject* object, bool hideOnClear, bool hideOnSet);
bool IsSkipped(IZemRenderDevice* device, const CQuirPageObject* object, const QuirSkipTable* table);

// Draws the object's unit under the parent matrix after its CTM, culled by
// the device's clip bounds; without a device only the boundary is computed.
void RenderPageObject(CQuirPageObject& object, IZemRenderDevice* device, const CFloatMatrix& parent,
                      CQuirClipState& clipState);
void RenderPageBlock(CQuirPageBlock& block, IZemRenderDevice* device, const CFloatMatrix& matrix,
                     CQuirClipState& clipState, const QuirSkipTable* skips, bool skipHidden);
void RenderLayer(CQuirLayer& layer, IZemRenderDevice* device, const CFloatMatrix& matrix, CQuirClipState& clipState,
                 const QuirSkipTable* skips, bool skipHidden);
// Every layer in order with one clip state.
void RenderContent(CQuirContent& content, IZemRenderDevice* device, const CFloatMatrix& matrix,
                   const QuirSkipTable* skips);

// Which text unit (page object ID) and which of its runs a chunk comes from.
struct PageChunkOwner {
    int32_t objectId;
    int32_t runIndex;
};
// A chunk of every run of every text unit of the content, in content order.
void CollectPageChunks(CQuirContent& content, std::vector<CTextChunk>& chunks,
                       std::vector<PageChunkOwner>* owners = nullptr);

// Whether the page point hits the object placed by M (unit space to page).
bool HitTestPageObjectWithMatrix(CQuirPageObject& object, double x, double y, const CFloatMatrix& m);
// The object (drawn under `m`) has a unit, its box meets the rectangle
// (ordered: left <= right, top <= bottom) and its unit holds the
// rectangle's centre.
bool PageObjectMatchesRect(CQuirPageObject& object, const CFloatMatrix& m, const QuirRect& area);
// The first action operation of kind 1-6 (Goto to Movie) of the object's
// unit whose region holds the centre of `area` (page coordinates; `m` the
// object's placement): its kind and first value. False when there is none.
bool ObjectActionAtRect(CQuirPageObject& object, const CFloatMatrix& m, const QuirRect& area, int32_t& kind,
                        int32_t& value);

// What RenderPageObjectToTarget draws into.
struct QuirObjectRenderRequest {
    int32_t targetKind = 1;              // 1 a pixel buffer, 2 a device context
    const RenderTarget* target = nullptr;
    double clip[4] = {0, 0, 0, 0};       // page units
    double zoomX = 1.0, zoomY = 1.0;
    double originX = 0.0, originY = 0.0;  // page units
    int32_t quality = 0;                  // render flags
    double gamma = 1.0;
};
// 0 drawn; 1 bad request or drawing failure; 7 no device for the target.
// unitMm is the document's millimetres per unit.
int32_t RenderPageObjectToTarget(CQuirPageObject& object, const QuirObjectRenderRequest& request,
                                 const CFloatMatrix* extra, double unitMm);
