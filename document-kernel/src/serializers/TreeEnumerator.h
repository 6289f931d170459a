#pragma once
// The walk over a content's page objects (layers, nested page blocks and,
// when deep, the contents of composite units), and the layer and clip set
// operations the content, the page and the page objects use. The empty box
// is (0, 0, -1, -1).
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"

class CQuirClips;
class CQuirDrawParam;
class CQuirLayer;
class CQuirPage;
class CQuirPageBlock;
class CQuirPageObject;
class CQuirResourceHolder;
class IQuirObject;
class IZemRenderDevice;
class IZemRenderPath;
class IZemRenderRegion;

class CQuirTreeEnumerator {
public:
    CQuirTreeEnumerator();
    // layers: the content's layer list (not owned).
    explicit CQuirTreeEnumerator(void* layers);
    // kindFilter: the graphic kind of the units to visit, 0 every kind.
    CQuirTreeEnumerator(void* layers, int32_t kindFilter);
    ~CQuirTreeEnumerator();
    CQuirTreeEnumerator(const CQuirTreeEnumerator&) = delete;
    CQuirTreeEnumerator& operator=(const CQuirTreeEnumerator&) = delete;

    bool MoveNext();
    CQuirPageObject* Current() const;
    // From the current object's unit space to the space of the enumerated content.
    const CFloatMatrix& CurrentMatrix();
    // Descend into composite units.
    void SetDeep(bool deep);
    bool GetDeep() const;
};

// Layers.
CQuirPageBlock* FindBlockByAnchorName(const char16_t* name, CQuirLayer* layer, CQuirPageObject** object);
CQuirPageBlock* FindBlockHolding(CQuirLayer* layer, CQuirPageObject* pageObject);
void EnsureBlockIndex(CQuirLayer* layer);
void DropBlockIndex(CQuirLayer* layer);
int32_t ResolveLayerDrawParam(CQuirLayer* layer, CQuirResourceHolder* resources);
CQuirPage* GetPageOfLayer(CQuirLayer* layer);

// Clip sets.
CGeoRect GetClipRecordBounds(const void* record);
void GetClipSetBounds(const CQuirClips* clips, CGeoRect& bounds);
int32_t BindClipSet(CQuirClips* clips, CQuirResourceHolder* resources, CQuirDrawParam* defaultDrawParam);
bool ClipSetsEqual(const CQuirClips* a, const CQuirClips* b);
IZemRenderPath* BuildClipDevicePath(CQuirClips* clips, int32_t index, IZemRenderDevice* device,
                                    const CFloatMatrix& matrix);
bool ClipSetContainsPoint(CQuirClips* clips, IZemRenderDevice* device, double x, double y);
IZemRenderRegion* BuildClipUnionRegion(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& matrix);
void ApplyClipSet(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& matrix);
