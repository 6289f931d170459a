// A PDF job: the PDF kernel's page data handed to print capture as printed
// text runs and paths, page by page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <xxhash.h>

#include "PageReports.h"
#include "PrinterSide.h"
#include "hul/HULMatrix.h"
#include "hul/Document.h"
#include "hul/HULDataObjs.h"
#include "hul/HULKernel.h"
#include "hul/PdfDib.h"
#include "platform/CodePage.h"
#include "printcapture/PrintCapture.h"

namespace printerside {

namespace {

// Tenths of a millimetre in one point: 25.4 mm / 72 * 10, so that 72 points make 254 units.
constexpr double kPointToUnits = 3.5277777777777772;
// Lists at depth 0 to 32 are drawn and deeper ones are dropped, which bounds the recursion through
// forms and groups.
constexpr int kMaxNesting = 32;
// Runs carry at most this many units (the record's field and its terminator).
constexpr size_t kRunUnits = kPrintTextUnits - 1;
// The digest of an image's rows (XXH3, 128 bits).
constexpr size_t kRowsDigestBytes = 16;

// Keeps a colour value within one byte; a larger or negative one would spill into the neighbouring
// channels when DrawText packs the three together.
int32_t Channel(int32_t v)
{
    return std::clamp(v, 0, 255);
}

// Writes one code point as UTF-16 and returns the new end. U+1F600 becomes 0xF600 after the
// subtraction, giving 0xD83D and 0xDE00. Surrogate values and values above 0x10FFFF write nothing,
// so the caller sees an unmoved end. Room for two units is needed.
char16_t* AppendUnits(uint32_t value, char16_t* out)
{
    if (value >= 0x10000 && value <= 0x10FFFF) {
        value -= 0x10000;
        *out++ = char16_t(0xD800 + (value >> 10));
        *out++ = char16_t(0xDC00 + (value & 0x3FF));
    } else if (value < 0x10000 && (value < 0xD800 || value > 0xDFFF)) {
        *out++ = char16_t(value);
    }
    return out;
}

// One page's drawing: the page data walked in order into the printed page.
class CPageDrawer {
public:
    // Fonts, images and the pointers are borrowed and must outlive the drawer. Font ids, drawn
    // forms and the replay matrix start afresh with each drawer, so one drawer serves one page.
    CPageDrawer(CPrnPage* page, const CHULFontResMap& fonts, const CHULImageResMap& images, double userUnit,
                CPrnDoc* document, CDLDoc* source, CDLPage* sourcePage)
        : m_page(page), m_fonts(fonts), m_unit(userUnit), m_document(document), m_source(source),
          m_sourcePage(sourcePage), m_images(images)
    {
    }

    // List order is painting order, so later objects cover earlier ones. Forms and shading groups
    // come back here with depth + 1; null entries and other kinds are passed over.
    void DrawObjects(const CHULDataObjs& objects, int depth)
    {
        if (depth > kMaxNesting)
            return;
        for (int32_t k = 0; k < objects.GetCount(); ++k) {
            const HUL_DATA_OBJ* object = objects.GetAt(k);
            if (!object)
                continue;
            switch (object->kind) {
            case HUL_DATA_TEXT:
                DrawText(*static_cast<const HUL_DATA_TEXT_OBJ*>(object));
                break;
            case HUL_DATA_PATH:
                DrawPath(*static_cast<const HUL_DATA_PATH_OBJ*>(object));
                break;
            case HUL_DATA_IMAGE:
                DrawImage(*static_cast<const HUL_DATA_IMAGE_OBJ*>(object));
                break;
            case HUL_DATA_FORM:
                DrawForm(*static_cast<const HUL_DATA_FORM_OBJ*>(object), depth);
                break;
            case HUL_DATA_SHADING_GROUP:
                DrawGroup(*static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(object), depth);
                break;
            default:
                break;
            }
        }
    }

private:
    // Applies the replay matrix first, then the user unit and the unit scale. The y axis is
    // negated because PDF measures upwards and the printed page downwards: with no replay and a
    // user unit of 1, the point (72, 72) becomes (254, -254).
    void ToUnits(double x, double y, double* ux, double* uy) const
    {
        const double dx = m_replay[0] * x + m_replay[2] * y + m_replay[4];
        const double dy = m_replay[1] * x + m_replay[3] * y + m_replay[5];
        *ux = dx * m_unit * kPointToUnits;
        *uy = -dy * m_unit * kPointToUnits;
    }

