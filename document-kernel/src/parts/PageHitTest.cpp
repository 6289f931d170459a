// The page's hit testing: text, character positions, images and links at
// points and rectangles, and text selection in flow or by rectangle.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/FloatMatrix.h"
#include "model/QuirDocModel.h"
#include "render/RasterDevice.h"
#include "parts/GraphicUnit.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"
#include "text/TextExtraction.h"
#include "text/TextLayout.h"
#include "zem/ZemResult.h"

namespace {

// Text permission of the page.
constexpr int32_t kTextPermission = 4;
// Returned by SelectText and GetTextPositions when CheckPermission refuses; GetImageAtPoint
// answers the same refusal with ZEM_E_FAIL.
constexpr int32_t kNoPermission = 51;
constexpr int32_t kImageKind = 15;
// Decoded images larger than this many pixels are not copied out.
constexpr int64_t kMaxImagePixels = int64_t{1} << 24;

// The two vectors run in parallel: owners[i] tells which page object and run chunks[i] came from,
// so neither may be sorted or filtered alone. The methods below fill and use them within one hold
// of the page lock.
struct PageTextRuns {
    std::vector<CTextChunk> chunks;
    std::vector<PageChunkOwner> owners;
};

// Collects the text runs of the page, loading it first if need be. A page without text gives true
// with empty vectors; false means a failed load, no content or no memory, so SelectText reports a
// shortage here as ZEM_E_FAIL.
bool LoadTextRuns(CQuirPage& page, PageTextRuns& runs)
{
    if (page.EnsureLoaded(2) != 0 || !page.GetPart() || !page.GetPart()->Content)
        return false;
    try {
        CollectPageChunks(*page.GetPart()->Content, runs.chunks, &runs.owners);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// NaN has to be stopped here because it makes every later box comparison false, and the search
// would still settle on some run.
bool FinitePoint(const QuirPoint* point) { return point && std::isfinite(point->x) && std::isfinite(point->y); }

// A chunk without a run counts as empty, which lets callers loop to this length without testing
// chunk.run themselves.
int32_t RunLength(const CTextChunk& chunk)
{
    return chunk.run ? static_cast<int32_t>(std::min<size_t>(chunk.run->text.size(), INT32_MAX)) : 0;
}

bool Horizontal(int32_t direction) { return direction == 0 || direction == 180; }

// The character of the run under a page point: 0..length, length past the
// run's end.
int32_t CharIndexAt(const CTextChunk& chunk, double x, double y)
{
    const TextRun* run = chunk.run;
    const int32_t length = RunLength(chunk);
    if (!run || length == 0)
        return 0;
    // The advances and the box are measured in the run's own space, so the page point is taken
    // there through the inverse transform. A transform that can't be inverted gives index 0.
    const float* t = chunk.transform;
    CFloatMatrix inverse;
    if (!CFloatMatrix::Invert(CFloatMatrix(t[0], t[1], t[2], t[3], t[4], t[5]), inverse))
        return 0;
    CGeoPoint local(x, y);
    CFloatMatrix::TransformPoint(inverse, local);
    const bool horizontal = Horizontal(chunk.direction);
    const double along = horizontal ? local.x : local.y;
    // Runs at 180 and 270 advance towards falling coordinates; the sign turns both comparisons
    // below round so that one formula serves all directions.
    const double sign = chunk.direction == 180 || chunk.direction == 270 ? -1.0 : 1.0;
    // Advances are read as the end position of each character, not as widths. With advances 10,
    // 20, 30 and a point at 14 the first end beyond it is 20, so the index is 1; a point at
    // exactly 10 also gives 1, and one at 35 gives 3, the length.
    if (run->advances.size() >= static_cast<size_t>(length)) {
        for (int32_t i = 0; i < length; ++i)
            if (sign * (run->advances[static_cast<size_t>(i)] - along) > 0.0)
                return i;
        return length;
    }
    // Not measured: characters share the box evenly.
    const double start = horizontal ? (sign > 0 ? run->box[0] : run->box[2]) : (sign > 0 ? run->box[1] : run->box[3]);
    const double extent = horizontal ? run->box[2] - run->box[0] : run->box[3] - run->box[1];
    // Written as a negation so that a NaN extent is turned away too, along with the zero that
    // would divide below.
    if (!(extent > 0.0))
        return 0;
    // With a box from 0 to 100 and 4 characters, a point at 60 gives 2.4 and so index 2. At
    // direction 180 the start is 100, the share 1.6 and the index 1.
    const double share = sign * (along - start) / extent * length;
    return share <= 0.0 ? 0 : static_cast<int32_t>(std::min<double>(share, length));
}

// The result of FindNearestText. chunk has meaning only when found is set, and index only when
// hasIndex is. direct tells a point on or close to the run from a mere nearest candidate.
struct NearestText {
    bool found = false;
    bool direct = false;
    size_t chunk = 0;
    bool hasIndex = false;
    int32_t index = 0;  // the character under the point, when hasIndex
};

// The text run nearest to (x, y) searching towards (xd, yd): a box holding
// the point (class 0), a box above or below it (1), beside it (2) or off
// both extents (3); a direct hit of the lowest class wins, else the nearest
// candidate of class 1, 2, then 3.
NearestText FindNearestText(const std::vector<CTextChunk>& chunks, double x, double y, double xd, double yd)
{
    // When the two points share an x, the vertical direction decides for both axes, and likewise
    // for a shared y. When the points are the same, as IsPointOnText passes them, both flags are
    // false and distances run to the right and bottom edges.
    const bool forwardX = std::fabs(x - xd) <= 0.0001 ? yd > y : xd > x;
    const bool forwardY = std::fabs(y - yd) <= 0.0001 ? xd > x : yd > y;
    struct Candidate {
        bool set = false;
        double distance = 0.0;
        size_t chunk = 0;
    };
    // Indexed by class; slot 0 stays empty because a box holding the point ends the loop before
    // any slot is chosen.
    Candidate nearest[4];
    int directClass = -1;
    size_t directChunk = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        double box[4];
        ChunkPageBox(chunks[i], box);
        // Edges count as inside. The first box holding the point wins outright and replaces a
        // direct hit of a higher class found earlier.
        if (x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]) {
            directClass = 0;
            directChunk = i;
            break;
        }
        // Distances run to the edge the search would meet first. A box lying behind the point is
        // thereby measured to its far edge: searching right from x = 100, a box from 20 to 80 is
        // 80 away, not 20, so text ahead is preferred.
        const double nearX = forwardX ? box[0] : box[2];
        const double nearY = forwardY ? box[1] : box[3];
        const double width = box[2] - box[0], height = box[3] - box[1];
        int cls = 3;
        double distance = std::fabs(nearX - x) + std::fabs(nearY - y);
        bool direct = distance < height;
        if (x >= box[0] && x <= box[2]) {
            cls = 1;
            distance = std::fabs(nearY - y);
            // Above or below a run the limit is half its height: a box 10 high is hit directly
            // from less than 5 away.
            direct = distance < height / 2.0;
        } else if (y >= box[1] && y <= box[3]) {
            cls = 2;
            distance = std::fabs(nearX - x);
            // Beside a run the limit is the average character width, so a box 100 wide with 20
            // characters reaches 5 units. The max keeps an empty run from dividing by zero.
            direct = distance < width / std::max(1, RunLength(chunks[i]));
        }
        // Equal classes pass as well, so among direct hits of one class the last run in the list
        // is kept, whatever the distances.
        if (direct && (directClass < 0 || cls <= directClass)) {
            directClass = cls;
            directChunk = i;
            continue;
        }
        Candidate& slot = nearest[cls];
        // The strict comparison keeps the earlier run when two are equally far.
        if (!slot.set || distance < slot.distance)
            slot = Candidate{true, distance, i};
    }
    NearestText result;
    int cls = directClass;
    if (cls >= 0) {
        result.direct = true;
        result.chunk = directChunk;
    } else {
        for (int k = 1; k <= 3 && cls < 0; ++k)
            if (nearest[k].set) {
                cls = k;
                result.chunk = nearest[k].chunk;
            }
    }
    // Reached only when there are no runs at all, since every run either becomes a direct hit or
    // leaves a candidate in a slot.
    if (cls < 0)
        return result;
    result.found = true;
    const CTextChunk& chunk = chunks[result.chunk];
    double box[4];
    ChunkPageBox(chunk, box);
    const bool horizontal = Horizontal(chunk.direction);
    if (cls == 0) {
        result.hasIndex = true;
        result.index = CharIndexAt(chunk, x, y);
    } else if (cls == 1 && horizontal) {
        result.hasIndex = true;
        // The point lies above or below the box, so its y is replaced by the middle of the box;
        // only x then decides the character. The vertical case below does the same with x. Other
        // combinations get no index, and PlaceOf falls back on the run's ends.
        result.index = CharIndexAt(chunk, x, (box[1] + box[3]) / 2.0);
    } else if (cls == 2 && !horizontal) {
        result.hasIndex = true;
        result.index = CharIndexAt(chunk, (box[0] + box[2]) / 2.0, y);
    }
    return result;
}

// A place between characters: before character `index` of run `chunk`.
struct TextPlace {
    size_t chunk = 0;
    int32_t index = 0;
    bool operator<(const TextPlace& other) const
    {
        return chunk != other.chunk ? chunk < other.chunk : index < other.index;
    }
};

// Start side: before the character under the point (the run's start without
// one); end side: after it (the run's end without one).
TextPlace PlaceOf(const NearestText& hit, const std::vector<CTextChunk>& chunks, bool endSide)
{
    const int32_t length = RunLength(chunks[hit.chunk]);
    if (!hit.hasIndex)
        return TextPlace{hit.chunk, endSide ? length : 0};
    // The end side steps over the character under the point: in a run of 5, index 2 gives 2 as a
    // start and 3 as an end. Index 5, past the last character, would give 6 and is clamped to 5.
    return TextPlace{hit.chunk, std::clamp(endSide ? hit.index + 1 : hit.index, 0, length)};
}

// Gathers a selection run by run, one rectangle and one piece of text per call of Add. It writes
// straight into the caller's vectors through references, so it must not outlive them, and runs
// have to be added in the order the text should read.
struct SelectionBuilder {
    const std::vector<CTextChunk>& chunks;
    std::vector<QuirRect>& rects;
    std::u16string& text;
    const CTextChunk* previous = nullptr;

