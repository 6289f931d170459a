// The walk over a content's layers and page blocks: resolution of the page
// objects with the layer's draw parameter, and drawing. A block draws its
// children, page objects and nested blocks, in their document order.
#include "model/QuirGraphics.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"

namespace {

// Draws a block by giving VisitChildren two callbacks, one that draws a page object and one that
// calls this function again for a nested block. The clip state goes by reference through the
// recursion, so objects drawn one after another share it.
void RenderBlockAt(CQuirPageBlock& block, IZemRenderDevice* device, const CFloatMatrix& matrix,
                   CQuirClipState& clipState, const QuirSkipTable* skips, bool skipHidden, int depth)
{
    // Outermost blocks start at depth 0, so 257 levels are drawn; a deeper block is left out with
    // its children, which bounds the stack.
    if (depth > 256)
        return;
    block.VisitChildren(
        [&](CQuirPageObject& object) {
            if ((skipHidden && object.Hidden) || IsSkipped(device, &object, skips))
                return;
            RenderPageObject(object, device, matrix, clipState);
        },
        [&](CQuirPageBlock& nested) { RenderBlockAt(nested, device, matrix, clipState, skips, skipHidden, depth + 1); });
}

}  // namespace

int32_t ResolveContent(CQuirContent& content, CQuirResourceHolder* container)
{
    // Without a container nothing is resolved. Otherwise the first layer that fails ends the walk
    // and later layers stay unresolved.
    if (!container)
        return 5;
    for (auto& layer : content.Layer)
        if (int32_t result = ResolveLayerDrawParam(layer.get(), container))
            return result;
    return 0;
}

void RenderPageBlock(CQuirPageBlock& block, IZemRenderDevice* device, const CFloatMatrix& matrix,
                     CQuirClipState& clipState, const QuirSkipTable* skips, bool skipHidden)
{
    RenderBlockAt(block, device, matrix, clipState, skips, skipHidden, 0);
}

void RenderLayer(CQuirLayer& layer, IZemRenderDevice* device, const CFloatMatrix& matrix, CQuirClipState& clipState,
                 const QuirSkipTable* skips, bool skipHidden)
{
    for (auto& block : layer.PageBlock)
        RenderBlockAt(*block, device, matrix, clipState, skips, skipHidden, 0);
}

void RenderContent(CQuirContent& content, IZemRenderDevice* device, const CFloatMatrix& matrix,
                   const QuirSkipTable* skips)
{
    // One clip state spans the layers of the content. Hidden objects are drawn here, as skipHidden
    // is passed as false.
    CQuirClipState clipState(matrix, device);
    for (auto& layer : content.Layer)
        RenderLayer(*layer, device, matrix, clipState, skips, false);
}
