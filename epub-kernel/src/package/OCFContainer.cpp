/*
 * Reads a ZIP archive by walking its local headers from the front, and serves its items by name.
 * ReadEntries collects the entries and IndexEntries sorts them by name, which the binary search in
 * Lookup relies on. OpenItem makes a stream per entry over a clone of the archive and keeps it,
 * while ReadItem reads through the shared archive stream into a buffer. The public calls take
 * m_lock and the private helpers expect it to be held; calls that move the archive position or
 * change entries take it exclusively.
 */
#include "package/OCFContainer.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr int kLocalHeaderSize = 30;
constexpr int kDescriptorSize = 16;
// A chunk is read behind at most 15 carried bytes, so it fills no more than 1023 of the window's
// 1024.
constexpr int kScanChunk = 1008;
constexpr int kScanWindow = 1024;
// With this ZIP flag the sizes stand in a descriptor behind the data.
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr int64_t kInflateInput = 65536;

// Grows `data` (holding `used` bytes) to at least `wanted` bytes, doubling; false without memory.
bool Grow(std::unique_ptr<uint8_t[]>& data, int64_t& capacity, int64_t used, int64_t wanted)
{
    if (wanted <= capacity)
        return true;
    // On failure the old buffer stays as it was. The extra byte allocated below is not counted in
    // the capacity.
    const int64_t larger = std::max(wanted, capacity * 2);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<std::size_t>(larger) + 1]);
    if (!grown)
        return false;
    if (used > 0)
        std::memcpy(grown.get(), data.get(), static_cast<std::size_t>(used));
    data = std::move(grown);
    capacity = larger;
    return true;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would overflow
    // when shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Names lose their leading "/" before the lookup.
std::u16string_view LookupKey(const char16_t* name)
{
    // The name must not be null, which Lookup checks. "/OEBPS/a.css" is looked up as
    // "OEBPS/a.css".
    std::u16string_view key(name);
    while (!key.empty() && key.front() == u'/')
        key.remove_prefix(1);
    return key;
}

// Gives the working folder, or a private temp folder when there is none, with a closing slash. An
// empty result means that no folder could be had, and ReadDirectoryLocked then refuses to read an
// archive.
std::u16string DefaultTempFolder(const char16_t* workingFolder)
{
    std::u16string folder = workingFolder ? workingFolder : u"";
    if (folder.empty()) {
        std::error_code ec;
        const std::string temp = platform::PrivateTempFolder(ec);
        if (temp.empty())
            return folder;
        folder = platform::Utf8ToUtf16(temp).value_or(std::u16string());
    }
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

}  // namespace

COCFContainer::COCFContainer(const char16_t* workingFolder)
    : m_tempFolder(DefaultTempFolder(workingFolder))
{
    RWLock_Create(&m_lock);
}

COCFContainer::~COCFContainer()
{
    CloseLocked();
    RWLock_Destroy(m_lock);
}

int32_t COCFContainer::Open(const char16_t* path)
{
    RWLockScope scope(m_lock, RWLockExclusive);
    if (!path || !*path)
        return 5;
    EosFileStreamParams params{path, 1};
    IEosStream* file = nullptr;
    const int32_t code = CreateEosStream(EOS_KIND_FILE, &params, 0, &file);
    if (code != EOS_OK)
        return code;
    m_path.clear();
    return ReadDirectoryLocked(file, path);
}

int32_t COCFContainer::ReadDirectory(IEosStream* archive)
{
    RWLockScope scope(m_lock, RWLockExclusive);
    return ReadDirectoryLocked(archive, u"");
}

// Takes over `archive`, also on failure: it is deleted at once without a temp folder, else it
// stays in m_archive until CloseLocked. A null archive still closes the one open before. m_path is
// set only after a complete read, so after an error IsOpen depends on the stream alone.
int32_t COCFContainer::ReadDirectoryLocked(IEosStream* archive, const char16_t* path)
{
    if (m_tempFolder.empty()) {
        delete archive;
        return OCF_E_NO_TEMP_FOLDER;
    }
    CloseLocked();
    if (!archive)
        return 5;
    m_archive = archive;
    int32_t code = m_archive->Open(EOS_MODE_READ);
    if (code != EOS_OK)
        return code;
    code = ReadEntries();
    // What was read stays findable, also when the archive breaks off.
    IndexEntries();
    if (code != EOS_OK)
        return code;
    m_path = path;
    return EOS_OK;
}

