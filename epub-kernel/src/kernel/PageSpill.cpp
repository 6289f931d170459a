/*
 * Turns a page into bytes and back. Write composes the whole page in m_buffer, appends it to the
 * file at m_end and files its offset and size under the page number; Read fetches that extent and
 * lets SpillReader rebuild the items one after the other. The bytes carry no names or version, so
 * the Put and Get functions must go through the same fields in the same order. The first failed
 * write sets m_failed, after which Write refuses every page, while pages already held can still be
 * read.
 */
#include "kernel/PageSpill.h"

#include "layout/LayoutProcessor.h"
#include "page/JOVPage.h"

#include "platform/TempNames.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

// A page is its item count, then per item: kind, structure id, link number,
// href length (-1: none) and units, and a payload flag; the payload's record
// as it lies in memory (its pointers are replaced when read), then its arrays.
// A text run's flags say which arrays follow and whether its glyphs share one
// y (a line's run: the y is written once).
namespace {

// It stands where an item's kind would, so no real kind may have this value.
constexpr int32_t kSpillNoItem = INT32_MIN;  // a null entry of the item list

enum SpillRunFlags : uint8_t {
    kSpillCharacters = 1,
    kSpillAddedHyphen = 2,
    kSpillOrigins = 4,
    kSpillOneY = 8,
};

void SpillPut(std::string& out, const void* data, std::size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

template <typename T>
void SpillPutValue(std::string& out, const T& value)
{
    SpillPut(out, &value, sizeof(T));
}

void SpillPutText(std::string& out, const char16_t* text, int32_t length)
{
    SpillPutValue(out, text ? length : int32_t{-1});
    if (text && length > 0)
        SpillPut(out, text, static_cast<std::size_t>(length) * sizeof(char16_t));
}

// Comparing bits rather than values keeps 0.0 and -0.0 apart and lets equal NaNs match, so a y
// written once comes back exactly as it was for every glyph.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

void SpillPutRun(std::string& out, const EKTextRun& run)
{
    // The record goes out whole, with addresses that mean nothing later; SpillGetRun overwrites
    // them.
    SpillPutValue(out, run);
    const int32_t count = std::max(run.glyphCount, 0);
    uint8_t flags = 0;
    // This text is recognised by its address, so only a flag is written and the reader puts the
    // same shared pointer back.
    if (run.characters == kAddedHyphen)
        flags |= kSpillAddedHyphen;
    else if (run.characters)
        flags |= kSpillCharacters;
    // Three glyphs on one line take three x and one y, 32 bytes instead of 48. A run without
    // glyphs keeps oneY false and writes no origins, though the flag still tells that the array
    // existed.
    bool oneY = run.origins && count > 0;
    for (int32_t k = 1; oneY && k < count; ++k)
        oneY = SameBits(run.origins[k][1], run.origins[0][1]);
    if (run.origins)
        flags |= oneY ? kSpillOrigins | kSpillOneY : kSpillOrigins;
    SpillPutValue(out, flags);
    if (flags & kSpillCharacters)
        SpillPut(out, run.characters, static_cast<std::size_t>(count) * sizeof(char16_t));
    if (!run.origins)
        return;
    if (oneY) {
        for (int32_t k = 0; k < count; ++k)
            SpillPutValue(out, run.origins[k][0]);
        SpillPutValue(out, run.origins[0][1]);
    } else {
        SpillPut(out, run.origins, static_cast<std::size_t>(count) * sizeof(double[2]));
    }
}

// Reads a page's bytes back, every length checked against what is left.
class SpillReader {
public:
    SpillReader(const std::string& bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}
    bool Get(void* data, std::size_t size)
    {
        // Comparing with the bytes left, instead of advancing m_at first, keeps the pointer inside
        // the buffer for any size. A failed Get consumes nothing and leaves the target as it was.
        if (static_cast<std::size_t>(m_end - m_at) < size)
            return false;
        std::memcpy(data, m_at, size);
        m_at += size;
        return true;
    }
    template <typename T>
    bool GetValue(T* value)
    {
        return Get(value, sizeof(T));
    }
    std::size_t Left() const { return static_cast<std::size_t>(m_end - m_at); }

private:
    const char* m_at;
    const char* m_end;
};

// A text of `length` units (-1: none), owned by `page`.
bool SpillGetText(SpillReader& in, int32_t length, CJOVPage& page, const char16_t** text)
{
    *text = nullptr;
    if (length < 0)
        return true;
    // Dividing what is left avoids an overflow in the multiplication, and testing before the
    // allocation keeps a broken length from asking for a huge block.
    if (in.Left() / sizeof(char16_t) < static_cast<std::size_t>(length))
        return false;
    // The extra unit is for the closing zero, which is not in the bytes.
    std::unique_ptr<char16_t[]> copy(new char16_t[static_cast<std::size_t>(length) + 1]);
    if (!in.Get(copy.get(), static_cast<std::size_t>(length) * sizeof(char16_t)))
        return false;
    copy[static_cast<std::size_t>(length)] = 0;
    *text = copy.get();
    // Moving the unique_ptr does not move the characters, so the address given out above stays
    // valid as long as the page keeps its texts.
    page.AdoptText(std::move(copy));
    return true;
}

bool SpillGetRun(SpillReader& in, EKTextRun* run, CJOVPage& page)
{
    uint8_t flags = 0;
    const bool read = in.GetValue(run);
    // The pointers are cleared before any return: the run already hangs on an item of the page,
    // and the addresses in the file belong to the page as it was written.
    run->characters = nullptr;
    run->origins = nullptr;
    if (!read || !in.GetValue(&flags))
        return false;
    const int32_t count = std::max(run->glyphCount, 0);
    if (flags & kSpillAddedHyphen)
        run->characters = kAddedHyphen;
    if (flags & kSpillCharacters)
        if (!SpillGetText(in, count, page, &run->characters))
            return false;
    if (!(flags & kSpillOrigins))
        return true;
    // The stored capacity described the old array, so it is replaced by the size allocated here,
    // which is 1 even for a run without glyphs.
    const std::size_t pairs = static_cast<std::size_t>(std::max(count, 1));
    // A first bound before allocating: both forms hold at least one double per glyph. The exact
    // length is checked by the Get calls below.
    if (in.Left() / sizeof(double) < static_cast<std::size_t>(count))
        return false;
    run->origins = new double[pairs][2];
    run->capacity = static_cast<int32_t>(pairs);
    if (flags & kSpillOneY) {
        double y = 0;
        for (int32_t k = 0; k < count; ++k)
            if (!in.GetValue(&run->origins[k][0]))
                return false;
        if (!in.GetValue(&y))
            return false;
        for (int32_t k = 0; k < count; ++k)
            run->origins[k][1] = y;
        return true;
    }
    return in.Get(run->origins, static_cast<std::size_t>(count) * sizeof(double[2]));
}

bool SpillGetShape(SpillReader& in, EKPathShape* shape)
{
    const bool read = in.GetValue(shape);
    shape->points = nullptr;
    if (!read)
        return false;
    const int32_t count = std::max(shape->pointCount, 0);
    // The flag tells a shape without an array from one whose array is merely empty.
    uint8_t hasPoints = 0;
    if (!in.GetValue(&hasPoints))
        return false;
    if (!hasPoints)
        return true;
    if (in.Left() / sizeof(EKPathPoint) < static_cast<std::size_t>(count))
        return false;
    shape->points = new EKPathPoint[static_cast<std::size_t>(std::max(count, 1))];
    return in.Get(shape->points, static_cast<std::size_t>(count) * sizeof(EKPathPoint));
}

// One item into `page`; false on bytes that do not make one (the page keeps what was read).
bool SpillGetItem(SpillReader& in, CJOVPage& page, const EKPageSpill::LinkTarget& linkTarget)
{
    int32_t kind = 0, link = -1, hrefLength = -1;
    uint32_t structureId = 0;
    uint8_t hasPayload = 0;
    if (!in.GetValue(&kind))
        return false;
    if (kind == kSpillNoItem) {
        // The null entry is kept so that the items after it hold their places in the list.
        page.AddItem(nullptr);
        return true;
    }
    if (!in.GetValue(&structureId) || !in.GetValue(&link) || !in.GetValue(&hrefLength))
        return false;
    const char16_t* href = nullptr;
    if (!SpillGetText(in, hrefLength, page, &href) || !in.GetValue(&hasPayload))
        return false;
    // A link number below 0 gives a null target without asking the callback. The payload is
    // attached later, once the page has the item.
    auto* item = new EKPageItem{kind, nullptr, link >= 0 ? linkTarget(link) : nullptr, href, structureId};
    // Until AddItem succeeds nobody else owns the item, so a throw must free it here.
    try {
        page.AddItem(item);
    } catch (...) {
        FreePageItem(item);
        throw;
    }
    if (!hasPayload)
        return true;
    switch (kind) {
    case EK_ITEM_TEXT: {
        auto* run = new EKTextRun{};
        // The payload is attached before it is filled, so a run that breaks off halfway, or an
        // exception while reading it, leaves nothing without an owner. The image and path cases do
        // the same.
        item->payload = run;
        return SpillGetRun(in, run, page);
    }
    case EK_ITEM_IMAGE: {
        auto* box = new EKImageBox{};
        item->payload = box;
        return in.GetValue(box);
    }
    case EK_ITEM_PATH: {
        auto* shape = new EKPathShape{};
        item->payload = shape;
        return SpillGetShape(in, shape);
    }
    // Write sets the payload flag for the three kinds above alone, so another kind here means the
    // bytes are not a page.
    default:
        return false;
    }
}

}  // namespace

EKPageSpill::EKPageSpill(std::string folder) : m_folder(std::move(folder)) {}

EKPageSpill::~EKPageSpill()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool EKPageSpill::Holds(int32_t number) const
{
    // The lower bound is tested first, which keeps number - 1 from wrapping to a huge index.
    return number >= 1 && static_cast<std::size_t>(number) <= m_pages.size() &&
           m_pages[static_cast<std::size_t>(number - 1)].held;
}

bool EKPageSpill::Write(int32_t number, const CJOVPage& page, const LinkNumber& linkNumber)
{
    if (m_failed || number < 1)
        return false;
    try {
        m_buffer.clear();
        SpillPutValue(m_buffer, static_cast<int32_t>(page.Items().size()));
        for (const EKPageItem* item : page.Items()) {
            if (!item) {
                SpillPutValue(m_buffer, kSpillNoItem);
                continue;
            }
            const EKPageItem& it = *item;
            SpillPutValue(m_buffer, it.kind);
            SpillPutValue(m_buffer, it.structureId);
            SpillPutValue(m_buffer, it.internalLink ? linkNumber(it.internalLink) : int32_t{-1});
            SpillPutText(m_buffer, it.externalLink,
                         it.externalLink ? static_cast<int32_t>(std::char_traits<char16_t>::length(it.externalLink))
                                         : 0);
            // An item of another kind is written with flag 0 and reads back with a null payload.
            const bool known = it.kind == EK_ITEM_TEXT || it.kind == EK_ITEM_IMAGE || it.kind == EK_ITEM_PATH;
            SpillPutValue(m_buffer, static_cast<uint8_t>(it.payload && known ? 1 : 0));
            if (!it.payload || !known)
                continue;
            if (it.kind == EK_ITEM_TEXT) {
                SpillPutRun(m_buffer, *static_cast<const EKTextRun*>(it.payload));
            } else if (it.kind == EK_ITEM_IMAGE) {
                SpillPutValue(m_buffer, *static_cast<const EKImageBox*>(it.payload));
            } else {
                const auto& shape = *static_cast<const EKPathShape*>(it.payload);
                SpillPutValue(m_buffer, shape);
                SpillPutValue(m_buffer, static_cast<uint8_t>(shape.points ? 1 : 0));
                if (shape.points && shape.pointCount > 0)
                    SpillPut(m_buffer, shape.points, static_cast<std::size_t>(shape.pointCount) * sizeof(EKPathPoint));
            }
        }
        // The table grows before the file is touched, so nothing that allocates follows a
        // successful write. New entries start with held false, and a write that fails leaves them
        // so.
        if (m_pages.size() < static_cast<std::size_t>(number))
            m_pages.resize(static_cast<std::size_t>(number));
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return false;
    }
    if (m_fd < 0)
        m_fd = platform::CreateUnnamedFile(m_folder);
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    uint64_t at = m_end;
    while (m_fd >= 0 && left > 0) {
        // Writing at an explicit offset needs no file position. A short write goes on with the
        // rest, and an interrupted one is repeated.
        const ssize_t written = ::pwrite(m_fd, data, left, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
        at += static_cast<uint64_t>(written);
    }
    // m_end has not moved, so the bytes of a half-written page lie in no extent.
    if (m_fd < 0 || left > 0) {
        m_failed = true;
        return false;
    }
    // Pages are appended, never overwritten. With page 1 of 300 bytes and page 2 of 200, the
    // extents start at 0 and 300; writing page 1 again with 100 bytes files it at 500, and its old
    // bytes are no longer referred to.
    m_pages[static_cast<std::size_t>(number - 1)] = Extent{m_end, m_buffer.size(), true};
    m_end = at;
    // The buffer is normally kept for the next page; above 1 MiB, swapping with an empty string
    // gives its memory back, which clear would not do.
    if (m_buffer.capacity() > (std::size_t{1} << 20))
        std::string().swap(m_buffer);  // a page of a huge drawing
    return true;
}

std::unique_ptr<CJOVPage> EKPageSpill::Read(int32_t number, const LinkTarget& linkTarget) const
{
    if (!Holds(number))
        return nullptr;
    const Extent& extent = m_pages[static_cast<std::size_t>(number - 1)];
    try {
        std::string bytes(extent.size, '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got =
                ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(extent.offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ends before the extent does, which counts as unreadable just
            // like an error.
            if (got <= 0)
                return nullptr;
            done += static_cast<std::size_t>(got);
        }
        auto page = std::make_unique<CJOVPage>();
        SpillReader in(bytes);
        int32_t count = 0;
        if (!in.GetValue(&count) || count < 0)
            return nullptr;
        // One bad item gives up the whole page: the caller gets null, not a page with items
        // missing.
        for (int32_t i = 0; i < count; ++i)
            if (!SpillGetItem(in, *page, linkTarget))
                return nullptr;
        return page;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
