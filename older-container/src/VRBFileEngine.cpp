/*
 * Opens one ZID file, reads its header and index into memory, checks the items, and can replace
 * the file with an edited copy. Opening fills two parallel lists: the items as read, which serve
 * the read calls, and a plan, which the write calls edit. Nothing reaches the disk until Commit,
 * which works out new offsets from the plan, takes the lock, composes the copy and renames it over
 * the file. Item reads go through the descriptor opened at the start, so they show the old
 * contents even after edits or a commit.
 */
#include "VRBFileEngine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/RegularFile.h"
#include "platform/TempNames.h"

namespace zid {

namespace {

// Loops because pread may return fewer bytes than asked or be interrupted. End of file before
// length bytes counts as failure, while a length of 0 succeeds without a read.
bool ReadFully(int fd, uint64_t offset, void* out, size_t length)
{
    auto* p = static_cast<uint8_t*>(out);
    while (length > 0) {
        ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The offset is explicit in each call, so the descriptor's position plays no part and Commit can
// write the header after the data.
bool WriteFully(int fd, uint64_t offset, const void* data, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = ::pwrite(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The write under way: the file held by an exclusive flock, and the copy
// beside it that is renamed over it at the end.
class CFileMappingWrapper {
public:
    // Without a successful Close the copy is still named here and is removed, so each early return
    // in Commit leaves the original in place and no copy behind.
    ~CFileMappingWrapper()
    {
        if (m_copy >= 0)
            ::close(m_copy);
        if (!m_copyPath.empty())
            ::unlink(m_copyPath.c_str());
        if (m_file >= 0)
            ::close(m_file);  // releases the lock
    }

    // Opens and locks the file; false when it cannot be written or another
    // writer holds it, or when it is not the file the engine read.
    bool Open(const std::string& path, uint64_t expectedLength, const std::vector<uint8_t>& expectedStart)
    {
        // Symbolic links are resolved first, so that the rename replaces the real file and not the
        // link, and the copy is made in the real file's folder.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr)
            return false;
        m_target = real;
        std::free(real);
        // O_NONBLOCK and O_NOCTTY keep the open from waiting on a special file or adopting a
        // terminal; the S_ISREG test below then refuses such files.
        m_file = ::open(m_target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (m_file < 0 || ::flock(m_file, LOCK_EX | LOCK_NB) != 0)
            return false;
        struct stat held {};
        struct stat named {};
        // This comparison must follow the lock. Another writer may have renamed its copy over the
        // path between the open and the flock, and the lock would then be held on a file that no
        // longer has the name.
        if (::fstat(m_file, &held) != 0 || !S_ISREG(held.st_mode) || ::stat(m_target.c_str(), &named) != 0 ||
            held.st_dev != named.st_dev || held.st_ino != named.st_ino)
            return false;
        if (static_cast<uint64_t>(held.st_size) != expectedLength)
            return false;
        // The plan's ranges refer to the file as the engine read it, so the length and the raw
        // header and index must still match.
        std::vector<uint8_t> start(expectedStart.size());
        if (!ReadFully(m_file, 0, start.data(), start.size()) || start != expectedStart)
            return false;
        m_mode = held.st_mode & 07777;
        // The path is absolute, so a slash is always found. For "/a.zid" the folder part comes out
        // empty and becomes "/", and the copy's name starts with ".a.zid.".
        std::string folder = m_target.substr(0, m_target.rfind('/'));
        std::string name = m_target.substr(m_target.rfind('/') + 1);
        std::error_code ec;
        m_copyPath = platform::CreateTempFile(folder.empty() ? "/" : folder, "." + name + ".", ec, &m_copy);
        return !m_copyPath.empty() && m_copy >= 0;
    }

    int File() const { return m_file; }
    int Copy() const { return m_copy; }

    // Cuts the copy at size and renames it over the file.
    bool Close(uint64_t size)
    {
        // The contents are flushed before the rename, so that the file's name does not come to
        // refer to data still waiting to be written.
        if (::ftruncate(m_copy, static_cast<off_t>(size)) != 0 || ::fchmod(m_copy, m_mode) != 0 ||
            ::fdatasync(m_copy) != 0)
            return false;
        if (::rename(m_copyPath.c_str(), m_target.c_str()) != 0)
            return false;
        // The copy now bears the target's name; an empty path tells the destructor there is
        // nothing to unlink.
        m_copyPath.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_copyPath;
    int m_file = -1;
    int m_copy = -1;
    mode_t m_mode = 0644;
};

// Copies length bytes of the file at from into the copy at `at`.
bool CopyRange(int in, int out, uint64_t from, uint64_t length, uint64_t& at)
{
    // Starts with copy_file_range and falls back for good to a memory buffer on an error other
    // than EINTR. Both ways advance from, at and length together, so the fallback resumes where
    // the kernel copy stopped. Because at is the caller's variable, successive calls write one
    // after another.
    bool kernel = true;
    std::vector<uint8_t> buffer;
    while (length > 0) {
        if (kernel) {
            loff_t src = static_cast<loff_t>(from);
            loff_t dst = static_cast<loff_t>(at);
            size_t step = static_cast<size_t>(std::min<uint64_t>(length, 1u << 30));
            ssize_t n = ::copy_file_range(in, &src, out, &dst, step, 0);
            if (n > 0) {
                from += static_cast<uint64_t>(n);
                at += static_cast<uint64_t>(n);
                length -= static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                return false;  // the file ended early
            kernel = false;    // EXDEV, EINVAL, ENOSYS ...: copy through memory
        }
        if (buffer.empty())
            buffer.resize(1 << 20);
        size_t step = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        if (!ReadFully(in, from, buffer.data(), step) || !WriteFully(out, at, buffer.data(), step))
            return false;
        from += step;
        at += step;
        length -= step;
    }
    return true;
}

// Advances at like CopyRange, so that zero filling and copying can be mixed in one sequential
// pass.
bool WriteZeros(int out, uint64_t length, uint64_t& at)
{
    static const uint8_t kZeros[4096] = {};
    while (length > 0) {
        size_t step = static_cast<size_t>(std::min<uint64_t>(length, sizeof kZeros));
        if (!WriteFully(out, at, kZeros, step))
            return false;
        at += step;
        length -= step;
    }
    return true;
}

}  // namespace

// A null, empty or overlong path, or one that is not valid UTF-16, leaves the engine unopened:
// IsValid is then false and item calls are refused.
CVRBFileEngine::CVRBFileEngine(const char16_t* path)
{
    if (path == nullptr)
        return;
    std::u16string_view text(path);
    if (text.empty() || text.size() > 4096)
        return;
    std::optional<std::string> utf8 = platform::Utf16ToUtf8(text, platform::OnInvalid::Fail);
    if (!utf8)
        return;
    m_path = *utf8;
    Open();
}

CVRBFileEngine::CVRBFileEngine(const std::string& utf8Path) : m_path(utf8Path)
{
    if (!m_path.empty())
        Open();
}

CVRBFileEngine::~CVRBFileEngine()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CVRBFileEngine::Open()
{
    platform::RegularFileStatus status{};
    m_fd = platform::OpenRegularFile(m_path, status);
    if (m_fd < 0)
        return;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return;
    m_fileLength = static_cast<uint64_t>(st.st_size);
    if (!ReadFully(m_fd, 0, m_header, kHeaderBytes))
        return;
    if (std::memcmp(m_header, kSignature, kSignatureBytes) != 0)
        return;
    // Set before the index is read, so the signature and version stay available for a file whose
    // index is short or unsound.
    m_valid = true;
    m_signatureText = u"Korrind ZID";
    ReadVersion(m_header, m_major, m_minor);

    // The count is a 16-bit field, so the index buffer is at most 65535 * 17 = 1114095 bytes
    // whatever the file claims.
    const size_t count = Get16(m_header + 20);
    std::vector<uint8_t> index(count * kIndexItemBytes);
    if (!ReadFully(m_fd, kHeaderBytes, index.data(), index.size()))
        return;  // a short index: valid, but no items
    m_indexRead = true;
    m_fileCount = count;
    // Keeps the bytes as they stand on disk, before any reordering, because the writer compares
    // them with the file once it holds the lock.
    m_rawIndex.assign(m_header, m_header + kHeaderBytes);
    m_rawIndex.insert(m_rawIndex.end(), index.begin(), index.end());
    m_items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = index.data() + i * kIndexItemBytes;
        m_items[i].type = p[0];
        std::memcpy(m_items[i].identifier, p + 1, 8);
        m_items[i].offset = Get32(p + 9);
        m_items[i].length = Get32(p + 13);
    }
    if (!IsIndexInOrder()) {
        // Put in order by offset (in memory only); items at offset 0 go.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Item& a, const Item& b) { return a.offset < b.offset; });
        std::erase_if(m_items, [](const Item& item) { return item.offset == 0; });
        m_repaired = true;
    }
    // Must follow the repair, since the checks expect ascending offsets. An unsound file gets no
    // plan, so FindItem finds nothing in it.
    m_sound = Validate();
    if (!m_sound)
        return;
    // Bytes between items belong to no index entry but are kept as the gap before the next item.
    // The first gap is 0, as StartOfData is the first placed item's offset. Validate has ruled out
    // overlap, so the subtraction cannot go below zero.
    uint64_t previousEnd = StartOfData();
    for (const Item& item : m_items) {
        PlanItem plan;
        plan.entry = item;
        plan.placed = item.offset != 0;
        if (plan.placed) {
            plan.gapOffset = previousEnd;
            plan.gapLength = item.offset - previousEnd;
            previousEnd = static_cast<uint64_t>(item.offset) + item.length;
            plan.pieces.push_back(Piece::File(item.offset, item.length));
        }
        m_plan.push_back(std::move(plan));
    }
}

bool CVRBFileEngine::Validate() const
{
    // Uses the count in the file, not the size of m_items, which a repair may have reduced. With 3
    // entries the index ends at 22 + 51 = 73: an item at 73 passes and one at 72 is refused.
    const uint64_t indexEnd = IndexEnd(m_fileCount);
    uint64_t previousEnd = 0;
    bool placedSeen = false;
    for (const Item& item : m_items) {
        if (item.offset == 0) {
            // Holds no data; only before every placed item keeps the order.
            if (item.length != 0 || placedSeen)
                return false;
            continue;
        }
        // Computed in 64 bits, as offset plus length may exceed 32. An item may start exactly
        // where the previous one ends.
        const uint64_t end = static_cast<uint64_t>(item.offset) + item.length;
        if (item.offset < indexEnd || end > m_fileLength || item.offset < previousEnd)
            return false;
        previousEnd = end;
        placedSeen = true;
    }
    return true;
}

// Searches the plan, so appended items are found too. For items from the file the result is also
// the index into m_items; for appended ones it lies past its end and the read calls refuse it.
int CVRBFileEngine::FindItem(uint8_t type, const uint8_t* identifier) const
{
    if (type == kZidItemExtension && identifier == nullptr)
        return -1;
    for (size_t i = 0; i < m_plan.size(); ++i) {
        const Item& item = m_plan[i].entry;
        if (item.type == type && (type != kZidItemExtension || std::memcmp(item.identifier, identifier, 8) == 0))
            return static_cast<int>(i);
    }
    return -1;
}

bool CVRBFileEngine::IsIndexInOrder() const
{
    for (size_t i = 1; i < m_items.size(); ++i)
        if (m_items[i].offset < m_items[i - 1].offset)
            return false;
    return true;
}

// Relies on ascending order: the last placed item gives the end. Returns 0 when no item holds
// data.
uint64_t CVRBFileEngine::EndOfData() const
{
    uint64_t end = 0;
    for (const Item& item : m_items)
        if (item.offset != 0)
            end = static_cast<uint64_t>(item.offset) + item.length;
    return end;
}

uint64_t CVRBFileEngine::StartOfData() const
{
    for (const Item& item : m_items)
        if (item.offset != 0)
            return item.offset;
    // No data yet: right after the index (4.0: after the index area).
    return m_major >= 3 ? std::max<uint64_t>(kFirstData40, IndexEnd(m_fileCount)) : IndexEnd(m_fileCount);
}

bool CVRBFileEngine::ReadItemBytes(int index, uint64_t offset, void* out, size_t length) const
{
    if (!IsSound() || index < 0 || static_cast<size_t>(index) >= m_items.size())
        return false;
    const Item& item = m_items[static_cast<size_t>(index)];
    // Written as a subtraction so that a large offset plus length cannot wrap. For a 100-byte item
    // at offset 90, a length of 10 passes and 11 is refused.
    if (offset > item.length || length > item.length - offset)
        return false;
    return length == 0 || ReadFully(m_fd, item.offset + offset, out, length);
}

bool CVRBFileEngine::ReadItem(int index, std::vector<uint8_t>& out, uint64_t limit) const
{
    if (!IsSound() || index < 0 || static_cast<size_t>(index) >= m_items.size())
        return false;
    const Item& item = m_items[static_cast<size_t>(index)];
    // The limit is tested before memory is reserved, since the length comes from the file and may
    // be close to 4 GiB.
    if (item.length > limit)
        return false;
    try {
        out.resize(item.length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ReadItemBytes(index, 0, out.data(), out.size());
}

bool CVRBFileEngine::AllowsItemWrites() const
{
    if (!CanWrite())
        return false;
    if (m_major < 3)
        return true;
    // CanWrite has already ensured that there is an item 0. An item 0 at offset 0 fails this test
    // as well.
    return IsIndexInOrder() && m_items[0].offset >= kFirstData40;
}

// The index is not checked, so it must come from FindItem or otherwise lie within the plan.
// Marking the item placed makes Commit give it an offset even if it had no data before; the gap
// before it is kept.
void CVRBFileEngine::SetItemPieces(int index, std::vector<Piece> pieces)
{
    PlanItem& plan = m_plan[static_cast<size_t>(index)];
    plan.pieces = std::move(pieces);
    plan.placed = true;
}

bool CVRBFileEngine::AppendItem(uint8_t type, const uint8_t* identifier, std::vector<Piece> pieces)
{
    // The 2.x index has no room beyond its items; the 4.0 area holds 100.
    if ((m_major < 3 && !m_layoutChanged) || m_plan.size() >= kMaxItems40)
        return false;
    // A new PlanItem is placed and has no gap, so its data will directly follow the last item's.
    PlanItem plan;
    plan.entry.type = type;
    if (identifier != nullptr)
        std::memcpy(plan.entry.identifier, identifier, 8);
    plan.pieces = std::move(pieces);
    m_plan.push_back(std::move(plan));
    return true;
}

bool CVRBFileEngine::WriteItemData(uint8_t type, const uint8_t* identifier, std::vector<Piece> pieces)
{
    // After ConvertLayout the old index's position no longer matters, because Commit writes a new
    // one; the layout checks are therefore skipped.
    if (!m_layoutChanged && !AllowsItemWrites())
        return false;
    int found = FindItem(type, identifier);
    if (found >= 0) {
        SetItemPieces(found, std::move(pieces));
        return true;
    }
    return AppendItem(type, type == kZidItemExtension ? identifier : nullptr, std::move(pieces));
}

// Changes only the plan and the version in memory; the file changes at Commit. The limit matches
// the index area: 100 entries of 17 bytes fill 1700, ending at 1722 where the data begin.
bool CVRBFileEngine::ConvertLayout()
{
    if (!CanWrite() || m_plan.size() > kMaxItems40)
        return false;
    m_layoutChanged = true;
    // Every item gets a place in the new layout, also those without data.
    for (PlanItem& plan : m_plan)
        plan.placed = true;
    m_major = 3;
    m_minor = 0;
    return true;
}

bool CVRBFileEngine::Commit()
{
    if (!CanWrite())
        return false;
    const uint64_t oldStart = StartOfData();
    const uint64_t start = m_layoutChanged ? kFirstData40 : oldStart;
    const size_t count = m_plan.size();
    // The index may not run into the data, whose start stays fixed unless the layout changes.
    if (IndexEnd(count) > start || (m_major >= 3 && count > kMaxItems40))
        return false;

    // The new offsets and lengths.
    uint64_t end = start;
    // Items are laid out in plan order, each after its kept gap. For example, with items at 1722
    // (100 bytes) and 1830 (50 bytes), the gap is 8; if the first shrinks to 40 bytes, the second
    // moves to 1722 + 40 + 8 = 1770. Offsets and lengths are 32-bit in the index, so a larger
    // result is refused before the file is touched.
    for (PlanItem& plan : m_plan) {
        if (!plan.placed)
            continue;
        uint64_t length = 0;
        for (const Piece& piece : plan.pieces)
            length += piece.Size();
        end += plan.gapLength;
        if (length > UINT32_MAX || end > UINT32_MAX)
            return false;
        plan.entry.offset = static_cast<uint32_t>(end);
        plan.entry.length = static_cast<uint32_t>(length);
        end += length;
        if (end > UINT32_MAX)
            return false;
    }

    CFileMappingWrapper session;
    if (!session.Open(m_path, m_fileLength, m_rawIndex))
        return false;
    const int in = session.File();
    const int out = session.Copy();
    uint64_t at = 0;
    if (m_layoutChanged) {
        if (!WriteZeros(out, start, at))
            return false;
    } else {
        // Without placed items the data start can lie beyond the end of a short file; the missing
        // part is filled with zeros.
        const uint64_t kept = std::min(start, m_fileLength);
        if (!CopyRange(in, out, 0, kept, at) || !WriteZeros(out, start - kept, at))
            return false;
    }
    for (const PlanItem& plan : m_plan) {
        if (!plan.placed)
            continue;
        // Ranges are read from the locked original at their old positions and written at the
        // copy's current end, so moved items cannot overwrite bytes still to be copied.
        if (!CopyRange(in, out, plan.gapOffset, plan.gapLength, at))
            return false;
        for (const Piece& piece : plan.pieces) {
            if (piece.fromFile) {
                if (!CopyRange(in, out, piece.offset, piece.length, at))
                    return false;
            } else if (!piece.bytes.empty()) {
                if (!WriteFully(out, at, piece.bytes.data(), piece.bytes.size()))
                    return false;
                at += piece.bytes.size();
            }
        }
    }
    // The offsets were computed before the copying; a different total would mean that the index
    // does not match the data.
    if (at != end)
        return false;

    // The header and the index.
    uint8_t header[kHeaderBytes];
    // Starts from the header as read, so that fields not rewritten below keep their values.
    std::memcpy(header, m_header, kHeaderBytes);
    if (m_layoutChanged) {
        std::memcpy(header, kSignature, kSignatureBytes);
        header[11] = header[12] = header[13] = 0;
        header[14] = 3;
        header[15] = 0;
        Put32(header + 16, kIndexArea40);
    } else {
        // Only the low 16 bits of the index-area size are rewritten.
        Put16(header + 16, m_major >= 3 ? kIndexArea40 : static_cast<uint32_t>(count * kIndexItemBytes));
    }
    Put16(header + 20, static_cast<uint32_t>(count));
    // Sized for the larger count so that leftover entries become zeros: with 5 entries in the file
    // and 2 dropped, 3 are written and 34 zero bytes follow.
    std::vector<uint8_t> index(std::max(count, m_fileCount) * kIndexItemBytes, 0);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = index.data() + i * kIndexItemBytes;
        p[0] = m_plan[i].entry.type;
        std::memcpy(p + 1, m_plan[i].entry.identifier, 8);
        Put32(p + 9, m_plan[i].entry.offset);
        Put32(p + 13, m_plan[i].entry.length);
    }
    // Entries of items dropped by a repair are cleared, where they lie before the data.
    const size_t indexBytes = static_cast<size_t>(std::min<uint64_t>(index.size(), start - kHeaderBytes));
    if (!WriteFully(out, 0, header, kHeaderBytes) || !WriteFully(out, kHeaderBytes, index.data(), indexBytes))
        return false;
    return session.Close(end);
}

}  // namespace zid