    // Characters first..last - 1 of a run.
    void Add(size_t chunkIndex, int32_t first, int32_t last)
    {
        const CTextChunk& chunk = chunks[chunkIndex];
        last = std::min(last, RunLength(chunk));
        // An empty range leaves no rectangle and doesn't become the previous run, so it can't
        // cause a line break.
        if (first >= last)
            return;
        // The break goes in front of the first run of a new line, so the text neither starts nor
        // ends with one.
        if (previous && !SameLine(*previous, chunk))
            text.push_back(u'\n');
        previous = &chunk;
        double box[4];
        // MappedSubRangeBox takes the last character inclusively, while last here is one past it.
        MappedSubRangeBox(box, chunk, first, last - 1);
        rects.push_back(QuirRect{box[0], box[1], box[2], box[3]});
        for (int32_t i = first; i < last; ++i) {
            const char16_t c = chunk.run->text[static_cast<size_t>(i)];
            // A zero character becomes a space, so the text has no zero in its middle and still
            // holds one unit per selected character.
            text.push_back(c ? c : u' ');
        }
    }
};

}  // namespace

// The page is kept as given and used unchecked by the queries, so it must not be null and must
// stay alive while they run.
CQuirPageHitTest::CQuirPageHitTest(CQuirPage* page) : m_page(page) {}