    // The square root of the determinant is the mean length factor of the replay, used where a
    // single number must do, as for text size and line width. Scales of 2 across and 8 up give 4;
    // a mirrored matrix gives the same through the absolute value.
    double Scale() const { return m_unit * std::sqrt(std::fabs(m_replay[0] * m_replay[3] - m_replay[1] * m_replay[2])); }

    // Forms that share their first child are taken as one form drawn repeatedly. The first drawing
    // goes out as it stands; a later one is moved from the first placement to its own through
    // m_replay.
    void DrawForm(const HUL_DATA_FORM_OBJ& form, int depth)
    {
        const HUL_DATA_OBJ* firstChild = form.objects.GetAt(0);
        if (!firstChild)
            return;
        // try_emplace leaves an existing entry alone, so the map keeps pointing at the first
        // drawing, whose ctm is the one already worked into the child records.
        const auto [first, added] = m_formsDrawn.try_emplace(firstChild, &form);
        if (added) {
            DrawObjects(form.objects, depth + 1);
            return;
        }
        // Drawn again: the records carry the first drawing's placement.
        double inverse[6], step[6], saved[6];
        // Without an inverse the first placement cannot be taken back out, so this repeat is not
        // drawn.
        if (!HULInvertMatrix(first->second->ctm, inverse))
            return;
        // Undoes the first placement, then applies the new one: a form first placed 10 to the
        // right and now 50 to the right gives a step of 40.
        HULMultiplyMatrix(inverse, form.ctm, step);
        std::copy_n(m_replay, 6, saved);
        // The step acts before the outer replay, so that a repeated form inside another repeated
        // form gets both moves. The saved copy is also what restores the matrix afterwards.
        HULMultiplyMatrix(step, saved, m_replay);
        DrawObjects(form.objects, depth + 1);
        std::copy_n(saved, 6, m_replay);
    }

    // A group's matrix acts on its objects before the replay already in force. If the product is
    // not finite the group is skipped, but the old matrix is put back either way, as the objects
    // that follow depend on it.
    void DrawGroup(const HUL_DATA_SHADING_GROUP_OBJ& group, int depth)
    {
        if (!group.hasMatrix) {
            DrawObjects(group.objects, depth + 1);
            return;
        }
        double saved[6];
        std::copy_n(m_replay, 6, saved);
        HULMultiplyMatrix(group.matrix, saved, m_replay);
        if (std::all_of(m_replay, m_replay + 6, [](double v) { return std::isfinite(v); }))
            DrawObjects(group.objects, depth + 1);
        std::copy_n(saved, 6, m_replay);
    }

    int32_t FontId(const HUL_DATA_TEXT_OBJ& text)
    {
        // The face is chosen in order: the text's own name, the font's substitute, the font's base
        // name, then Arial.
        std::u16string face = text.faceName;
        if (face.empty())
            if (const HUL_DATA_FONT* font = m_fonts.Find(text.fontObjectNumber))
                face = !font->substituteFace.empty() ? font->substituteFace : font->baseName;
        if (face.empty())
            face = u"Arial";
        // Cut before the key is built, so that names which differ only after unit 127 share one
        // id, just as their records would be equal.
        face.resize(std::min<size_t>(face.size(), 127));
        // The bold mark becomes part of the key, so the regular and bold forms of a face get
        // separate ids.
        const std::u16string key = face + (text.bold ? u"\x01" : u"");
        const auto found = m_fontIds.find(key);
        if (found != m_fontIds.end())
            return found->second;
        FontRecord record {};
        std::copy(face.begin(), face.end(), record.faceName);
        record.bold = text.bold;
        const int32_t id = m_page->UseFont(&record);
        m_fontIds.emplace(key, id);
        return id;
    }