// Goes from one local header to the next. Bytes that are no local header end the walk with
// success, as the central directory does in a usual archive; if that happens at the very start,
// the directory is empty.
int32_t COCFContainer::ReadEntries()
{
    uint16_t flags = 0, nameLength = 0, extraLength = 0;
    OCFEntry fields;
    int32_t code = ReadLocalHeader(&flags, &fields, &nameLength, &extraLength);
    if (code == OCF_E_NO_HEADER)
        return EOS_OK;
    std::string rawName;
    while (code == EOS_OK) {
        DirectoryEntry* entry;
        try {
            rawName.resize(nameLength);
            int64_t got = 0;
            if (m_archive->Read(rawName.data(), nameLength, got) != EOS_OK || got != nameLength)
                return 1;
            std::optional<std::u16string> name = platform::Utf8ToUtf16(rawName);
            // The entry stores the name's offset in 32 bits and its length in 16, so a name that
            // does not fit ends the walk before the casts could cut it.
            if (!name || name->empty() || name->size() > UINT16_MAX || m_names.size() > UINT32_MAX - name->size())
                return 1;
            entry = &m_entries.emplace_back();
            entry->nameOffset = static_cast<uint32_t>(m_names.size());
            entry->nameLength = static_cast<uint16_t>(name->size());
            m_names += *name;
        } catch (const std::bad_alloc&) {
            // If appending the name ran out of memory, the last entry already points past the end
            // of m_names. That tells it from a complete entry, which stays.
            if (!m_entries.empty() && m_entries.back().nameOffset + m_entries.back().nameLength > m_names.size())
                m_entries.pop_back();
            return 8;
        }
        const int64_t here = m_archive->Tell();
        if (here < 0)
            return 1;
        // The position after the name is where the extra field starts. A header at 0 with an
        // 8-byte name and no extra field puts the data at 30 + 8 = 38; 20 stored bytes then put
        // the next header at 58.
        entry->dataOffset = here + extraLength;
        entry->method = fields.method;
        entry->compressedSize = fields.compressedSize;
        entry->uncompressedSize = fields.uncompressedSize;
        // With a descriptor the header's sizes may be zero, so the end of the data has to be
        // searched for. Either way the archive then stands at the next header.
        if (flags & kFlagDescriptor)
            code = FindDataDescriptor(entry);
        else
            code = m_archive->Seek(entry->dataOffset + entry->compressedSize, EOS_SEEK_BEGIN);
        if (code != EOS_OK)
            return code;
        code = ReadLocalHeader(&flags, &fields, &nameLength, &extraLength);
    }
    return code == OCF_E_NO_HEADER ? int32_t{EOS_OK} : code;
}

std::u16string_view COCFContainer::NameOf(const DirectoryEntry& entry) const
{
    return std::u16string_view(m_names).substr(entry.nameOffset, entry.nameLength);
}

void COCFContainer::IndexEntries()
{
    // The sort is stable, so items of the same name stay in archive order and side by side; the
    // loop below then lets the last one win. The order must be the one Lookup searches by.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const DirectoryEntry& a, const DirectoryEntry& b) { return NameOf(a) < NameOf(b); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (kept > 0 && NameOf(m_entries[kept - 1]) == NameOf(m_entries[i])) {
            // A later item of the same name: its data, the first one's place.
            const uint32_t nameOffset = m_entries[kept - 1].nameOffset;
            m_entries[kept - 1] = m_entries[i];
            m_entries[kept - 1].nameOffset = nameOffset;
        } else {
            m_entries[kept++] = m_entries[i];
        }
    }
    m_entries.resize(kept);
    m_entries.shrink_to_fit();
    m_names.shrink_to_fit();
}

int32_t COCFContainer::ReadLocalHeader(uint16_t* flags, OCFEntry* fields, uint16_t* nameLength,
                                       uint16_t* extraLength)
{
    if (!m_archive || !m_archive->IsOpen())
        return 1;
    uint8_t header[kLocalHeaderSize];
    int64_t got = 0;
    // A short read, a read error and a wrong signature give the same code, which ReadEntries takes
    // as the end of the entries.
    if (m_archive->Read(header, kLocalHeaderSize, got) != EOS_OK || got < kLocalHeaderSize ||
        Le32(header) != kLocalHeaderSignature)
        return OCF_E_NO_HEADER;
    *flags = Le16(header + 6);
    fields->method = static_cast<int16_t>(Le16(header + 8));
    fields->compressedSize = Le32(header + 18);
    fields->uncompressedSize = Le32(header + 22);
    // Stored data has one size. When the two fields differ the uncompressed one counts for both,
    // so the jump to the next header and the length of the item agree.
    if (fields->method == 0 && fields->compressedSize != fields->uncompressedSize)
        fields->compressedSize = fields->uncompressedSize;
    *nameLength = Le16(header + 26);
    *extraLength = Le16(header + 28);
    return *nameLength == 0 ? int32_t{OCF_E_EMPTY_NAME} : int32_t{EOS_OK};
}