CQuirPageHitTest::~CQuirPageHitTest() = default;

// The casts to the interface come before the conversion to void*, because a base interface may sit
// at another address than the object itself. Ids not answered here are passed on to the page.
void* CQuirPageHitTest::CastTo(int32_t id)
{
    if (id == 154)
        return static_cast<IQuirPageHitTest*>(this);
    if (id == 52)
        return static_cast<IQuirPage*>(m_page);
    return m_page->CastTo(id);
}

// Swapping with empty containers gives the memory back, which clear() would not be bound to do.
// Pointers handed out by SelectText are dead afterwards.
void CQuirPageHitTest::ReleaseSelection()
{
    std::lock_guard<std::mutex> hold(m_selectionLock);
    std::vector<QuirRect>().swap(m_selectionRects);
    std::u16string().swap(m_selectionText);
}

// Answers 1 for on text and 2 for not, the latter also for a bad point or a page that can't be
// loaded. Near misses count: with x inside a box from y = 100 to 110, a point at y = 113 is 3
// away, under the limit of 5, and gives 1.
int32_t CQuirPageHitTest::IsPointOnText(const QuirPoint* point)
{
    if (!FinitePoint(point))
        return 2;
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    PageTextRuns runs;
    if (!LoadTextRuns(*m_page, runs))
        return 2;
    return FindNearestText(runs.chunks, point->x, point->y, point->x, point->y).direct ? 1 : 2;
}

