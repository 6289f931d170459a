#pragma once
// What every graphic unit shares when it is drawn: the security check of the
// unit's content type before it reaches the device, the device's pen and
// brush from a draw parameter, and the dispatch of bounds, hit tests and
// drawing to the unit kinds (paths, images, shadings, patterns, composite
// units; other kinds have no extent and draw nothing).
#include <cstdint>

class CFloatMatrix;
class CGeoRect;
class CQuirDrawParam;
class CQuirGraphic;
class CQuirCompositeGraphicUnit;
class CQuirImage;
class CQuirPattern;
class CQuirPath;
class CQuirRow;
class CQuirTable;
class CQuirVideo;
class CQuirShading;
class IZemRenderBrush;
class IZemRenderDevice;
class IZemRenderPen;
struct DashPattern;

// Draws the unit unless the document's security refuses it (print when the
// device prints, else view) for the unit's segment and content type: 1 text,
// 2 paths, shadings and patterns, 4 images, 8 audio and video, 16 tables,
// 64 forms and controls, 0xFFFF any other kind.
void RenderUnit(CQuirGraphic* unit, IZemRenderDevice* device, const CFloatMatrix& matrix,
                const CQuirDrawParam* drawParam);

// Sets the brush colour and the pen from a draw parameter's values; alpha
// scales both colours' alpha bytes, scale the width and the dash lengths.
void ApplyDrawParam(const DashPattern* dash, IZemRenderPen* pen, IZemRenderBrush* brush, uint32_t fillColor,
                    uint32_t strokeColor, float alpha, int32_t join, int32_t cap, double scale, double width,
                    double miterLimit);
// ApplyDrawParam with a draw parameter's values (black when absent colours).
void ApplyDrawParamOf(const CQuirDrawParam* drawParam, IZemRenderPen* pen, IZemRenderBrush* brush, float alpha,
                      double scale);
// The length of the matrix's first column, in single precision.
double MatrixLineScale(const CFloatMatrix& matrix);

// The unit's box in its own coordinates into `box` (and its Boundary);
// false when the unit has no extent.
bool GetUnitBounds(CQuirGraphic* unit, const CQuirDrawParam* drawParam, CGeoRect& box);
// Whether the point (unit coordinates) hits the unit; true for kinds without a test.
bool HitTestUnit(CQuirGraphic* unit, double x, double y, IZemRenderDevice* device, const CQuirDrawParam* drawParam);
// Draws without the security check.
void DrawUnit(CQuirGraphic* unit, IZemRenderDevice* device, const CFloatMatrix& matrix,
              const CQuirDrawParam* drawParam);

// The kinds.
void DrawPath(CQuirPath& path, IZemRenderDevice* device, const CFloatMatrix& matrix, const CQuirDrawParam* drawParam);
// The rectangle (left, top, right, bottom) touches the fill or the outline.
bool HitTestPath(CQuirPath& path, const int32_t rect[4], IZemRenderDevice* device, const CQuirDrawParam* drawParam);
bool GetShadingBounds(const CQuirShading& shading, CGeoRect& box);
void DrawShading(const CQuirShading& shading, IZemRenderDevice* device, const CFloatMatrix& matrix);
void DrawImage(CQuirImage& image, IZemRenderDevice* device, const CFloatMatrix& matrix);
// The image's picture (file or image-cluster item) as a bitmap of the
// device, or null; the caller destroys it through the device.
class IZemRenderBitmap;
IZemRenderBitmap* ImageUnitBitmap(CQuirImage& image, IZemRenderDevice* device);
// A bitmap of an image-cluster item's rows (null when the sizes do not match
// or the bits are not 1, 8, 24 or 32).
class IZemRenderBitmap;
IZemRenderBitmap* ClusterItemBitmap(const uint8_t* pixels, int64_t length, int32_t width, int32_t height,
                                    int32_t bits, IZemRenderDevice* device);
// The cell drawn into a bitmap (within a pixel limit) and tiled over (0, 0, Width, Height).
void DrawPattern(CQuirPattern& pattern, IZemRenderDevice* device, const CFloatMatrix& matrix);
// The content with the unit's alpha, or into a bitmap whose alpha the inline
// mask multiplies (mask items shorter than width x height x bits draw nothing).
void DrawComposite(CQuirCompositeGraphicUnit& unit, IZemRenderDevice* device, const CFloatMatrix& matrix);
// Drops the masked bitmap a small unit keeps between draws (its content changed).
void DropMaskedPixels(CQuirCompositeGraphicUnit& unit);
// A finite number from a value item of a bracket list.
class CBracketList;
bool ReadBracketNumber(const CBracketList& item, double& out);
// Parses a video border's BS text (at least three numbers, then optionally
// a list of dash values) into the border and drops it; false when the text
// is not such a list (the border keeps its numbers).
struct CQuirVideoBorder;
bool ParseVideoBorder(CQuirVideoBorder& border);
// The table's grid built from its sizes and group weights (proportional
// when the group gives a positive weight per grid cell, else equal) and its
// rows checked: 0, 1200 bad sizes, 1201 bad grid counts, 1202 a row outside
// the grid, 8 out of memory. Only a table that passes the sizes has a grid.
int32_t CheckTable(CQuirTable& table);
// The row's MaxHeight, StartGridH and its cells' StartGridV lie in the grid.
bool IsTableRowValid(const CQuirRow& row, const CQuirTable& table);
// The content, then every valid row's cells moved to their grid row and
// column, clipped to the table and through a layer when Alpha is not 1.
void DrawTable(CQuirTable& table, IZemRenderDevice* device, const CFloatMatrix& matrix);
// A video's poster image (poster kind 2) stretched over the unit's box.
void DrawVideoPoster(CQuirVideo& video, IZemRenderDevice* device, const CFloatMatrix& matrix);
// The packed ARGB word of a colour element (opaque black when absent).
uint32_t ColorWord(const struct CQuirColorRef* color);
// The colour's alpha byte scaled by alpha when it differs from 1 by more than 0.0001.
uint32_t ScaleColorAlpha(uint32_t argb, float alpha);