// Scans forward from the current position for a descriptor that ends the
// entry's data: its position must be data offset + its compressed size, so a
// signature inside the compressed data is passed over.
int32_t COCFContainer::FindDataDescriptor(DirectoryEntry* entry)
{
    // Made for the first entry that needs it and used again for later ones, until CloseLocked
    // frees it.
    if (m_scan.empty()) {
        try {
            m_scan.resize(kScanWindow);
        } catch (const std::bad_alloc&) {
            return 8;
        }
    }
    int64_t windowStart = m_archive->Tell();  // archive position of m_scan[0]
    if (windowStart < 0)
        return OCF_E_DESCRIPTOR_READ;
    int kept = 0;  // bytes carried over from the previous chunk
    for (;;) {
        int64_t got = 0;
        if (m_archive->Read(m_scan.data() + kept, kScanChunk, got) != EOS_OK)
            return OCF_E_DESCRIPTOR_READ;
        if (got == 0)
            return 1;
        const int filled = kept + static_cast<int>(got);
        const uint8_t* const window = m_scan.data();
        // Only positions with all 16 bytes in the window are tested: with 1023 bytes filled, i
        // runs up to 1007.
        for (int i = 0; i + kDescriptorSize <= filled; ++i) {
            // Jump to the next 'P', the signature's first byte.
            const void* next = std::memchr(window + i, 0x50, static_cast<std::size_t>(filled - kDescriptorSize + 1 - i));
            if (!next)
                break;
            i = static_cast<int>(static_cast<const uint8_t*>(next) - window);
            const uint8_t* p = window + i;
            if (Le32(p) != kDescriptorSignature)
                continue;
            uint32_t compressed = Le32(p + 8);
            const uint32_t uncompressed = Le32(p + 12);
            // A compressed size of 0 means that the uncompressed one stands for both. For an empty
            // item both are 0, and the descriptor must lie right at the data offset.
            if (compressed == 0)
                compressed = uncompressed;
            const int64_t position = windowStart + i;
            // With data at 100 and a compressed size of 50, only a signature at 150 is accepted.
            if (entry->dataOffset + static_cast<int64_t>(compressed) != position)
                continue;
            entry->compressedSize = compressed;
            entry->uncompressedSize = uncompressed;
            // Leaves the archive behind the descriptor, where ReadEntries expects the next header.
            return m_archive->Seek(position + kDescriptorSize, EOS_SEEK_BEGIN);
        }
        // Positions whose 16 bytes were not all there move to the window's front.
        kept = filled < kDescriptorSize - 1 ? filled : kDescriptorSize - 1;
        // A descriptor split between two reads is thus seen whole. After a first chunk of 1008
        // bytes, the 15 bytes from 993 on move to the front and windowStart grows by 993, so it
        // still names the position of m_scan[0]. The two ranges may overlap after a short read,
        // hence memmove.
        std::memmove(m_scan.data(), m_scan.data() + filled - kept, static_cast<std::size_t>(kept));
        windowStart += filled - kept;
    }
}

void COCFContainer::Close()
{
    RWLockScope scope(m_lock, RWLockExclusive);
    CloseLocked();
}

// The caller holds the lock exclusively or is the destructor. Streams that OpenItem handed out are
// deleted here, so no caller may use them after Close or after another archive is read.
void COCFContainer::CloseLocked()
{
    for (DirectoryEntry& entry : m_entries)
        delete entry.stream;  // never Discard: that would delete a file stream's file
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_names.clear();
    m_names.shrink_to_fit();
    if (m_archive) {
        m_archive->Close();
        delete m_archive;
        m_archive = nullptr;
    }
    m_path.clear();
    m_scan.clear();
    m_scan.shrink_to_fit();
}

bool COCFContainer::IsOpen()
{
    RWLockScope scope(m_lock, RWLockShared);
    // An archive given to ReadDirectory has an empty path, so its stream is asked instead.
    return !m_path.empty() || (m_archive && m_archive->IsOpen());
}

// The caller must hold m_lock. The result points into m_entries and is good only until the
// directory is closed or read anew.
COCFContainer::DirectoryEntry* COCFContainer::Lookup(const char16_t* name)
{
    if (!name)
        return nullptr;
    const std::u16string_view key = LookupKey(name);
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                        [this](const DirectoryEntry& entry, std::u16string_view wanted) {
                                            return NameOf(entry) < wanted;
                                        });
    // lower_bound stops at the first name not less than the key, which may be a different name.
    return found != m_entries.end() && NameOf(*found) == key ? &*found : nullptr;
}

