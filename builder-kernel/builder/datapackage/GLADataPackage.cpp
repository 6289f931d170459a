/*
 * Keeps binary items in one temporary file and hands them out again by number, counted from 1.
 * AddItem appends the bytes, deflating two of the formats, and notes offset, sizes and format in
 * m_items. GetItemFormat brings an item back through ReadBack on first use and keeps its plain
 * bytes in memory until ReleaseItem drops them. Writing and reading share one stream and its
 * position, so AddItem and ReadBack both seek first.
 */
#include "qob/GLADataPackage.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <system_error>

#include <zlib.h>

#include "platform/SharedFile.h"
#include "platform/TempNames.h"

namespace {

constexpr uInt kChunk = 65536;

// Null for a format outside 0 to 5, which is how AddItem rejects one; GetItemFormat can therefore
// use the name unchecked.
const char16_t* FormatName(int32_t format)
{
    static const char16_t* const kNames[] = {u"bmp", u"jpg", u"png", u"tif", u"efs", u"dat"};
    return format >= 0 && format <= 5 ? kNames[format] : nullptr;
}

std::FILE* FileOf(void* file)
{
    return static_cast<std::FILE*>(file);
}

}  // namespace

CGLADataPackage::CGLADataPackage(const std::string& folder)
{
    std::error_code ec;
    m_path = platform::CreateTempFile(folder, "", ec);
    if (!m_path.empty())
        m_file = platform::OpenSharedFile(m_path.c_str(), "r+b", false);
}

CGLADataPackage::~CGLADataPackage()
{
    m_items.clear();
    if (m_file != nullptr)
        std::fclose(FileOf(m_file));
    if (!m_path.empty())
        std::remove(m_path.c_str());
}

bool CGLADataPackage::AppendCompressed(const uint8_t* data, uint32_t count, uint32_t& stored)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
    bool ok = chunk != nullptr;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = count;
    stored = 0;
    while (ok) {
        stream.next_out = chunk.get();
        stream.avail_out = kChunk;
        // A sync flush pushes out all the input without ending the zlib stream, so ReadBack has to
        // accept Z_OK as well as Z_STREAM_END. Z_BUF_ERROR is no failure: after an exactly full
        // chunk there may be nothing left to produce.
        int result = deflate(&stream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR) {
            ok = false;
            break;
        }
        uInt produced = kChunk - stream.avail_out;
        if (produced > 0 && std::fwrite(chunk.get(), 1, produced, FileOf(m_file)) != produced) {
            ok = false;
            break;
        }
        if (static_cast<uint64_t>(stored) + produced > UINT32_MAX) {
            ok = false;
            break;
        }
        stored += produced;
        // Room left in the chunk means deflate has nothing more to give. For 150000 bytes of
        // output the chunks hold 65536, 65536 and 18928, and the third ends the loop.
        if (stream.avail_out != 0)
            break;
    }
    deflateEnd(&stream);
    return ok;
}

int32_t CGLADataPackage::AddItem(const void* data, int32_t count, int32_t format)
{
    if (m_file == nullptr || data == nullptr || count <= 0 || FormatName(format) == nullptr)
        return 0;
    std::FILE* file = FileOf(m_file);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    Item item;
    item.offset = std::ftell(file);
    item.size = static_cast<uint32_t>(count);
    item.format = format;
    item.compressed = format == QOB_DATA_BMP || format == QOB_DATA_DAT;
    bool ok;
    if (item.compressed) {
        ok = AppendCompressed(static_cast<const uint8_t*>(data), item.size, item.storedSize);
    } else {
        ok = std::fwrite(data, 1, item.size, file) == item.size;
        item.storedSize = item.size;
    }
    // The flush makes an error in a write that stdio had only buffered show up before the item is
    // listed.
    if (!ok || item.offset < 0 || std::fflush(file) != 0)
        return 0;
    try {
        m_items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int32_t>(m_items.size());
}

bool CGLADataPackage::ReadBack(Item& item)
{
    std::FILE* file = FileOf(m_file);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[item.size]);
    if (!bytes || std::fseek(file, item.offset, SEEK_SET) != 0)
        return false;
    bool ok;
    if (!item.compressed) {
        ok = std::fread(bytes.get(), 1, item.size, file) == item.size;
    } else {
        std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[item.storedSize]);
        ok = stored && std::fread(stored.get(), 1, item.storedSize, file) == item.storedSize;
        if (ok) {
            z_stream stream{};
            ok = inflateInit(&stream) == Z_OK;
            if (ok) {
                stream.next_in = stored.get();
                stream.avail_in = item.storedSize;
                stream.next_out = bytes.get();
                stream.avail_out = item.size;
                int result = inflate(&stream, Z_SYNC_FLUSH);
                // The output must fill the item's plain size exactly; a shorter result is
                // rejected.
                ok = (result == Z_OK || result == Z_STREAM_END) && stream.avail_out == 0;
                inflateEnd(&stream);
            }
        }
    }
    // Done on failure too: a stream open for update needs a seek between a read and a following
    // write.
    std::fseek(file, 0, SEEK_END);
    if (!ok)
        return false;
    item.cached = std::move(bytes);
    return true;
}

bool CGLADataPackage::GetItemFormat(int32_t index, QOBNamedBuffer* record)
{
    if (record == nullptr || index < 1 || index > GetItemCount() || m_file == nullptr)
        return false;
    Item& item = m_items[index - 1];
    if (!item.cached && !ReadBack(item))
        return false;
    const char16_t* name = FormatName(item.format);
    size_t i = 0;
    for (; name[i] != u'\0'; ++i)
        record->name[i] = name[i];
    for (; i < std::size(record->name); ++i)
        record->name[i] = u'\0';
    // The plain size, not the stored one. The data pointer leads into the item's cache and is
    // valid until ReleaseItem or the destructor.
    record->count = item.size;
    record->data = item.cached.get();
    return true;
}

void CGLADataPackage::ReleaseItem(int32_t index)
{
    if (index >= 1 && index <= GetItemCount())
        m_items[index - 1].cached.reset();
}

int64_t CGLADataPackage::GetStoredSize(int32_t index) const
{
    if (index < 1 || index > GetItemCount())
        return -1;
    return m_items[index - 1].storedSize;
}
