#pragma once
// Page content under a matrix: page objects (their CTMs and clip CTMs), the
// boundaries of page blocks, and a page drawn larger or smaller as a whole
// (the copy of a page stored in another unit).
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "model/ModelNode.h"

class CQuirActions;
class CQuirDocument;
class CQuirPage;
class CQuirPageBlock;
class CQuirPageObject;
struct CQuirPageArea;

// The box of `type` (0 physical, 1 application, 2 content, else bleed).
CGeoRect& PageAreaBox(CQuirPageArea& area, int32_t type);
// The object's CTM and clip CTMs followed by `m`.
void TransformPageObject(CQuirPageObject& object, const CFloatMatrix& m);
// Page objects take the matrix after their CTM (clip sets too); blocks
// keep the bounds of their transformed boundary.
void TransformPageBlocks(QuirList<CQuirPageBlock>& blocks, const CFloatMatrix& m);
// A loaded page's content, its objects' stored boundaries and its boxes
// (as the page shows them) multiplied by `scale`, so that the page part
// written next draws the same in a unit `scale` times smaller; the units
// keep their coordinates; the regions of the page's actions scale with it.
// 5 (nothing changed) for a scale that is not positive and finite or a
// region that it would take past the finite range.
int32_t ScalePageContent(CQuirPage& page, double scale);
// The areas of every action's region (points, control points, arc radii;
// the compiled commands too) multiplied by `scale`. 5 (nothing changed) for
// a scale that is not positive and finite or a length it would make infinite.
int32_t ScaleActionRegions(CQuirActions& actions, double scale);
// The source's unit over the document's (1 for a document unit near 0):
// how much larger a page of `source` is written into `document`.
double PageUnitRatio(const CQuirDocument& document, const CQuirDocument& source);