bool COCFContainer::HasItem(const char16_t* name)
{
    RWLockScope scope(m_lock, RWLockShared);
    return Lookup(name) != nullptr;
}

bool COCFContainer::GetEntry(const char16_t* name, OCFEntry* entry)
{
    RWLockScope scope(m_lock, RWLockShared);
    const DirectoryEntry* found = Lookup(name);
    if (!found || !entry)
        return false;
    entry->name = NameOf(*found);
    entry->dataOffset = found->dataOffset;
    entry->method = found->method;
    entry->compressedSize = found->compressedSize;
    entry->uncompressedSize = found->uncompressedSize;
    // The entry's own stream is not handed out here; OpenItem gives access to it.
    entry->stream = nullptr;
    return true;
}

std::vector<std::u16string> COCFContainer::ItemNames()
{
    RWLockScope scope(m_lock, RWLockShared);
    std::vector<const DirectoryEntry*> entries;
    entries.reserve(m_entries.size());
    for (const DirectoryEntry& entry : m_entries)
        entries.push_back(&entry);
    // The entries lie in name order, so archive order is regained from the data offsets. Pointers
    // are sorted, because moving the entries themselves would break Lookup.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry* a, const DirectoryEntry* b) { return a->dataOffset < b->dataOffset; });
    std::vector<std::u16string> names;
    names.reserve(entries.size());
    for (const DirectoryEntry* entry : entries)
        names.emplace_back(NameOf(*entry));
    return names;
}

// Builds the entry's stream once and keeps it: a window over the item's bytes in the archive and,
// for method 8 (deflate), an inflater on it with a second window over the output. Method 0 is
// stored data and needs the first window only.
int32_t COCFContainer::MakeItemStream(DirectoryEntry* entry)
{
    if (entry->stream)
        return EOS_OK;
    if (entry->method != 0 && entry->method != 8)
        return OCF_E_METHOD;
    if (!m_archive)
        return 1;
    // The factory takes over the stream it is given, so it gets a clone and m_archive stays with
    // the container.
    IEosStream* clone = m_archive->Clone();
    if (!clone)
        return 1;
    const int64_t window = entry->method == 0 ? entry->uncompressedSize : entry->compressedSize;
    EosSubStreamParams windowParams{clone, entry->dataOffset, window};
    IEosStream* stored = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_SUB_STREAM, &windowParams, 0, &stored);
    if (code != EOS_OK)
        return code;  // the factory released the clone
    if (entry->method == 0) {
        entry->stream = stored;
        return EOS_OK;
    }
    EosDeflateStreamParams inflateParams{stored, 1};
    IEosStream* inflating = nullptr;
    if (CreateEosStream(EOS_KIND_DEFLATE, &inflateParams, 0, &inflating) != EOS_OK)
        return OCF_E_NO_INFLATER;
    // Inflating stops at the declared size, and the stream can tell its size.
    EosSubStreamParams cutParams{inflating, 0, entry->uncompressedSize};
    code = CreateEosStream(EOS_KIND_SUB_STREAM, &cutParams, 0, &entry->stream);
    return code == EOS_OK ? int32_t{EOS_OK} : int32_t{OCF_E_NO_INFLATER};
}

// With a null *stream the caller gets the entry's own stream, which the container still owns; it
// lasts until CloseItem or until the archive is closed. With a stream already in *stream, the
// item's content is copied into that one.
int32_t COCFContainer::OpenItem(const char16_t* name, IEosStream** stream)
{
    RWLockScope scope(m_lock, RWLockExclusive);
    DirectoryEntry* entry = Lookup(name);
    if (!entry || !stream)
        return entry ? 5 : OCF_E_NO_ITEM;
    int32_t code = MakeItemStream(entry);
    if (code != EOS_OK)
        return code;
    if (!*stream) {
        *stream = entry->stream;
        // The stream is handed out closed. Later calls for the same item give the same object and
        // close it again, also for an earlier user.
        entry->stream->Close();
        return EOS_OK;
    }
    // The copy runs only if both streams open. Both are closed in any case, and the code of the
    // first failure is returned.
    code = entry->stream->Open(EOS_MODE_READ);
    if (code == EOS_OK)
        code = (*stream)->Open(EOS_MODE_WRITE);
    if (code == EOS_OK)
        code = CopyEosStream(*stream, entry->stream, nullptr, EOS_SEEK_BEGIN, 0);
    (*stream)->Close();
    entry->stream->Close();
    return code;
}