// Gives the direction of the nearest run however far off it is. The 0 for failure or a page
// without text can't be told from a run at direction 0.
int32_t CQuirPageHitTest::GetTextRotationAt(const QuirPoint* point)
{
    if (!FinitePoint(point))
        return 0;
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    PageTextRuns runs;
    if (!LoadTextRuns(*m_page, runs))
        return 0;
    const NearestText hit = FindNearestText(runs.chunks, point->x, point->y, point->x, point->y);
    return hit.found ? runs.chunks[hit.chunk].direction : 0;
}

// Walks page objects instead of collected runs and stops at the first match, so it needs neither a
// character index nor the whole text.
bool CQuirPageHitTest::IsTextInRect(const QuirRect* rect)
{
    if (!IsFiniteRect(rect))
        return false;
    const QuirRect area = OrderedRect(*rect);
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    CQuirPagePart* part = m_page->EnsureLoaded(2) == 0 ? m_page->GetPart() : nullptr;
    if (!part || !part->Content)
        return false;
    CQuirTreeEnumerator walk(&part->Content->Layer, 12);
    while (walk.MoveNext()) {
        CQuirPageObject* object = walk.Current();
        if (object && PageObjectMatchesRect(*object, walk.CurrentMatrix(), area))
            return true;
    }
    return false;
}

