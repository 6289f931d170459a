#pragma once
// The walk over a content's page objects (layers, nested page blocks and,
// when deep, the contents of composite units), and the layer and clip set
// operations the content, the page and the page objects use. The empty box
// is (0, 0, -1, -1).
#include <cstdint>
#include <memory>
#include <vector>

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

private:
    // One level of the walk: a page block's objects, then its nested blocks.
    // A block being walked in document order: its next child and the next
    // entry of each list.
    struct Level {
        CQuirPageBlock* block;
        bool ordered;  // ChildOrder matches the lists
        size_t next = 0;
        size_t objects = 0;
        size_t blocks = 0;
    };
    bool Seek();
    bool Accepts(CQuirPageObject* object);

    void* m_layers = nullptr;  // QuirList<CQuirLayer>, not owned
    int32_t m_filter = 0;
    bool m_deep = false;
    bool m_done = false;
    size_t m_layer = 0;
    size_t m_block = 0;  // next root block of the current layer
    std::vector<Level> m_stack;
    CQuirPageObject* m_current = nullptr;
    std::unique_ptr<CQuirTreeEnumerator> m_nested;
    CFloatMatrix m_matrix;
    int32_t m_depth = 0;  // composite units the walk is inside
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
