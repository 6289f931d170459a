// The glyph painters: bitmaps the font cache renders, blitted by the device,
// and outlines appended to a path that the device fills and strokes.
#include <cmath>

#include "api/KernelState.h"
#include "chinese/GbBig5.h"
#include "render/RenderDevice.h"
#include "render/RenderObjects.h"
#include "text/TextLayout.h"

namespace {

// Draws one glyph per call, as an image or as an outline. CGlyphPainter holds what both painters
// share: the shape matrix from horizontal scale and rotation, the font cache lookup and the switch
// to a Big5 face. Its setters write to the TextDrawState and then call Prepare, where the bitmap
// painter rebuilds its stored m_glyphMatrix; the outline painter works out its matrix in each
// Draw. With glyph number 0 both go by character code instead.
constexpr double kScaleTolerance = 0.0001;

// Both ranges lie below 0x10000, so RequestFor can narrow an accepted code to one char16_t without
// loss.
bool IsConvertibleIdeograph(uint32_t code)
{
    return (code >= 0x3400 && code <= 0x4DB5) || (code >= 0x4E00 && code <= 0x9FA5);
}

// A glyph outline into a device path.
class CDevicePathSink final : public IZemPathSink {
public:
    explicit CDevicePathSink(IZemRenderPath* path) : m_path(path) {}
    void CloseFigure() override { m_path->CloseFigure(); }
    void MoveTo(double x, double y) override
    {
        // Closes the contour in progress before the next one starts. The last contour has no
        // MoveTo after it, so COutlineGlyphPainter::Draw closes that one.
        m_path->CloseFigure();
        m_path->MoveTo(x, y);
    }
    void LineTo(double x, double y) override { m_path->LineTo(x, y); }
    void QuadraticTo(double cx, double cy, double x, double y) override { m_path->QuadTo(cx, cy, x, y); }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override
    {
        m_path->CubicTo(c1x, c1y, c2x, c2y, x, y);
    }

private:
    IZemRenderPath* m_path;
};

}  // namespace

CGlyphPainter::CGlyphPainter(const CFloatMatrix& transform, TextDrawState* state, IZemRenderDevice* device)
    : m_device(device), m_state(state), m_transform(transform)
{
}

void CGlyphPainter::SetHScale(double scale)
{
    if (std::fabs(m_state->hScale - scale) <= kScaleTolerance)
        return;
    m_state->hScale = scale;
    Prepare();
}

void CGlyphPainter::SetRotation(int32_t degrees)
{
    // An equal angle is not enough: the state may point at some other rotation matrix, which must
    // then be replaced by this painter's own.
    if (m_state->rotation == &m_ownRotation && m_rotationAngle == degrees)
        return;
    CFloatMatrix::SetRightAngleRotation(m_ownRotation, degrees);
    m_rotationAngle = degrees;
    // The state now points into this painter, so this rotation may be used only while the painter
    // lives.
    m_state->rotation = &m_ownRotation;
    m_state->rotate = degrees != 0;
    Prepare();
}

CZemFontCache* CGlyphPainter::Cache() const { return m_state->owner ? TextFontCache(m_state->owner) : nullptr; }

// The right-hand matrix acts first: the glyph is scaled along its own x axis and then turned, so
// the scale follows the glyph's width at every angle.
CFloatMatrix CGlyphPainter::GlyphShape() const
{
    CFloatMatrix shape;
    if (std::fabs(m_state->hScale - 1.0) > kScaleTolerance)
        shape.a = static_cast<float>(m_state->hScale);
    if (m_state->rotate && m_state->rotation)
        CFloatMatrix::Multiply(shape, *m_state->rotation, shape);
    return shape;
}

const ZemFontRequest& CGlyphPainter::RequestFor(uint32_t glyph, uint32_t& code)
{
    // A nonzero glyph number belongs to the requested font and would mean another shape in a
    // different face, so only character codes are converted.
    if (glyph != 0 || !zem::TraditionalDrawing() || !IsConvertibleIdeograph(code))
        return m_state->request;
    char16_t character = static_cast<char16_t>(code);
    ConvertGbCharToBig5(&character);
    // The caller's code changes too, so Draw must call this before it uses the code. The returned
    // reference may be m_traditional, which the next converted character overwrites.
    code = character;
    m_traditional = m_state->request;
    m_traditional.fontId = -10002;
    const char16_t* face = DefaultFaceForCharset(136);
    m_traditional.name = face ? face : u"MingLiu";
    m_traditional.altName.Empty();
    return m_traditional;
}