void COCFContainer::CloseItem(const char16_t* name)
{
    RWLockScope scope(m_lock, RWLockExclusive);
    DirectoryEntry* entry = Lookup(name);
    if (entry) {
        // Ends the pointer that OpenItem gave out. The entry itself stays, so a later OpenItem
        // builds a new stream.
        delete entry->stream;
        entry->stream = nullptr;
    }
}

// Moves the position of m_archive, hence the exclusive lock although no entry changes. `data` may
// hold partial output after a failure, so it counts only with EOS_OK.
int32_t COCFContainer::ReadItem(const char16_t* name, int64_t limit, std::unique_ptr<uint8_t[]>& data, int64_t& size)
{
    RWLockScope scope(m_lock, RWLockExclusive);
    // InflateItem takes this zero as its starting count.
    size = 0;
    const DirectoryEntry* entry = Lookup(name);
    if (!entry)
        return OCF_E_NO_ITEM;
    if (entry->method != 0 && entry->method != 8)
        return OCF_E_METHOD;
    // Tested on the declared size, before memory is taken.
    if (entry->uncompressedSize > limit)
        return 8;
    if (!m_archive || !m_archive->IsOpen())
        return 1;
    int32_t code = m_archive->Seek(entry->dataOffset, EOS_SEEK_BEGIN);
    if (code != EOS_OK)
        return code;
    if (entry->method == 8)
        return InflateItem(*entry, data, size);
    // Stored: no more than the archive holds after the data offset.
    const int64_t available = std::max<int64_t>(0, m_archive->GetSize() - entry->dataOffset);
    const int64_t wanted = std::min<int64_t>(entry->uncompressedSize, available);
    // An item that declares 5000 bytes with 300 left in the archive takes 301 bytes. The one byte
    // more gives an empty item a buffer too.
    data.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(wanted) + 1]);
    if (!data)
        return 8;
    return m_archive->Read(data.get(), wanted, size);
}

// Raw inflate of the entry's compressed bytes, stopped at its declared size.
// The buffer grows as output arrives, so a header that lies costs no memory.
int32_t COCFContainer::InflateItem(const DirectoryEntry& entry, std::unique_ptr<uint8_t[]>& data, int64_t& size)
{
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[kInflateInput]);
    if (!input)
        return 8;
    z_stream z{};
    // Negative window bits select raw deflate data without a zlib header, the form in which ZIP
    // stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return OCF_E_NO_INFLATER;
    const int64_t declared = entry.uncompressedSize;
    int64_t capacity = 0;
    int64_t remaining = entry.compressedSize;
    int32_t code = EOS_OK;
    bool ended = false;
    // Stops at the end of the deflate stream or at the declared size, whichever comes first. Data
    // that ends properly below the declared size is a success with a smaller `size`.
    while (!ended && size < declared) {
        if (z.avail_in == 0) {
            int64_t got = 0;
            // When no compressed bytes remain, got stays 0 and the check below reports the early
            // end.
            if (remaining > 0 && (code = m_archive->Read(input.get(), std::min(remaining, kInflateInput), got)) != EOS_OK)
                break;
            if (got <= 0) {
                code = EOS_E_DECODE;  // the compressed data ends early
                break;
            }
            remaining -= got;
            z.next_in = input.get();
            z.avail_in = static_cast<uInt>(got);
        }
        // Asks for room for 262144 more bytes, but not beyond the declared size. For 1000000
        // declared bytes the buffer starts at 262144 and doubles to 524288 once there is output.
        if (!Grow(data, capacity, size, std::min(declared, size + kInflateInput * 4))) {
            code = 8;
            break;
        }
        // Set anew each round, because Grow may have moved the buffer.
        z.next_out = data.get() + size;
        // Doubling can pass the declared size, so that size is the limit here: with 300000
        // declared and a capacity of 524288, output stops at 300000.
        z.avail_out = static_cast<uInt>(std::min<int64_t>(capacity, declared) - size);
        // Z_BUF_ERROR is no failure: it says that no progress was possible, and the next round
        // brings more input or room.
        const int result = inflate(&z, Z_NO_FLUSH);
        size = static_cast<int64_t>(z.next_out - data.get());
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            code = EOS_E_DECODE;
        if (code != EOS_OK)
            break;
    }
    inflateEnd(&z);
    // An item declared as 0 bytes never enters the loop; it gets a buffer here, so that success
    // comes with non-null data.
    if (code == EOS_OK && !data) {
        data.reset(new (std::nothrow) uint8_t[1]);
        if (!data)
            code = 8;
    }
    return code;
}