    // Joins neighbouring glyphs on one line into runs, each with a single origin, and adds a run
    // whenever the next glyph does not follow on. Font, size and colour are the same for all runs
    // of the object.
    void DrawText(const HUL_DATA_TEXT_OBJ& text)
    {
        // In PDF, render mode 7 only adds the glyphs to the clip path and paints nothing.
        if (text.renderMode == 7 || text.renderMode < 0 || text.glyphs.empty())
            return;
        // The vertical size counts; the horizontal one stands in when it is zero. A result that is
        // zero or not finite becomes 1, so that the text is still recorded and the limits below
        // stay usable.
        double size = std::fabs(text.fontSizeY) > 0 ? std::fabs(text.fontSizeY) : std::fabs(text.fontSizeX);
        size *= Scale();
        if (!std::isfinite(size) || size <= 0)
            size = 1;
        // Modes 1 and 5 only stroke the glyphs (both leave 1 modulo 4) and take the stroke colour;
        // the rest take the fill colour.
        const int32_t* colour = text.renderMode % 4 == 1 ? text.stroke : text.fill;
        TextRecord run {};
        run.fontId = FontId(text);
        run.size = size;
        // The first channel goes into the lowest byte: 255, 128, 0 packs to 0x0080FF.
        run.color = Channel(colour[0]) | Channel(colour[1]) << 8 | Channel(colour[2]) << 16;
        run.originFlag = 1;
        run.codeKind = 1;
        size_t length = 0;
        double lastX = 0, lastY = 0;
        // Five percent of the text size, but at least half a unit. Size 12 is about 42.3 units
        // high, so the tolerance is about 2.1 units and the gap limit about 84.7.
        const double tolerance = std::max(0.5, size * kPointToUnits * 0.05);
        const double gapLimit = size * kPointToUnits * 2.0;
        // Adds the run gathered so far, if there is one, and empties it. The origin is left stale
        // and is set again when the next run starts.
        auto flush = [&] {
            if (length > 0) {
                run.text[length] = u'\0';
                m_page->AddText(&run, nullptr);
            }
            length = 0;
        };
        for (const HUL_DATA_GLYPH& glyph : text.glyphs) {
            char16_t units[16];
            char16_t* end = units;
            // The list of code points ends at its first zero. Control characters below 0x20 are
            // dropped, and a glyph left with no units takes no part in the run, not even as the
            // last position.
            for (uint32_t value : glyph.unicode) {
                if (value == 0)
                    break;
                if (value >= 0x20)
                    end = AppendUnits(value, end);
            }
            const size_t count = size_t(end - units);
            if (count == 0)
                continue;
            double x = 0, y = 0;
            ToUnits(glyph.x, glyph.y, &x, &y);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // lastX is where the previous glyph starts, not where it ends, so the gap limit covers
            // that glyph's own width too. A glyph that steps back, changes line or would overfill
            // the record starts a new run; its units stay together.
            const bool continues = length > 0 && std::fabs(y - lastY) <= tolerance && x >= lastX - tolerance &&
                                   x - lastX <= gapLimit && length + count <= kRunUnits;
            if (!continues) {
                flush();
                run.originX = x;
                run.originY = y;
            }
            std::copy_n(units, count, run.text + length);
            length += count;
            lastX = x;
            lastY = y;
        }
        // The last run has no following glyph to flush it.
        flush();
    }