// Selects text between two points and hands out pointers into m_selectionRects and
// m_selectionText. The caller doesn't own them: they hold until the next SelectText that gets past
// the permission check, or ReleaseSelection. The outputs are emptied before the arguments are
// checked, so a failure leaves nulls and zeros. Mode 1 follows the flow of the text, mode 2 takes
// what the rectangle touches, and another value lets the first point decide.
int32_t CQuirPageHitTest::SelectText(const QuirPoint* a, const QuirPoint* b, int32_t mode, QuirRect** rects,
                                     int32_t* rectCount, char16_t** text, int32_t* textLength)
{
    if (rects)
        *rects = nullptr;
    if (rectCount)
        *rectCount = 0;
    if (text)
        *text = nullptr;
    if (textLength)
        *textLength = 0;
    if (!FinitePoint(a) || !FinitePoint(b) || !rects || !rectCount || !text || !textLength)
        return ZEM_E_INVALID_ARG;
    if (!m_page->CheckPermission(kTextPermission))
        return kNoPermission;
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    // The page lock is shared, so two selections could run at once; this second lock keeps them
    // from writing the same members. Keep the order, page lock first, wherever both are needed.
    std::lock_guard<std::mutex> selecting(m_selectionLock);
    m_selectionRects.clear();
    m_selectionText.clear();
    PageTextRuns runs;
    if (!LoadTextRuns(*m_page, runs))
        return ZEM_E_FAIL;
    try {
        SelectionBuilder builder{runs.chunks, m_selectionRects, m_selectionText};
        const NearestText first = FindNearestText(runs.chunks, a->x, a->y, b->x, b->y);
        // Starting directly on a character means flow; starting in empty space, or where no
        // character can be told, means a rectangle.
        if (mode != 1 && mode != 2)
            mode = first.direct && first.hasIndex ? 1 : 2;
        if (mode == 1) {
            // Each end is searched towards the other, so both prefer text lying between the
            // points.
            const NearestText second = FindNearestText(runs.chunks, b->x, b->y, a->x, a->y);
            // A page without text is a success with an empty selection.
            if (!first.found || !second.found)
                return ZEM_OK;
            // Order the two ends by the characters under the points, then
            // take the start side of the earlier and the end side of the later.
            NearestText early = first, late = second;
            // If a hits run 3 at character 4 and b hits run 1 at character 2, the ends are swapped
            // and the selection goes from place 2 of run 1 to place 5 of run 3. An end without an
            // index counts as the run's end for late and its start for early, so two such hits on
            // one run stay as they are.
            if (TextPlace{late.chunk, late.hasIndex ? late.index : RunLength(runs.chunks[late.chunk])} <
                TextPlace{early.chunk, early.hasIndex ? early.index : 0})
                std::swap(early, late);
            const TextPlace from = PlaceOf(early, runs.chunks, false);
            const TextPlace to = PlaceOf(late, runs.chunks, true);
            // With runs of 10, 8 and 12 characters, from place 7 of the first to place 3 of the
            // last, this adds 7 to 9, then the whole middle run, then 0 to 2.
            for (size_t i = from.chunk; i <= to.chunk && i < runs.chunks.size(); ++i)
                builder.Add(i, i == from.chunk ? from.index : 0,
                            i == to.chunk ? to.index : RunLength(runs.chunks[i]));
        } else {
            const QuirRect area = OrderedRect(QuirRect{a->x, a->y, b->x, b->y});
            for (size_t i = 0; i < runs.chunks.size(); ++i) {
                int32_t low = -1, high = -1;
                for (int32_t k = 0; k < RunLength(runs.chunks[i]); ++k) {
                    double box[4];
                    MappedSubRangeBox(box, runs.chunks[i], k, k);
                    if (box[0] <= area.right && box[2] >= area.left && box[1] <= area.bottom && box[3] >= area.top) {
                        // Only the first and last touched characters are kept, and all between
                        // them are selected: if 2, 3 and 6 touch the rectangle, Add gets 2 to 6 as
                        // a single range.
                        low = low < 0 ? k : low;
                        high = k;
                    }
                }
                if (low >= 0)
                    builder.Add(i, low, high + 1);
            }
        }
    } catch (const std::bad_alloc&) {
        // A half-built selection is dropped, matching the empty outputs the caller sees.
        m_selectionRects.clear();
        m_selectionText.clear();
        return ZEM_E_NO_MEMORY;
    }
    // The counts go out as int32_t, so larger sizes are refused before the casts below could cut
    // them.
    if (m_selectionRects.size() > INT32_MAX || m_selectionText.size() > INT32_MAX)
        return ZEM_E_FAIL;
    *rects = m_selectionRects.empty() ? nullptr : m_selectionRects.data();
    *rectCount = static_cast<int32_t>(m_selectionRects.size());
    *text = m_selectionText.empty() ? nullptr : m_selectionText.data();
    *textLength = static_cast<int32_t>(m_selectionText.size());
    return ZEM_OK;
}

// Turns two points into object ID, run and character index. The ends are not put in order as
// SelectText does: a gives a start side and b an end side even when b comes first in the text. A
// page without text is a failure here, not an empty success.
int32_t CQuirPageHitTest::GetTextPositions(const QuirPoint* a, const QuirPoint* b, QuirTextPosition* positionA,
                                           QuirTextPosition* positionB, bool textOnly)
{
    (void)textOnly;
    if (!FinitePoint(a) || !FinitePoint(b) || !positionA || !positionB)
        return ZEM_E_INVALID_ARG;
    if (!m_page->CheckPermission(kTextPermission))
        return kNoPermission;
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    PageTextRuns runs;
    if (!LoadTextRuns(*m_page, runs))
        return ZEM_E_FAIL;
    const NearestText first = FindNearestText(runs.chunks, a->x, a->y, b->x, b->y);
    const NearestText second = FindNearestText(runs.chunks, b->x, b->y, a->x, a->y);
    if (!first.found || !second.found)
        return ZEM_E_FAIL;
    const TextPlace from = PlaceOf(first, runs.chunks, false);
    const TextPlace to = PlaceOf(second, runs.chunks, true);
    *positionA = QuirTextPosition{runs.owners[from.chunk].objectId, runs.owners[from.chunk].runIndex, from.index};
    *positionB = QuirTextPosition{runs.owners[to.chunk].objectId, runs.owners[to.chunk].runIndex, to.index};
    return ZEM_OK;
}

