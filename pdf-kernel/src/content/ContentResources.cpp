// The page data collector: records, state records, fonts and images.
#include "content/ContentResources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "content/DecodedImages.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "content/Shading.h"
#include "content/TextRecordChunks.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfDib.h"
#include "hul/PdfFont.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFunction.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfHelpers.h"
#include "writer/ContentResourceRef.h"
#include "writer/TextRunList.h"

namespace {

// Collects what a page draws as data records in drawing order. The Add methods build a record,
// attach a graphics state record shared until the state is marked dirty, and append the record to
// the object list. The contents of forms, patterns and shading groups are gathered in nested
// collectors, and the records point into those, so the nested collectors are kept until Clear.
// Fonts and images are recorded once per object number and merged upwards from nested collectors.
// Pointers handed out stay valid until Clear, which also returns text records to a shared store.
int32_t ByteOf(double v)
{
    // Values outside 0..1 are clamped, and the product is cut, not rounded: 0.5 gives 127 and 1
    // gives 255.
    return static_cast<int32_t>(std::clamp(v, 0.0, 1.0) * 255);
}

// Widens byte by byte without decoding; ASCII names come out unchanged.
std::u16string WideOf(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// The parts keep the order PdfMatrixDecompose writes them in. AddShading relies on it: parts 0 and
// 3 are used as scales and part 1 as an angle in radians.
void Decompose(const double m[6], double out[6])
{
    const PdfMatrix matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
    PdfMatrixDecompose(&matrix, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
}

// Copies a bitmap's header with its palette and its rows; false (both
// cleared) when it has none or memory runs out.
bool CopyDataBitmap(const CSLBitmap& bitmap, std::vector<uint8_t>* header, std::vector<uint8_t>* bits)
{
    // Cleared before the checks, so a caller that ignores the result finds both empty after a
    // failure.
    header->clear();
    bits->clear();
    if (bitmap.header == nullptr || bitmap.bits == nullptr)
        return false;
    const int64_t stride = DibStride(bitmap.header->width, bitmap.header->bitCount);
    // A negative height marks rows stored top first. It is widened before the sign is changed, as
    // the smallest 32-bit value has no positive counterpart in 32 bits.
    const int64_t rows = bitmap.header->height < 0 ? -int64_t{bitmap.header->height} : bitmap.header->height;
    if (stride <= 0 || stride * rows > kMaxDibBytes)
        return false;
    const auto* start = reinterpret_cast<const uint8_t*>(bitmap.header);
    // The palette follows the header in memory, four bytes an entry, so both are copied in one go:
    // 256 entries add 1024 bytes.
    const size_t headerBytes = sizeof(PdfDibHeader) + 4 * static_cast<size_t>(DibPaletteCount(bitmap.header));
    try {
        header->assign(start, start + headerBytes);
        bits->assign(bitmap.bits, bitmap.bits + stride * rows);
    } catch (const std::bad_alloc&) {
        // The header may already be copied when the rows fail, so both are emptied to keep them in
        // step.
        header->clear();
        bits->clear();
        return false;
    }
    return true;
}

// Rows bottom row first, flipped straight from the source into a copy held
// by the caller (its header with room for the palette); false, with both
// cleared, when the rows cannot be held.
bool FlipIntoCopy(const PdfDibHeader* source, const uint8_t* rows, std::vector<uint8_t>* header,
                  std::vector<uint8_t>* bits)
{
    const int64_t stride = DibStride(source->width, source->bitCount);
    const int64_t height = source->height < 0 ? -int64_t{source->height} : source->height;
    // Leaves without touching the vectors; the callers clear both before they call.
    if (stride <= 0 || stride * height > kMaxDibBytes)
        return false;
    try {
        // Both buffers get their full size first, because the flip writes through raw pointers
        // into them.
        header->resize(sizeof(PdfDibHeader) + 4 * static_cast<size_t>(DibPaletteCount(source)));
        bits->resize(static_cast<size_t>(stride * height));
    } catch (const std::bad_alloc&) {
        header->clear();
        bits->clear();
        return false;
    }
    if (!DibFlipVerticalInto(source, rows, reinterpret_cast<PdfDibHeader*>(header->data()), bits->data())) {
        header->clear();
        bits->clear();
        return false;
    }
    return true;
}

// The image's rows bottom row first, as FlipImage makes them, copied for the
// decoded-image store: rows of plain pixels are flipped straight into the
// copy, without the image's own flipped bitmap in between.
bool CopyFlippedImage(CSLImage* image, std::vector<uint8_t>* header, std::vector<uint8_t>* bits)
{
    // The colours mapped first, as FlipImage maps them (once: a second call
    // finds nothing pending).
    if (image->m_pSourceHeader != nullptr)
        image->DoColorMap(image->m_pSourceHeader->width, image->m_pSourceHeader->height);
    // An image with a flipped bitmap already made, or with encoded data, goes through FlipImage
    // and has that result copied. Other images take the direct way below.
    if (image->m_flippedImage.header != nullptr || image->m_encodedData) {
        image->FlipImage();
        return CopyDataBitmap(image->m_flippedImage, header, bits);
    }
    header->clear();
    bits->clear();
    // The order matters: LoadPendingPixels runs before m_pData is tested, so the test sees the
    // pixels that call may have brought in.
    if (image->m_pBmpInfo == nullptr || !image->LoadPendingPixels() || image->m_pData == nullptr)
        return false;
    return FlipIntoCopy(image->m_pBmpInfo, image->m_pData, header, bits);
}

// The box of a rectangle under a matrix: smaller x, smaller y, larger x, larger y.
void MapBox(const double m[6], const double box[4], double out[4])
{
    PdfMatrixTransformRect(PdfMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, box, out);
    // The transformed rectangle comes with its larger y second, so the two y values change places.
    // The unit square under [200 0 0 100 50 60] ends as 50, 60, 250, 160.
    std::swap(out[1], out[3]);
}

void FillFunctionInfo(const CSLShading* shading, const CSLFunctionSet& fn, double t0, double t1,
                      HUL_DATA_FUNCTION_INFO* out)
{
    // The counts, domain and range are those of the first function, even when the set holds
    // several; the colours below come from evaluating the whole set.
    if (const CPdfFunction* first = fn.First()) {
        out->inputs = first->GetInputCount();
        out->outputs = first->GetOutputCount();
        first->GetDomain(out->domain);
        first->GetRange(out->range);
    }
    const CPdfColorSpace* space = shading->GetColorSpace();
    if (space == nullptr || fn.Count() == 0)
        return;
    // The set is evaluated at the two ends of the parameter range, giving the start colour at t0
    // and the end colour at t1, as bytes.
    const double ts[2] = {t0, t1};
    int32_t* colours[2] = {out->startColor, out->endColor};
    for (int i = 0; i < 2; ++i) {
        double values[32] = {};
        fn.Eval(&ts[i], values);
        double rgb[3] = {0, 0, 0};
        space->GetRGB(values, rgb, false);
        for (int c = 0; c < 3; ++c)
            colours[i][c] = ByteOf(rgb[c]);
    }
}

// The bounding box of a line list's points (a rectangle by its corners).
void LinesBox(const __HULLINE* line, double out[4])
{
    // The first point sets all four sides, so the box does not stretch to the origin. A list
    // without points leaves the output untouched.
    bool first = true;
    auto add = [&](double x, double y) {
        if (first) {
            out[0] = out[2] = x;
            out[1] = out[3] = y;
            first = false;
        }
        out[0] = std::min(out[0], x);
        out[1] = std::min(out[1], y);
        out[2] = std::max(out[2], x);
        out[3] = std::max(out[3], y);
    };
    for (; line != nullptr; line = line->next) {
        if (line->points == nullptr)
            continue;
        // A rectangle holds a corner, a width and a height, so the opposite corner is worked out.
        // Negative sizes come out ordered: 10, 20, -5, 8 gives the box 5, 20, 10, 28.
        if (line->kind == HUL_GRAOP_RECT) {
            add(line->points[0], line->points[1]);
            add(line->points[0] + line->points[2], line->points[1] + line->points[3]);
            continue;
        }
        // PointCount counts single coordinates, hence the step of two. Control points are added
        // like end points, so the box of a curve may be larger than the curve.
        for (int32_t i = 0; i + 1 < __HULLINE::PointCount(line->kind); i += 2)
            add(line->points[i], line->points[i + 1]);
    }
}

bool IsPatternSpace(const CPdfColorSpace* space)
{
    return space != nullptr && space->GetFamily() == PDFCS_PATTERN;
}


// The image's mask bottom row first, as PrepareMask and FlipMask make it,
// copied for the decoded-image store and the records: flipped straight from
// the mask's rows into the copy when the image holds no flipped mask yet.
bool CopyFlippedMask(CSLImage* image, std::vector<uint8_t>* header, std::vector<uint8_t>* bits)
{
    // Must come first, as the mask fields tested below are read after it has set them up.
    image->PrepareMask();
    if (image->m_flippedMask.header != nullptr)
        return CopyDataBitmap(image->m_flippedMask, header, bits);
    header->clear();
    bits->clear();
    if (image->m_pMaskHeader == nullptr || image->m_pMaskBits == nullptr)
        return false;
    return FlipIntoCopy(image->m_pMaskHeader, image->m_pMaskBits, header, bits);
}
}  // namespace

CPdfContentResources::CPdfContentResources() = default;

CPdfContentResources::~CPdfContentResources()
{
    Clear();
}

// The new record is owned by m_owned and the caller gets a plain pointer. Growing the vector moves
// the owning pointers and not the records, so the address holds until Clear.
template <class T>
T* CPdfContentResources::Make()
{
    auto record = std::make_unique<T>();
    T* raw = record.get();
    m_owned.push_back(std::move(record));
    return raw;
}

// Empties the collector for another page. Pointers and object lists obtained from it earlier must
// not be used afterwards.
void CPdfContentResources::Clear()
{
    // Gives back the references AddImage took, before the map that lists the images is emptied.
    for (auto& [image, number] : m_inlineImageNumbers)
        image->Release();
    m_inlineImageNumbers.clear();
    // The lists of plain pointers go first, then the nested collectors and records they point to.
    m_objects.clear();
    m_clipText.clear();
    m_named.clear();
    m_shadingGroups.clear();
    m_kept.clear();
    m_owned.clear();
    // The text records go back to the store for the next pages.
    for (auto& chunk : m_textChunks)
        CPdfTextRecordChunks::Get().Give(std::move(chunk));
    m_textChunks.clear();
    m_textsUsed = 0;
    m_copiedNames.clear();
    // Without this reset AddFont would take the first font of the next page for one already
    // recorded if it had the same number.
    m_lastFontNumber = 0;
    m_clips.clear();
    m_states.clear();
    m_fonts.clear();
    m_allFonts.clear();
    m_images.clear();
    m_allImages.clear();
    m_fontRecords.clear();
    m_imageRecords.clear();
    // With m_states empty, the next AttachState builds a new record even when the state is not
    // dirty.
    m_currentState = nullptr;
    m_fillPattern = m_strokePattern = nullptr;
}

// Opens a level in the list of clipping text; PopClipMarker later drops the texts added since.
void CPdfContentResources::PushClipMarker()
{
    m_clipText.push_back(&m_marker);
}

void CPdfContentResources::PopClipMarker()
{
    // Removes entries back to and including the nearest marker: marker, A, marker, B, C becomes
    // marker, A. Without a marker the list ends up empty.
    while (!m_clipText.empty()) {
        const bool marker = m_clipText.back()->kind == HUL_DATA_MARKER;
        m_clipText.pop_back();
        if (marker)
            break;
    }
}

HUL_DATA_STATE* CPdfContentResources::BuildStateRecord(CSLState* state)
{
    // Object records keep pointers to these elements, so m_states must be a container that leaves
    // its elements in place as it grows.
    HUL_DATA_STATE* record = &m_states.emplace_back();
    double rgb[3] = {0, 0, 0};
    state->GetFillColorRGB(rgb);
    for (int i = 0; i < 3; ++i)
        record->fill[i] = ByteOf(rgb[i]);
    state->GetStrokeColorRGB(rgb);
    for (int i = 0; i < 3; ++i)
        record->stroke[i] = ByteOf(rgb[i]);
    // Lengths are taken through the state's transform, so the record holds them as drawn and not
    // in the units of the content.
    record->lineWidth = state->TransformLength(state->lineWidth);
    record->lineCap = state->lineCap;
    record->lineJoin = state->lineJoin;
    record->miterLimit = state->miterLimit;
    record->fillAlpha = state->fillAlpha;
    record->strokeAlpha = state->strokeAlpha;
    if (state->dashArray != nullptr && state->dashCount > 0) {
        // The record has room for three dash lengths. Two entries are followed by a length of 0,
        // and of five entries the first three are kept.
        const int32_t n = std::min(state->dashCount, 3);
        for (int32_t i = 0; i < 3; ++i)
            record->dash[i] = state->TransformLength(i < n ? state->dashArray[i] : 0);
    }
    HUL_DATA_CLIP* clip = nullptr;
    // A clip path makes a group of kind 1 with a copy of the lines, so the record does not depend
    // on the state's own list.
    if (const __HULLINE* lines = state->GetClipPath()) {
        auto group = std::make_unique<HUL_DATA_CLIP>();
        group->kind = 1;
        auto path = std::make_unique<HUL_DATA_PATH_OBJ>();
        __HULLINE* tail = nullptr;
        path->lines = __HULLINE::CopyHULLineList(lines, &tail);
        group->members.push_back(path.get());
        m_owned.push_back(std::move(path));
        clip = group.get();
        m_clips.push_back(std::move(group));
    }
    for (HUL_DATA_OBJ* text : m_clipText) {
        // Markers separate levels and are no clip themselves; the texts of the levels still open
        // are taken.
        if (text->kind != HUL_DATA_TEXT)
            continue;
        // Text joins the path's group when there is one; clipping by text alone gets a group of
        // kind 2. With neither, the record's clip stays null.
        if (clip == nullptr) {
            auto group = std::make_unique<HUL_DATA_CLIP>();
            group->kind = 2;
            clip = group.get();
            m_clips.push_back(std::move(group));
        }
        clip->members.push_back(text);
    }
    record->clip = clip;
    return record;
}

void CPdfContentResources::AttachState(HUL_DATA_OBJ* record, CSLState* state)
{
    if (record == nullptr || state == nullptr)
        return;
    // A new record is built when the state has changed or none exists yet; otherwise the newest is
    // shared. Three paths drawn without a change in between point to one record. The newest record
    // is taken whichever state it was built from, so passing another state requires its dirty flag
    // to be set.
    if (state->dirty != 0 || m_states.empty()) {
        record->state = BuildStateRecord(state);
        state->dirty = 0;
    } else {
        record->state = &m_states.back();
    }
    m_currentState = state;
}

void CPdfContentResources::AddPath(const PdfPaintedPath* path, int32_t patternMode, CSLState* state)
{
    if (path == nullptr || state == nullptr)
        return;
    auto* record = Make<HUL_DATA_PATH_OBJ>();
    AttachState(record, state);
    std::copy_n(state->ctm, 6, record->ctm);
    __HULLINE* tail = nullptr;
    record->lines = __HULLINE::CopyHULLineList(path->lines, &tail);
    // The box is measured on the points as stored, before the matrix, which the record carries
    // beside it.
    LinesBox(record->lines, record->box);
    record->fillRule = path->fillRule;
    record->paintRole = path->paintKind;
    // Mode 1 takes the current fill pattern, 2 the current stroke pattern and 3 both; other values
    // leave the record without a pattern.
    if (patternMode == 1 || patternMode == 3)
        record->fillPattern = m_fillPattern;
    if (patternMode == 2 || patternMode == 3)
        record->strokePattern = m_strokePattern;
    m_objects.push_back(record);
}

void CPdfContentResources::AddText(const CSLTextRunRecord& run, int32_t fontNumber, CSLState* state)
{
    if (run.glyphs == nullptr || state == nullptr)
        return;
    // Null means that no chunk of records was to be had; the run is then left out of the page
    // data.
    HUL_DATA_TEXT_OBJ* record = NextTextRecord();
    if (record == nullptr)
        return;
    record->glyphs.clear();
    for (const CSLGlyphRecord* glyph = run.glyphs; glyph != nullptr; glyph = glyph->next) {
        HUL_DATA_GLYPH& out = record->glyphs.emplace_back();
        // The code is the first of the glyph's eight Unicode units; the whole set is copied next
        // to it.
        out.code = glyph->unicode[0];
        std::copy_n(glyph->unicode, 8, out.unicode);
        out.glyphId = glyph->glyphId;
        // The name is first copied into m_copiedNames, which lasts until Clear, and the record
        // takes it from there instead of from the run's glyph.
        if (!glyph->name.empty())
            out.name = m_copiedNames.emplace_back(glyph->name);
        else
            out.name = {};
        out.x = glyph->x;
        out.y = glyph->y;
        std::copy_n(glyph->box, 4, out.box);
        out.wx = glyph->wx;
        out.wy = glyph->wy;
        out.vx = glyph->vx;
        out.vy = glyph->vy;
    }
    // Needs at least one glyph, which the null check on run.glyphs at the top has ensured.
    FinishTextRecord(record, run, fontNumber, state);
    record->text = run.text;
    record->faceName = run.fontName;
}

// Hands out a record whose glyph list the caller fills itself, sparing the copy AddText makes. It
// must be closed with EndText, which adds it to the page, or with CancelText.
HUL_DATA_TEXT_OBJ* CPdfContentResources::BeginText()
{
    return NextTextRecord();
}

void CPdfContentResources::EndText(HUL_DATA_TEXT_OBJ* record, const CSLTextRunRecord& run, const std::u16string& text,
                                   const std::u16string& faceName, int32_t fontNumber, CSLState* state)
{
    if (record == nullptr)
        return;
    // A run without glyphs has no origin to record, so its record is handed back and nothing is
    // added to the page.
    if (record->glyphs.empty() || state == nullptr) {
        CancelText(record);
        return;
    }
    FinishTextRecord(record, run, fontNumber, state);
    record->text = text;
    record->faceName = faceName;
}

// Giving back just lowers the count, and the next request gets the same slot after a reset. A
// count above zero also means there is a last chunk to look into.
void CPdfContentResources::CancelText(HUL_DATA_TEXT_OBJ* record)
{
    // Only the record handed out last goes back to its chunk.
    if (record != nullptr && m_textsUsed > 0 && record == &m_textChunks.back()[m_textsUsed - 1])
        --m_textsUsed;
}

HUL_DATA_TEXT_OBJ* CPdfContentResources::NextTextRecord()
{
    static_assert(kTextChunk == CPdfTextRecordChunks::kChunk);
    // A new chunk is fetched when there is none yet or the last one is used up. Full chunks stay
    // in the list, since their records are still pointed to.
    if (m_textChunks.empty() || m_textsUsed == kTextChunk) {
        CPdfTextRecordChunks::Chunk chunk = CPdfTextRecordChunks::Get().Take();
        if (!chunk)
            return nullptr;
        try {
            m_textChunks.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            // When the list cannot grow, push_back has not taken the chunk, so it is still here to
            // be returned to the store.
            CPdfTextRecordChunks::Get().Give(std::move(chunk));
            return nullptr;
        }
        m_textsUsed = 0;
    }
    // A record of a chunk kept from a released page keeps its glyph list's
    // storage. The next one, touched pages ago, is asked for now.
    HUL_DATA_TEXT_OBJ* chunk = m_textChunks.back().get();
    HUL_DATA_TEXT_OBJ& record = chunk[m_textsUsed++];
    // Asks for the next record in steps of 64 bytes, with intent to write. The last record of a
    // chunk has no neighbour to ask for.
    if (m_textsUsed < kTextChunk) {
        const char* next = reinterpret_cast<const char*>(&chunk[m_textsUsed]);
        for (size_t line = 0; line < sizeof(HUL_DATA_TEXT_OBJ); line += 64)
            __builtin_prefetch(next + line, 1);
    }
    // Clears what an earlier page or a cancelled run left in the slot.
    CPdfTextRecordChunks::Reset(record);
    return &record;
}

void CPdfContentResources::FinishTextRecord(HUL_DATA_TEXT_OBJ* record, const CSLTextRunRecord& run,
                                            int32_t fontNumber, CSLState* state)
{
    const std::vector<HUL_DATA_GLYPH>& glyphs = record->glyphs;
    AttachState(record, state);
    std::copy_n(state->ctm, 6, record->ctm);
    // The run box is smaller x, larger y, larger x, smaller y.
    record->box[0] = run.box[0];
    // The two y values change places to match the other records: a run box of 10, 30, 50, 20
    // becomes 10, 20, 50, 30.
    record->box[1] = run.box[3];
    record->box[2] = run.box[2];
    record->box[3] = run.box[1];
    // The run starts where its first glyph stands. The list must not be empty here; AddText and
    // EndText both see to that.
    record->origin[0] = glyphs.front().x;
    record->origin[1] = glyphs.front().y;
    record->fontObjectNumber = fontNumber;
    // The text's colour stays in the text record: the state record may be
    // shared with paths and images drawn in another colour.
    std::copy_n(run.fill, 3, record->fill);
    std::copy_n(run.stroke, 3, record->stroke);
    record->renderMode = run.renderMode;
    record->vertical = run.vertical;
    record->bold = run.bold;
    record->fontSizeX = run.fontSizeX;
    record->fontSizeY = run.fontSizeY;
    record->charSpacing = run.charSpacing;
    record->wordSpacing = run.wordSpacing;
    // Render modes above 3 add the text to the clip. The record is listed after AttachState has
    // run, so a state record built for this run does not name the run as its own clip.
    if (run.renderMode > 3)
        m_clipText.push_back(record);
    // The current pattern may remain from an earlier colour, so it is attached only while the
    // state's colour space is a pattern space.
    if (IsPatternSpace(state->fillColorSpace))
        record->fillPattern = m_fillPattern;
    if (IsPatternSpace(state->strokeColorSpace))
        record->strokePattern = m_strokePattern;
    m_objects.push_back(record);
}

void CPdfContentResources::AddImage(CSLImage* image, CSLState* state, std::shared_ptr<const CPdfDecodedImage>* decoded,
                                    size_t maxDecodedBytes)
{
    // Emptied before the early returns, so the caller cannot mistake an earlier image for this
    // one.
    if (decoded != nullptr)
        decoded->reset();
    if (image == nullptr || state == nullptr)
        return;
    if (!image->IsParsed() && !image->Parse(2))
        return;
    // An inline image has no object number; it takes the last branch below and is told apart by
    // its address.
    const int32_t number = image->GetReference().GetRefObjNum();
    // Rows the store would not keep are not copied for it: the record alone
    // is made, as for an image the store does not take.
    if (decoded != nullptr && !m_imageBitmaps) {
        // The size is worked out from the header values before pixels are copied: 1000 by 1000 at
        // 24 bits is 3000 bytes a row and 3,000,000 in all. Above the limit the caller gets no
        // decoded image.
        const int64_t stride = DibStride(image->GetWidth(), image->GetBitsPerPixel());
        const int64_t rows = std::abs(int64_t(image->GetHeight()));
        if (stride < 0 || uint64_t(stride) * uint64_t(rows) > maxDecodedBytes)
            decoded = nullptr;
    }
    // Bitmaps are made when the caller wants the decoded image, or when this collector keeps
    // bitmaps and has not met the number yet. A known number gets a placed record without another
    // copy.
    if (number > 0 && (decoded != nullptr || (m_imageBitmaps && m_images.count(number) == 0))) {
        // The bitmaps as the page data gives them: the image, then its mask.
        auto made = std::make_shared<CPdfDecodedImage>();
        made->width = image->GetWidth();
        made->height = image->GetHeight();
        made->bitCount = image->GetBitsPerPixel();
        made->stencil = image->IsStencil();
        made->maskKind = image->GetMaskKind();
        CopyFlippedImage(image, &made->header, &made->bits);
        if (made->maskKind == IMAGE_MASK_EXPLICIT || made->maskKind == IMAGE_MASK_SOFT)
            CopyFlippedMask(image, &made->maskHeader, &made->maskBits);
        // Must run before the move below. It copies what the records need, so the decoded image
        // can then be handed to the caller.
        AddDecodedImage(*made, number, state);
        if (decoded != nullptr)
            *decoded = std::move(made);
        return;
    }
    auto* record = Make<HUL_DATA_IMAGE_OBJ>();
    PlaceImageRecord(record, state);
    record->width = image->GetWidth();
    record->height = image->GetHeight();
    record->bitsPerComponent = image->GetBitsPerPixel();
    if (number > 0) {
        record->objectNumber = number;
        // The description of an image is stored once per object number; a further showing adds
        // just a placed record.
        if (m_images.count(number) == 0) {
            // The page's images without their bitmaps.
            auto data = std::make_unique<HUL_DATA_IMAGEDATA>();
            data->objectNumber = number;
            data->width = record->width;
            data->height = record->height;
            data->bitsPerComponent = record->bitsPerComponent;
            data->isMask = image->IsStencil() ? 1 : 0;
            m_images[number] = data.get();
            m_imageRecords[number] = std::move(data);
        }
    } else {
        // One image object shown again (an inline image met before in its
        // context) keeps one number, so the page's reader makes it once.
        const auto [slot, added] = m_inlineImageNumbers.try_emplace(
            image, static_cast<int32_t>(m_inlineImageNumbers.size()) + 1);
        // Numbers start at 1 and follow the order of first use, as the size is read before the
        // insertion: the first image gets 1, a second one 2, and the first shown again keeps 1.
        record->inlineImage = slot->second;
        if (added)
            image->AddRef();  // held, so no later image takes its address
        // The flipped bitmap has to exist before it is copied. Inline images carry their pixels in
        // the record, as there is no object number to look them up by.
        image->FlipImage();
        CopyDataBitmap(image->m_flippedImage, &record->header, &record->bits);
    }
    m_objects.push_back(record);
    record->maskKind = image->GetMaskKind();
    // Explicit and soft masks have rows of their own to copy; for the other kinds the record holds
    // just the kind.
    if (record->maskKind == IMAGE_MASK_EXPLICIT || record->maskKind == IMAGE_MASK_SOFT)
        CopyFlippedMask(image, &record->maskHeader, &record->maskBits);
}

// A collector for the content of a form, pattern or group. It takes over the bitmap setting, so
// images inside are recorded as they are on the page.
std::unique_ptr<CPdfContentResources> CPdfContentResources::MakeNested() const
{
    auto nested = std::make_unique<CPdfContentResources>();
    nested->m_imageBitmaps = m_imageBitmaps;
    return nested;
}

void CPdfContentResources::PlaceImageRecord(HUL_DATA_IMAGE_OBJ* record, CSLState* state)
{
    AttachState(record, state);
    std::copy_n(state->ctm, 6, record->ctm);
    Decompose(state->ctm, record->decomposed);
    // PDF draws an image into the unit square, so the matrix alone gives its place and size. The
    // origin is the corner of the box with the smaller x and y.
    static constexpr double kUnit[4] = {0, 0, 1, 1};
    MapBox(state->ctm, kUnit, record->box);
    record->origin[0] = record->box[0];
    record->origin[1] = record->box[1];
}

// Records an image from its decoded form without the image object. AddImage uses it for what it
// has just decoded, and the same form can be passed in again. Images without an object number are
// refused, as their data is filed by number.
void CPdfContentResources::AddDecodedImage(const CPdfDecodedImage& image, int32_t number, CSLState* state)
{
    if (state == nullptr || number <= 0)
        return;
    auto* record = Make<HUL_DATA_IMAGE_OBJ>();
    PlaceImageRecord(record, state);
    record->width = image.width;
    record->height = image.height;
    record->bitsPerComponent = image.bitCount;
    record->objectNumber = number;
    if (m_images.count(number) == 0) {
        auto data = std::make_unique<HUL_DATA_IMAGEDATA>();
        data->objectNumber = number;
        data->width = image.width;
        data->height = image.height;
        data->bitsPerComponent = image.bitCount;
        data->isMask = image.stencil ? 1 : 0;
        try {
            // The pixels are copied only when this collector keeps bitmaps; otherwise the entry
            // gives just the size and kind.
            if (m_imageBitmaps) {
                data->header = image.header;
                data->bits = image.bits;
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory costs the pixels and not the record: the image stays on the
            // page with its place and size.
            data->header.clear();
            data->bits.clear();
        }
        // Rows cannot be read without their header, so they are dropped with it. The size is taken
        // afterwards and matches what is left.
        if (data->header.empty())
            data->bits.clear();
        data->bitsSize = static_cast<uint32_t>(data->bits.size());
        m_images[number] = data.get();
        m_imageRecords[number] = std::move(data);
    }
    m_objects.push_back(record);
    record->maskKind = image.maskKind;
    // The mask is copied into the record of each showing, unlike the image's own rows, which are
    // filed once under the number.
    if (record->maskKind == IMAGE_MASK_EXPLICIT || record->maskKind == IMAGE_MASK_SOFT) {
        try {
            record->maskHeader = image.maskHeader;
            record->maskBits = image.maskBits;
        } catch (const std::bad_alloc&) {
            record->maskHeader.clear();
            record->maskBits.clear();
        }
        if (record->maskHeader.empty())
            record->maskBits.clear();
    }
}

void CPdfContentResources::AddShading(CSLShading* shading, CSLState* state)
{
    if (shading == nullptr || state == nullptr)
        return;
    const double* m = state->ctm;
    // Takes a point from the shading's space to that of the page: x is m0*x + m2*y + m4 and y is
    // m1*x + m3*y + m5.
    auto point = [m](double x, double y, double out[2]) {
        out[0] = m[0] * x + m[2] * y + m[4];
        out[1] = m[1] * x + m[3] * y + m[5];
    };
    HUL_DATA_OBJ* made = nullptr;
    switch (shading->GetShadingType()) {
    case 2: {
        const auto* axial = static_cast<CSLAxialShading*>(shading);
        auto* record = Make<HUL_DATA_AXIAL_OBJ>();
        FillFunctionInfo(axial, axial->fn, axial->t0, axial->t1, &record->function);
        // Two flags in one number: 2 for the start and 1 for the end, so 3 extends both ways and 0
        // neither.
        record->extend = 2 * (axial->extendStart ? 1 : 0) + (axial->extendEnd ? 1 : 0);
        point(axial->x0, axial->y0, record->start);
        point(axial->x1, axial->y1, record->end);
        made = record;
        break;
    }
    case 3: {
        const auto* radial = static_cast<CSLRadialShading*>(shading);
        auto* record = Make<HUL_DATA_RADIAL_OBJ>();
        FillFunctionInfo(radial, radial->fn, radial->t0, radial->t1, &record->function);
        record->extendStart = radial->extendStart ? 1 : 0;
        record->extendEnd = radial->extendEnd ? 1 : 0;
        point(radial->x0, radial->y0, record->centre0);
        point(radial->x1, radial->y1, record->centre1);
        // A radius is one number and cannot show uneven scaling, so the values below describe how
        // the matrix turns the circle into an ellipse.
        record->radius0 = state->TransformLength(radial->r0);
        record->radius1 = state->TransformLength(radial->r1);
        double parts[6];
        Decompose(m, parts);
        const double s1 = std::fabs(parts[0]), s2 = std::fabs(parts[3]);
        const double larger = std::max(s1, s2);
        // The eccentricity of that ellipse: scales of 5 and 3 give the root of 16 over 5, so 0.8,
        // and equal scales give 0. A matrix that flattens everything has a larger scale of 0 and
        // is kept from the division.
        record->eccentricity = larger > 0 ? std::sqrt(std::fabs(s1 * s1 - s2 * s2)) / larger : 0;
        // From radians to degrees.
        record->rotation = parts[1] * 180 / 3.141592653589793;
        made = record;
        break;
    }
    case 4: {
        const auto* mesh = static_cast<CSLMeshShading*>(shading);
        auto* record = Make<HUL_DATA_MESH_OBJ>();
        // A vertex is six numbers, and an incomplete group at the end is dropped: 20 numbers give
        // 18, so three vertices.
        record->vertices.resize(mesh->vertices.size() / 6 * 6);
        for (size_t i = 0; i + 6 <= mesh->vertices.size(); i += 6) {
            const double* v = &mesh->vertices[i];
            double* out = &record->vertices[i];
            // The first number goes over unchanged, the next two are a point to map, and the last
            // three are colour parts, scaled to 0..255 but kept as fractions.
            out[0] = v[0];
            point(v[1], v[2], out + 1);
            for (int c = 3; c < 6; ++c)
                out[c] = v[c] * 255;
        }
        made = record;
        break;
    }
    default:
        // Other shading types leave no record.
        return;
    }
    AttachState(made, state);
    std::copy_n(state->ctm, 6, made->ctm);
    // A shading without a box of its own paints as far as the clip allows, so the page's box
    // stands in for it.
    if (shading->hasBBox)
        MapBox(state->ctm, shading->bbox, made->box);
    else
        std::copy_n(state->pageBox, 4, made->box);
    m_objects.push_back(made);
}

// Makes the fonts and images used inside nested content known here, at whatever depth, because the
// nested getters include what was merged into them. The entries are pointers into the nested
// collector, so the caller must keep it alive. A number already present keeps its first entry.
void CPdfContentResources::MergeNested(CPdfContentResources& nested)
{
    for (const auto& [number, font] : nested.GetAllFonts())
        m_allFonts.emplace(number, font);
    for (const auto& [number, image] : nested.GetAllImages())
        m_allImages.emplace(number, image);
}

// Adds a form with freshly collected content, or without any to show one again that was recorded
// under the same name.
void CPdfContentResources::AddForm(FormRequest request, CSLState* state)
{
    if (state == nullptr)
        return;
    CPdfContentResources* nested = request.nested.get();
    const bool fresh = nested != nullptr;
    // A form that drew nothing leaves no record and does not take its name.
    if (fresh && nested->GetDataObjects().empty())
        return;
    if (!fresh) {
        // A repeated form shares the objects of its first showing; just the place, box and flags
        // are new. An unknown name adds nothing.
        const auto it = m_named.find({HUL_DATA_FORM, request.name});
        if (it == m_named.end() || it->second.nested == nullptr)
            return;
        nested = it->second.nested.get();
    }
    auto* record = Make<HUL_DATA_FORM_OBJ>();
    AttachState(record, state);
    std::copy_n(state->ctm, 6, record->ctm);
    record->objects = CHULDataObjs(&nested->GetDataObjects());
    record->flags = request.flags;
    const double* f = request.matrix;
    const double* c = state->ctm;
    // The form's matrix applied first and the state's after it. A form moved by 10 in x under a
    // scale of 2 ends up moved by 20.
    const double both[6] = {f[0] * c[0] + f[1] * c[2],        f[0] * c[1] + f[1] * c[3],
                            f[2] * c[0] + f[3] * c[2],        f[2] * c[1] + f[3] * c[3],
                            f[4] * c[0] + f[5] * c[2] + c[4], f[4] * c[1] + f[5] * c[3] + c[5]};
    MapBox(both, request.box, record->box);
    record->origin[0] = record->box[0];
    record->origin[1] = record->box[1];
    Decompose(both, record->decomposed);
    MergeNested(*nested);
    if (fresh) {
        // The first content under a name owns the entry. Another under the same name goes to the
        // kept list, as this record points into it. Moving the owning pointer leaves the collector
        // at its address, so the record's pointer stays good.
        const auto [it, added] = m_named.try_emplace({HUL_DATA_FORM, request.name});
        if (added) {
            it->second.kind = HUL_DATA_FORM;
            it->second.nested = std::move(request.nested);
            it->second.record = record;
        } else {
            KeepNested(std::move(request.nested));
        }
    }
    m_objects.push_back(record);
}

// Records a font once per object number; a font without one is left out. Text runs refer to it by
// that number.
void CPdfContentResources::AddFont(const CPDFFont* font)
{
    if (font == nullptr)
        return;
    const int32_t number = font->GetDict().GetObjNum();
    // Runs in a row mostly use the same font, so the last number is compared before the map is
    // searched.
    if (number <= 0 || number == m_lastFontNumber)
        return;
    if (m_fonts.count(number) != 0) {
        m_lastFontNumber = number;
        return;
    }
    auto record = std::make_unique<HUL_DATA_FONT>();
    record->objectNumber = number;
    record->embedded = font->IsEmbedded() ? 1 : 0;
    record->fontType = static_cast<int32_t>(font->GetType());
    record->bold = font->IsBold() ? 1 : 0;
    record->baseName = WideOf(font->GetBaseName());
    record->familyName = WideOf(font->GetFamilyName().empty() ? font->GetFontName() : font->GetFamilyName());
    record->tagName = WideOf(font->GetTag());
    record->name = WideOf(font->GetFontName());
    CPdfFontManager* manager = PdfGetFontManager();
    // An embedded font brings its own outlines; for others the record names the face chosen in its
    // place, if one is found.
    if (!record->embedded && manager != nullptr) {
        bool substituted = false;
        const std::string& family = font->GetFamilyName().empty() ? font->GetFontName() : font->GetFamilyName();
        // The style the font's flags give, or its name ("Courier-Oblique").
        const PdfFontStyle named = CPdfFontManager::StripStyle(font->GetBaseName());
        const std::optional<PdfFontFace> face =
            manager->Substitute(family, CPdfFontManager::CharsetOfCollection(font->GetCollection()),
                                font->IsBold() || named.bold, IsItalic(*font) || named.italic, &substituted);
        if (face) {
            record->substituteFace = WideOf(face->family);
            record->substituteFile = face->file;
            record->substituted = substituted ? 1 : 0;
        }
    }
    // The font's own default metrics, else one em of size 1 and no vertical values.
    double sizes[3] = {1, 0, 0};
    font->GetSizeValues(sizes);
    // Stored in thousandths of an em: the defaults 1, 0, 0 become 1000, 0, 0.
    for (int k = 0; k < 3; ++k)
        record->sizes[k] = PdfClampToInt(sizes[k] * 1000);
    // The plain pointer is taken before ownership moves to m_fontRecords. The record itself stays
    // where it is, so the pointer holds until Clear.
    m_fonts[number] = record.get();
    m_fontRecords[number] = std::move(record);
    m_lastFontNumber = number;
}

const CHULFontResMap::Map& CPdfContentResources::GetAllFonts()
{
    // Adds the collector's own fonts to those merged from nested content at the time of the call,
    // so it can be called again after more have been added. Numbers already there are left alone.
    for (const auto& [number, font] : m_fonts)
        m_allFonts.emplace(number, font);
    return m_allFonts;
}

const CHULImageResMap::Map& CPdfContentResources::GetAllImages()
{
    for (const auto& [number, image] : m_images)
        m_allImages.emplace(number, image);
    return m_allImages;
}

// Holds a nested collector that no named entry or shading group owns, so the records pointing into
// it stay valid until Clear.
void CPdfContentResources::KeepNested(std::unique_ptr<CPdfContentResources> nested)
{
    if (nested != nullptr)
        m_kept.push_back(std::move(nested));
}

HUL_DATA_OBJ* CPdfContentResources::MakePatternRecord(PatternRequest request)
{
    const std::pair<int32_t, std::string> key{HUL_DATA_PATTERN, request.name};
    // Without content the request means a pattern already recorded under the name; null comes back
    // when there is none.
    if (request.nested == nullptr) {
        const auto it = m_named.find(key);
        return it != m_named.end() ? it->second.record : nullptr;
    }
    auto* record = Make<HUL_DATA_PATTERN_OBJ>();
    CPdfContentResources* nested = request.nested.get();
    const bool empty = nested->GetDataObjects().empty();
    if (!empty) {
        std::copy_n(request.cell, 4, record->cell);
        std::copy_n(request.matrix, 6, record->matrix);
        record->objects = CHULDataObjs(&nested->GetDataObjects());
        MergeNested(*nested);
    }
    const auto [it, added] = m_named.try_emplace(key);
    if (!added) {
        // The entry keeps its first cell; this one stays alive for the record.
        KeepNested(std::move(request.nested));
        return record;
    }
    it->second.kind = HUL_DATA_PATTERN;
    it->second.nested = std::move(request.nested);
    // A cell that drew nothing is entered as null, so later requests by name alone get null and
    // GetPatternRecords leaves it out.
    it->second.record = empty ? nullptr : record;
    return record;
}

void CPdfContentResources::SetFillPattern(PatternRequest request)
{
    // Stays current for later paths and text until another pattern is set, ClearPattern is called
    // or the collector is cleared.
    m_fillPattern = MakePatternRecord(std::move(request));
}

void CPdfContentResources::SetStrokePattern(PatternRequest request)
{
    m_strokePattern = MakePatternRecord(std::move(request));
}

std::vector<std::pair<std::string, const HUL_DATA_OBJ*>> CPdfContentResources::GetPatternRecords() const
{
    std::vector<std::pair<std::string, const HUL_DATA_OBJ*>> out;
    for (const auto& [key, entry] : m_named)
        if (key.first == HUL_DATA_PATTERN && entry.record != nullptr)
            out.emplace_back(key.second, entry.record);
    return out;
}

// Forgets the current pattern only; objects already recorded keep their pointer to it.
void CPdfContentResources::ClearPattern(bool fill)
{
    (fill ? m_fillPattern : m_strokePattern) = nullptr;
}

// Finds content collected earlier for the same source and key. A source of 0 or less has no
// identity to file it under and is not found.
const std::vector<HUL_DATA_OBJ*>* CPdfContentResources::FindShadingGroup(int32_t source, int32_t key) const
{
    const auto bySource = m_shadingGroups.find(source);
    if (source <= 0 || bySource == m_shadingGroups.end())
        return nullptr;
    const auto it = bySource->second.find(key);
    return it != bySource->second.end() ? &it->second->GetDataObjects() : nullptr;
}

void CPdfContentResources::AddShadingGroup(ShadingGroupRequest request, CSLState* state)
{
    if (state == nullptr)
        return;
    // The lookup comes first, so a caller may leave out the content once it has been stored. If it
    // is found, content sent along is not used.
    const std::vector<HUL_DATA_OBJ*>* objects = FindShadingGroup(request.source, request.key);
    if (objects == nullptr) {
        if (request.nested == nullptr)
            return;
        // Merged just once, when the content is new; a stored group already has its fonts and
        // images here.
        MergeNested(*request.nested);
        // The list is taken before the collector is moved to its keeper. The move changes its
        // owner and not its address, so the pointer is still good for the record below.
        objects = &request.nested->GetDataObjects();
        if (request.source > 0)
            m_shadingGroups[request.source][request.key] = std::move(request.nested);
        else
            KeepNested(std::move(request.nested));
    }
    auto* record = Make<HUL_DATA_SHADING_GROUP_OBJ>();
    AttachState(record, state);
    std::copy_n(state->ctm, 6, record->ctm);
    record->objectNumber = request.objectNumber;
    record->value = request.value;
    record->key = request.key;
    record->hasMatrix = request.hasMatrix;
    std::copy_n(request.matrix, 6, record->matrix);
    std::copy_n(request.box, 4, record->box);
    record->origin[0] = record->box[0];
    record->origin[1] = record->box[1];
    record->objects = CHULDataObjs(objects);
    m_objects.push_back(record);
}