    // Turns the linked path operators into segments in page units, replay included. Call it with
    // an empty vector, and do not grow the vector afterwards, because the segments point at one
    // another inside it.
    void Segments(const __HULLINE* lines, std::vector<PathSegment>& out) const
    {
        double currentX = 0, currentY = 0;
        size_t guard = 0;
        // The count stops a list that is linked into a circle after 1,048,576 entries.
        for (const __HULLINE* line = lines; line && guard < (size_t(1) << 20); line = line->next, ++guard) {
            const double* p = line->points;
            if (__HULLINE::PointCount(line->kind) > 0 && !p)
                continue;
            PathSegment s {};
            double c[6];
            switch (line->kind) {
            case HUL_GRAOP_MOVE:
            case HUL_GRAOP_LINE:
                s.type = line->kind == HUL_GRAOP_MOVE ? kSegmentMove : kSegmentLine;
                ToUnits(p[0], p[1], &s.p[0], &s.p[1]);
                // The current point is kept in source coordinates, since a following curve puts it
                // through ToUnits itself.
                currentX = p[0];
                currentY = p[1];
                break;
            case HUL_GRAOP_CURVE:
            case HUL_GRAOP_CURVE_V:
            case HUL_GRAOP_CURVE_Y:
                // The shorter PDF curves are widened to a full cubic: the V form takes the current
                // point as its first control point, the Y form uses its end point as the second.
                if (line->kind == HUL_GRAOP_CURVE)
                    std::copy_n(p, 6, c);
                else if (line->kind == HUL_GRAOP_CURVE_V)
                    c[0] = currentX, c[1] = currentY, c[2] = p[0], c[3] = p[1], c[4] = p[2], c[5] = p[3];
                else
                    c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3], c[4] = p[2], c[5] = p[3];
                s.type = kSegmentCubic;
                for (int k = 0; k < 3; ++k)
                    ToUnits(c[2 * k], c[2 * k + 1], &s.p[2 * k], &s.p[2 * k + 1]);
                currentX = c[4];
                currentY = c[5];
                break;
            case HUL_GRAOP_RECT: {
                // Four corners: the replay may turn the rectangle.
                const double corners[4][2] = {{p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
                // Position and size 10, 20, 30, 5 give the corners (10, 20), (40, 20), (40, 25)
                // and (10, 25). The close is added by the push after the switch, and the current
                // point returns to the first corner.
                for (int k = 0; k < 4; ++k) {
                    PathSegment corner {};
                    corner.type = k == 0 ? kSegmentMove : kSegmentLine;
                    ToUnits(corners[k][0], corners[k][1], &corner.p[0], &corner.p[1]);
                    out.push_back(corner);
                }
                s.type = kSegmentClose;
                currentX = p[0];
                currentY = p[1];
                break;
            }
            case HUL_GRAOP_CLOSE:
                s.type = kSegmentClose;
                break;
            default:
                continue;
            }
            out.push_back(s);
        }
        // Linked only now, because push_back may move the elements while the vector grows and
        // leave earlier pointers dangling.
        for (size_t k = 0; k < out.size(); ++k)
            out[k].next = k + 1 < out.size() ? &out[k + 1] : nullptr;
    }

    void DrawPath(const HUL_DATA_PATH_OBJ& source)
    {
        // Role 2 strokes, 3 fills and 4 does both. A part painted with a pattern is left out, so
        // role 4 with a fill pattern is recorded as a plain stroke, mode 2.
        const bool fill = (source.paintRole == 3 || source.paintRole == 4) && !source.fillPattern;
        const bool stroke = (source.paintRole == 2 || source.paintRole == 4) && !source.strokePattern;
        if ((!fill && !stroke) || !source.lines)
            return;
        std::vector<PathSegment> shape, clip;
        Segments(source.lines, shape);
        if (shape.empty())
            return;
        const HUL_DATA_STATE* state = source.state;
        PathRecord record {};
        record.paintMode = fill && stroke ? 4 : fill ? 3 : 2;
        record.winding = source.fillRule == 0 ? 0 : 1;
        // -1 means no dash. Together with the full opacity below it is what a path without a state
        // keeps.
        record.dash1 = record.dash2 = record.dashOffset = -1;
        record.brushOpacity = record.penOpacity = 1;
        if (state) {
            const double scale = Scale() * kPointToUnits;
            record.lineWidth = std::isfinite(state->lineWidth) ? state->lineWidth * scale : 0;
            for (int k = 0; k < 3; ++k) {
                record.brush[k] = uint8_t(Channel(state->fill[k]));
                record.pen[k] = uint8_t(Channel(state->stroke[k]));
            }
            record.brushOpacity = state->fillAlpha;
            record.penOpacity = state->strokeAlpha;
            record.lineStyle40 = state->lineJoin;
            record.lineStyle44 = state->lineCap;
            // A missing second length repeats the first and a missing offset is 0: a dash of 3
            // with nothing more becomes about 10.6 on, 10.6 off at a scale of 3.53.
            if (state->dash[0] != -1) {
                record.dash1 = state->dash[0] * scale;
                record.dash2 = state->dash[1] != -1 ? state->dash[1] * scale : record.dash1;
                record.dashOffset = state->dash[2] != -1 ? state->dash[2] * scale : 0;
            }
            const HUL_DATA_CLIP* c = state->clip;
            // Only a clip of kind 1 whose first object is a path is used; otherwise the path is
            // drawn unclipped.
            const HUL_DATA_OBJ* member = c && c->kind == 1 ? c->objects.GetAt(0) : nullptr;
            if (member && member->kind == HUL_DATA_PATH)
                Segments(static_cast<const HUL_DATA_PATH_OBJ*>(member)->lines, clip);
        }
        // The record points into the two local vectors, so they have to stay untouched until Draw
        // returns.
        record.shape = shape.data();
        record.clip = clip.empty() ? nullptr : clip.data();
        m_page->Draw(&record);
    }

    // The image's unit square placed on the page: an axis-aligned rectangle
    // (a turned image takes its bounding box), flipped when its top row lies
    // below its bottom row; its pixels or JPEG bytes with their digest.
    void DrawImage(const HUL_DATA_IMAGE_OBJ& image)
    {
        if (image.width <= 0 || image.height <= 0)
            return;
        double m[6];
        // The image's own matrix acts first and the replay second, so an image in a repeated form
        // moves with it.
        HULMultiplyMatrix(image.ctm, m_replay, m);
        double corners[3][2];
        const double unit[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int k = 0; k < 3; ++k) {
            const double x = unit[k][0], y = unit[k][1];
            corners[k][0] = (m[0] * x + m[2] * y + m[4]) * m_unit * kPointToUnits;
            corners[k][1] = -(m[1] * x + m[3] * y + m[5]) * m_unit * kPointToUnits;
        }
        // The fourth corner of the parallelogram follows from the other three: (0, 0), (10, 0) and
        // (0, -20) give (10, -20).
        const double far[2] = {corners[1][0] + corners[2][0] - corners[0][0], corners[1][1] + corners[2][1] - corners[0][1]};
        ImageRecord record {};
        record.rect[0] = std::min({corners[0][0], corners[1][0], corners[2][0], far[0]});
        record.rect[2] = std::max({corners[0][0], corners[1][0], corners[2][0], far[0]});
        record.rect[1] = std::min({corners[0][1], corners[1][1], corners[2][1], far[1]});
        record.rect[3] = std::max({corners[0][1], corners[1][1], corners[2][1], far[1]});
        for (double v : record.rect)
            if (!std::isfinite(v))
                return;
        // Image row 0 (the top) lies at v = 1: below the bottom row, the image is upside down.
        record.flip = corners[2][1] > corners[0][1] ? 1 : 0;
        record.opacity = image.state && std::isfinite(image.state->fillAlpha) ? image.state->fillAlpha : 1.0;

        // Declared out here, like held below, because the record keeps a pointer to it until the
        // image is added.
        ClipRect clip {};
        const bool clipped = ClipBounds(image.state, clip);
        std::shared_ptr<const HeldBitmap> held;
        // Sources are tried in order: the object's JPEG bytes, the pixels already decoded with the
        // page data, then the decoder. An image without an object number brings its own header and
        // bits. Sizes are held to INT32_MAX because the record's lengths are 32-bit signed.
        if (image.objectNumber > 0 && HUL_GetJpegImageBytes(m_source, image.objectNumber, kMaxImageBytes, &m_jpeg) &&
            !m_jpeg.empty() && m_jpeg.size() <= size_t(INT32_MAX)) {
            record.kind = kImageDataJpeg;
            record.bits = m_jpeg.data();
            record.bitsLength = int32_t(m_jpeg.size());
            if (!m_document->DigestBuffer(m_jpeg.data(), record.bitsLength, record.digest))
                return;
        } else if (image.objectNumber > 0 && (held = PageDataBitmap(image.objectNumber))) {
            record.kind = kImageDataBitmap;
            record.header = held->header.data();
            record.headerLength = int32_t(held->header.size());
            record.bits = held->rows.data();
            record.bitsLength = int32_t(held->rows.size());
            std::memcpy(record.digest, held->digest, 16);
        } else {
            const uint8_t* header = nullptr;
            const uint8_t* bits = nullptr;
            size_t headerBytes = 0, bitsBytes = 0;
            if (image.objectNumber > 0) {
                const PdfDibHeader* dib = nullptr;
                if (!HUL_DecodePageImage(m_source, m_sourcePage, image.objectNumber, 0, &dib, &bits) || !dib || !bits)
                    return;
                header = reinterpret_cast<const uint8_t*>(dib);
                // A palette count of zero means the full table for up to 8 bits and none above: 8
                // bits give 256 entries of 4 bytes, or 1024 bytes after the header. Larger counts
                // are cut to 256.
                const int64_t palette = dib->colorsUsed != 0 ? int64_t(dib->colorsUsed)
                                        : dib->bitCount <= 8   ? int64_t(1) << dib->bitCount
                                                               : 0;
                headerBytes = sizeof(PdfDibHeader) + 4 * size_t(std::min<int64_t>(palette, 256));
                const int64_t height = dib->height < 0 ? -int64_t(dib->height) : int64_t(dib->height);
                // Bitmap rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which
                // round up to 8 words, or 32 bytes. The sum is done in 64 bits and checked before
                // it becomes a length.
                const int64_t stride = (int64_t(dib->width) * dib->bitCount + 31) / 32 * 4;
                if (dib->width <= 0 || stride <= 0 || stride * height > int64_t(INT32_MAX))
                    return;
                bitsBytes = size_t(stride * height);
            } else {
                header = image.header.data();
                headerBytes = image.header.size();
                bits = image.bits.data();
                bitsBytes = image.bits.size();
            }
            if (!header || !bits || headerBytes > size_t(INT32_MAX) || bitsBytes > size_t(INT32_MAX))
                return;
            record.kind = kImageDataBitmap;
            record.header = header;
            record.headerLength = int32_t(headerBytes);
            record.bits = bits;
            record.bitsLength = int32_t(bitsBytes);
            if (!BitmapDigest(header, headerBytes, bits, bitsBytes, record.digest))
                return;
        }
        if (clipped)
            record.clip = &clip;
        // The held form passes shared ownership along, so the rows can outlive this drawer; the
        // other passes plain pointers only.
        if (held)
            m_page->AddImageHeld(&record, held);
        else
            m_page->AddImage(&record);
    }

    // A bitmap of the page data handed to print capture with its digest: its
    // rows moved out of the page data, which is the job's to read and has no
    // other use for them, so that capture may code them after the page
    // without a copy. The page's other uses of the image share it.
    struct HeldBitmap {
        std::vector<uint8_t> header;
        std::vector<uint8_t> rows;
        uint8_t digest[16] = {};
    };

    // The digest covers the header with its palette and the digest of the
    // rows (the rows are not copied for it).
    bool BitmapDigest(const uint8_t* header, size_t headerBytes, const uint8_t* bits, size_t bitsBytes,
                      uint8_t out[16])
    {
        uint8_t rowsDigest[kRowsDigestBytes];
        if (!RowsDigest(bits, bitsBytes, rowsDigest))
            return false;
        // Header and palette take part so that equal rows with different sizes or colours do not
        // pass for the same image.
        std::vector<uint8_t> digestBytes(header, header + headerBytes);
        digestBytes.insert(digestBytes.end(), rowsDigest, rowsDigest + kRowsDigestBytes);
        return m_document->DigestBuffer(digestBytes.data(), int32_t(digestBytes.size()), out) != 0;
    }

    // The pixels the page data decoded while the page was read, as the
    // page's decoder gives them (1 or 24 bits, bottom row first, two palette
    // entries for 1 bit), so that an image is not decoded twice. Masks and
    // other depths go through the decoder.
    std::shared_ptr<const HeldBitmap> PageDataBitmap(int32_t objectNumber)
    {
        // Must come first: the first use moves the rows out of the page data, so a second look
        // there would find them empty and send the image to the decoder.
        if (const auto known = m_held.find(objectNumber); known != m_held.end())
            return known->second;
        const CHULImageResMap::Map* map = m_images.GetMap();
        const auto found = map ? map->find(objectNumber) : CHULImageResMap::Map::const_iterator();
        HUL_DATA_IMAGEDATA* data = map && found != map->end() ? found->second : nullptr;
        if (!data || data->isMask != 0 || data->header.size() < sizeof(PdfDibHeader) || data->bits.empty())
            return nullptr;
        PdfDibHeader dib;
        // Copied out because a byte vector cannot be read as a header in place without regard to
        // alignment, and because colorsUsed is changed below without touching the page data.
        std::memcpy(&dib, data->header.data(), sizeof dib);
        if (dib.bitCount != 1 && dib.bitCount != 24)
            return nullptr;
        const size_t paletteBytes = dib.bitCount == 1 ? 8 : 0;
        const int64_t height = dib.height < 0 ? -int64_t(dib.height) : int64_t(dib.height);
        const int64_t stride = (int64_t(dib.width) * dib.bitCount + 31) / 32 * 4;
        // The stored rows must match the header exactly: 100 by 50 pixels at 1 bit need 16 bytes a
        // row, 800 in all. On a mismatch null is returned and the caller turns to the decoder.
        if (dib.width <= 0 || data->header.size() < sizeof dib + paletteBytes || stride * height > int64_t(INT32_MAX) ||
            data->bits.size() != size_t(stride * height))
            return nullptr;
        // States the palette actually copied, two entries or none, whatever the page data said;
        // the digest covers this value.
        dib.colorsUsed = dib.bitCount == 1 ? 2 : 0;
        auto held = std::make_shared<HeldBitmap>();
        const auto* raw = reinterpret_cast<const uint8_t*>(&dib);
        held->header.assign(raw, raw + sizeof dib);
        held->header.insert(held->header.end(), data->header.begin() + sizeof dib,
                            data->header.begin() + std::ptrdiff_t(sizeof dib + paletteBytes));
        // Taken before the rows are moved, so that a failure leaves the page data whole for the
        // decoder path.
        if (!BitmapDigest(held->header.data(), held->header.size(), data->bits.data(), data->bits.size(),
                          held->digest))
            return nullptr;
        held->rows = std::move(data->bits);
        // Leaves the page data plainly empty, with its size in step, after the move.
        data->bits.clear();
        data->bitsSize = 0;
        m_held.emplace(objectNumber, held);
        return held;
    }

    // The digest of an image's rows: their 128-bit XXH3 hash, in one pass
    // over the rows. It only tells the job's images apart (nothing stored
    // holds it), so its form is the printer side's.
    static bool RowsDigest(const uint8_t* bits, size_t length, uint8_t out[kRowsDigestBytes])
    {
        XXH128_canonical_t canonical;
        // The canonical form has a fixed byte order, so the digest bytes do not depend on the
        // machine.
        XXH128_canonicalFromHash(&canonical, XXH3_128bits(bits, length));
        static_assert(sizeof canonical.digest == kRowsDigestBytes);
        std::memcpy(out, canonical.digest, kRowsDigestBytes);
        return true;
    }

    // The bounding box of a state's clip path in page units.
    bool ClipBounds(const HUL_DATA_STATE* state, ClipRect& out) const
    {
        const HUL_DATA_CLIP* c = state ? state->clip : nullptr;
        const HUL_DATA_OBJ* member = c && c->kind == 1 ? c->objects.GetAt(0) : nullptr;
        if (!member || member->kind != HUL_DATA_PATH)
            return false;
        // Segments applies the current replay, so the box lies in the same page units as the image
        // rectangle.
        std::vector<PathSegment> segments;
        Segments(static_cast<const HUL_DATA_PATH_OBJ*>(member)->lines, segments);
        bool any = false;
        for (const PathSegment& s : segments) {
            // Curves count with their control points. The curve lies within their hull, so the box
            // may be larger than the clip but does not cut into it. Close segments carry no point.
            const int points = s.type == kSegmentCubic ? 3 : s.type == kSegmentMove || s.type == kSegmentLine ? 1 : 0;
            for (int k = 0; k < points; ++k) {
                const double x = s.p[2 * k], y = s.p[2 * k + 1];
                if (!std::isfinite(x) || !std::isfinite(y))
                    continue;
                // The first finite point sets the box; starting from the zeroed rectangle would
                // pull the page origin in. With no such point the result is false and the image
                // goes unclipped.
                out.x0 = any ? std::min(out.x0, x) : x;
                out.x1 = any ? std::max(out.x1, x) : x;
                out.y0 = any ? std::min(out.y0, y) : y;
                out.y1 = any ? std::max(out.y1, y) : y;
                any = true;
            }
        }
        return any;
    }

    static constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

    CPrnPage* m_page;
    const CHULFontResMap& m_fonts;
    double m_unit;
    CPrnDoc* m_document;
    CDLDoc* m_source;
    CDLPage* m_sourcePage;
    const CHULImageResMap& m_images;
    // Backs the record's bits for a JPEG image and is refilled by the next one.
    std::vector<uint8_t> m_jpeg;
    // The page data's bitmaps handed over, by object number.
    std::map<int32_t, std::shared_ptr<const HeldBitmap>> m_held;
    // The identity, except while a repeated form or a group with a matrix is being drawn; both put
    // the old value back.
    double m_replay[6] = {1, 0, 0, 1, 0, 0};
    std::map<const HUL_DATA_OBJ*, const HUL_DATA_FORM_OBJ*> m_formsDrawn;
    std::map<std::u16string, int32_t> m_fontIds;
};

// Box corners may come in either order, hence the absolute differences. A page of 595 by 842
// points with a user unit of 1 measures about 2099 by 2970 units.
void PageSize(CDLPage* page, double* width, double* height, double* unit)
{
    const double* box = page->HasCropBox() ? page->GetCropBox() : page->GetMediaBox();
    double w = std::fabs(box[2] - box[0]), h = std::fabs(box[3] - box[1]);
    if (!std::isfinite(w) || !std::isfinite(h))
        w = h = 0;
    // Brings the angle into 0 to 359 before counting quarter turns: -90 becomes 270, which is
    // three quarters, and an odd number swaps width and height.
    if (((page->GetRotate() % 360 + 360) % 360 / 90) % 2 == 1)
        std::swap(w, h);
    *unit = page->GetUserUnit() > 0 && std::isfinite(page->GetUserUnit()) ? page->GetUserUnit() : 1.0;
    *width = w * *unit * kPointToUnits;
    *height = h * *unit * kPointToUnits;
}

// The PDF kernel for one job.
struct KernelScope {
    KernelScope() { started = HUL_Initialize(nullptr, nullptr) == 0; }
    // The document is destroyed before the kernel it came from, on the early returns of PrintPdf
    // as well.
    ~KernelScope()
    {
        if (doc)
            HUL_DestroyDoc(&doc);
        HUL_Destroy();
    }
    bool started = false;
    CDLDoc* doc = nullptr;
};

}  // namespace

// Reads the PDF page by page into a print document and saves it once all pages are through.
// Trouble with the input gives code -2; codes from print capture are passed on as they are, and
// the first one that is not 0 ends the work.
JobOutcome PrintPdf(const std::string& pdfPath, const printjob::PrintConfig& config)
{
    JobOutcome outcome;
    if (config.destFile.empty()) {
        outcome.code = -2;
        outcome.message = "QUIRPRINTER.ini names no DestFile";
        return outcome;
    }
    KernelScope kernel;
    const std::u16string path = platform::Utf8ToUtf16(pdfPath).value_or(u"");
    if (!kernel.started || HUL_CreateDoc(&kernel.doc) != 0 || !kernel.doc) {
        outcome.code = -2;
        outcome.message = "the PDF reader could not be started";
        return outcome;
    }
    IHULDoc* source = kernel.doc;
    // A path that did not convert from UTF-8 is empty here and is refused like a file that cannot
    // be opened.
    if (path.empty() || !source->OpenFile(path.c_str()) || HUL_IsPasswordMissing(kernel.doc)) {
        outcome.code = -2;
        outcome.message = "the printed job is not a readable PDF document";
        return outcome;
    }
    const int32_t count = source->GetPageCount();
    if (count < 1) {
        outcome.code = -2;
        outcome.message = "the printed job has no pages";
        return outcome;
    }
    CPrnBuilder* builder = PrintToQUIR();
    if (!builder) {
        outcome.code = kPrintNoKernel;
        outcome.message = "print capture could not be started";
        return outcome;
    }
    JobRecord record {};
    CPrnDoc* document = builder->NewDocument(&record);
    JobSettings settings;
    FillJobSettings(config, settings);
    // A missing document becomes an error code, which keeps BeginJob, the page loop and the save
    // from running on null.
    int32_t code = document ? document->Create() : kPrintNoBuilderFile;
    if (code == 0)
        document->BeginJob(&settings);
    // The page records go out beside the pages and the save; all are sent
    // before this returns.
    PageReports reports(settings.jobId);
    for (int32_t n = 1; code == 0 && n <= count; ++n) {
        CDLPage* page = source->GetPage(n);
        // Fresh containers for each page; the drawer below only refers to them and is gone before
        // they are.
        CHULDataObjs objects;
        CHULFontResMap fonts;
        CHULImageResMap images;
        if (!page || !HUL_GetPageData(page, &objects, &fonts, &images)) {
            if (page)
                HUL_ReleaseReadPage(page);
            code = -2;
            outcome.message = "page " + std::to_string(n) + " of the printed job cannot be read";
            break;
        }
        double width = 0, height = 0, unit = 1;
        PageSize(page, &width, &height, &unit);
        // Page units of a page beyond 100 metres are cut there.
        width = std::clamp(width, 0.0, 1e6);
        height = std::clamp(height, 0.0, 1e6);
        // The clamp to 1e6 keeps the rounded size well within 32 bits.
        CPrnPage* printed = document->NewPage(0, 0, int32_t(std::lround(width)), int32_t(std::lround(height)));
        code = printed->StartPage();
        if (code == 0) {
            // The drawer lives in this inner block because it holds the source page, which is
            // released just after. Bitmaps passed on as held survive it through their shared
            // pointers.
            CPageDrawer drawer(printed, fonts, images, unit, document, kernel.doc, page);
            drawer.DrawObjects(objects, 0);
            code = printed->EndPage();
        }
        HUL_ReleaseReadPage(page);
        ++outcome.pages;
        reports.Page(n, count);
    }
    // A job that failed on a page is not saved, and its earlier message stays as it was.
    if (code == 0) {
        code = document->FinalSave();
        if (code != 0)
            outcome.message = "the book could not be saved (code " + std::to_string(code) + ")";
    }
    // The document goes before the builder that made it. At the return, reports is destroyed ahead
    // of kernel and waits for the remaining page records, so the caller may then send the end
    // record.
    builder->DeleteDocument(document);
    builder->Release();
    outcome.code = code;
    return outcome;
}

}  // namespace printerside