// The topmost image object under the rectangle, or null.
static CQuirPageObject* ImageObjectAt(CQuirPage& page, const QuirRect& rect)
{
    const QuirRect area = OrderedRect(rect);
    IQuirObject* after = nullptr;
    // HitTestObject gives the topmost match drawn before `after`, so each round looks one match
    // deeper until an image turns up or nothing is left. A text object lying over an image thus
    // doesn't hide it.
    while (IQuirObject* found = page.HitTestObject(&area, after, false)) {
        auto* object = dynamic_cast<CQuirPageObject*>(found);
        if (object && object->Unit && object->Unit->GetResourceType() == kImageKind)
            return object;
        // Set even when the cast gave null; otherwise the same object would be found again without
        // end.
        after = found;
    }
    return nullptr;
}

bool CQuirPageHitTest::IsImageAtPoint(const QuirRect* rect)
{
    if (!IsFiniteRect(rect))
        return false;
    RWLockScope hold(m_page->GetLock(), RWLockShared);
    return ImageObjectAt(*m_page, *rect) != nullptr;
}

// Describes the topmost image under the rectangle and copies its decoded pixels into
// m_imageBuffer. The caller borrows that memory, and the next successful call replaces it.
int32_t CQuirPageHitTest::GetImageAtPoint(const QuirRect* rect, QuirImageAtPoint* image)
{
    if (!IsFiniteRect(rect) || !image || !m_page->CheckPermission(kTextPermission))
        return ZEM_E_FAIL;
    // Exclusive, unlike the other queries, because m_imageBuffer is replaced below and no lock of
    // its own guards it.
    RWLockScope hold(m_page->GetLock(), RWLockExclusive);
    CQuirPageObject* object = ImageObjectAt(*m_page, *rect);
    auto* unit = object ? dynamic_cast<CQuirImage*>(object->Unit) : nullptr;
    if (!unit)
        return ZEM_E_FAIL;
    CZemRasterDevice device;
    IZemRenderBitmap* bitmap = ImageUnitBitmap(*unit, &device);
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    // Without a bitmap the call still succeeds: the image's own size, its boundary and its matrix
    // are filled in, with a pixel size of 0 by 0 and a null pointer.
    if (bitmap) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
        // The product is taken in 64 bits so that it can't overflow before the comparison. 4096 by
        // 4096 is exactly the limit and is still copied; one row more is not.
        if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels) {
            width = height = 0;
        } else {
            try {
                pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            } catch (const std::bad_alloc&) {
                // The bitmap has to go back to the device that made it on this way out as well,
                // while that device still exists.
                device.DestroyObject(bitmap);
                return ZEM_E_NO_MEMORY;
            }
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    bitmap->GetPixel(x, y, &pixels[(static_cast<size_t>(y) * width + x) * 4]);
        }
        device.DestroyObject(bitmap);
    }
    // The old pixels move into the local vector and are freed on return. The failures above leave
    // the earlier buffer as it was.
    m_imageBuffer.swap(pixels);
    const CGeoRect& box = GetPageObjectBoundary(*object);
    const CFloatMatrix& m = object->CTM;
    *image = QuirImageAtPoint{static_cast<double>(unit->Width),
                              static_cast<double>(unit->Height),
                              QuirRect{box.left, box.top, box.right, box.bottom},
                              {m.a, m.b, m.c, m.d, m.e, m.f},
                              0,  // an image unit carries no mask of its own
                              width,
                              height,
                              width * 4,
                              m_imageBuffer.empty() ? nullptr : m_imageBuffer.data()};
    return ZEM_OK;
}