CBitmapGlyphPainter::CBitmapGlyphPainter(const CFloatMatrix& transform, TextDrawState* state,
                                         IZemRenderDevice* device)
    : CGlyphPainter(transform, state, device)
{
    // The matrix must be ready before the first Draw, because the setters return early when their
    // value is unchanged.
    Prepare();
}

void CBitmapGlyphPainter::Prepare()
{
    CFloatMatrix linear = m_transform;
    // The glyph image is rendered without a position; Draw sends the pen through the full
    // transform and places the image there.
    linear.e = linear.f = 0.0f;
    CFloatMatrix::Multiply(m_glyphMatrix, linear, GlyphShape());
}

int32_t CBitmapGlyphPainter::Draw(uint32_t glyph, uint32_t code, const GlyphEntry* entry, bool vertical, double x,
                                  double y)
{
    (void)entry;
    CZemFontCache* cache = Cache();
    if (!m_device || !cache)
        return 1;
    const ZemFontRequest& request = RequestFor(glyph, code);
    ZemGlyphImage image;
    int32_t left = 0, top = 0;
    const bool smooth = m_device->IsSmoothingText() != 0;
    const int32_t lcd = m_device->GetLcdMode();
    CGeoPoint pen(x, y);
    CFloatMatrix::TransformPoint(m_transform, pen);
    // Smooth grey glyphs are placed to a quarter pixel across: the image is
    // drawn at a whole pixel with the rest of the pen's place inside it, so
    // the gaps between letters keep their widths. Subpixel images place
    // themselves; 1-bit ones go to the nearest pixel.
    double penX = pen.x;
    int32_t shiftX = 0;
    if (smooth && lcd == 0 && std::isfinite(pen.x) && std::fabs(pen.x) < 1e9) {
        const double whole = std::floor(pen.x);
        // At 10.3 this gives 1 quarter: whole pixel 10, shift 16. At 10.9 it rounds to 4 quarters,
        // which carry over to pixel 11 with shift 0.
        const auto quarters = static_cast<int32_t>(std::lround((pen.x - whole) * 4));
        penX = whole + quarters / 4;
        shiftX = quarters % 4 * 16;
    }
    const int32_t rc = glyph ? cache->RenderGlyph(request, glyph, m_glyphMatrix, smooth, lcd, &image, &left, &top,
                                                  shiftX)
                             : cache->RenderChar(request, code, m_glyphMatrix, smooth, vertical, lcd, &image, &left,
                                                 &top, shiftX);
    if (rc != 0)
        return rc;
    // top counts upwards from the baseline while device y grows downwards, hence the subtraction.
    m_device->DrawGlyphImage(&image, penX + left, pen.y - top);
    ReleaseGlyphImage(image);
    return 0;
}

COutlineGlyphPainter::COutlineGlyphPainter(const CFloatMatrix& transform, TextDrawState* state,
                                           IZemRenderDevice* device, IZemRenderPath* path, bool reset)
    : CGlyphPainter(transform, state, device), m_path(path), m_reset(reset)
{
}

int32_t COutlineGlyphPainter::Draw(uint32_t glyph, uint32_t code, const GlyphEntry* entry, bool vertical, double x,
                                   double y)
{
    (void)entry;
    CZemFontCache* cache = Cache();
    if (!m_path || !cache)
        return 1;
    // With m_reset clear, the outlines of successive glyphs gather in the one path.
    if (m_reset)
        m_path->Reset();
    const ZemFontRequest& request = RequestFor(glyph, code);
    const CFloatMatrix pen(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(x), static_cast<float>(y));
    CFloatMatrix matrix;
    CFloatMatrix::Multiply(matrix, pen, GlyphShape());
    // A glyph point is shaped, moved to the pen and then transformed. With hScale 0.5, no rotation
    // and x = 100, a point at 10 goes to 5, then 105, before m_transform applies.
    CFloatMatrix::Multiply(matrix, m_transform, matrix);
    CDevicePathSink sink(m_path);
    const int32_t rc = glyph ? cache->GlyphOutline(request, glyph, &sink, matrix, true)
                             : cache->CharOutline(request, code, &sink, matrix, true, vertical);
    m_path->CloseFigure();
    // Without a device the outline is only left in the path for the caller.
    if (rc == 0 && m_device)
        m_device->DrawGlyphPath(m_path, m_state->fill != 0, m_state->stroke != 0);
    return rc;
}
