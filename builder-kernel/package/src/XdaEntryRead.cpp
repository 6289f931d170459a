// Reading an entry: basic information, check value, name table and item list.
// Every length read is bounded by the source's size and checked in 64 bits.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "XdaCoding.h"
#include "XdaEntry.h"
#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"
#include "package/XdaResult.h"
#include "platform/CodePage.h"

// Turns the bytes of one entry into rows held in memory. The steps run in a fixed order: basic
// information gives the lengths, the check value step loads the rest of the entry into one buffer,
// and the name table and item list are then parsed from that buffer without going back to the
// source. The names live in m_keyToPath only while Read runs; the item list looks its paths up
// there, so the names must be sorted first. A failure at one step skips the later ones and resets
// the entry.
int32_t CXdaEntry::Read(IEosStream* source, int64_t offset)
{
    if (!m_package || !xda::IsValidWidth(m_width) || (m_version != 0x100 && m_version != 0x101)) {
        Reset();
        return XDA_E_NOT_INITIALISED;
    }
    if (!source || offset < 0) {
        Reset();
        return XDA_E_INVALID_INPUT;
    }
    Reset();
    m_source = source;
    m_entryOffset = offset;
    int32_t code = ReadBasicInfo(source->GetSize());
    std::vector<uint8_t> stored;
    if (code == XDA_OK)
        code = ReadCheckValue(stored);
    if (code == XDA_OK)
        code = ReadNameTable(stored);
    if (code == XDA_OK) {
        // Sorted once the plain name table is gone: the sort's buffer takes its room.
        SortNames();
        code = ReadItemList(stored);
    }
    // Swapping with an empty vector gives the memory back, which clear() would not. It runs on the
    // failure path as well.
    std::vector<std::pair<NameKey, XdaPath>>().swap(m_keyToPath);
    if (code != XDA_OK) {
        Reset();
        return code;
    }
    // An entry that was read counts as written at the same place, so a later entry can pass it to
    // Finish as the previous one and share its bit stream offset.
    m_target = source;
    m_targetEntryOffset = m_entryOffset;
    m_targetBitStreamOffset = m_bitStreamOffset;
    m_written = true;
    return XDA_OK;
}

int32_t CXdaEntry::ReadBasicInfo(int64_t sourceSize)
{
    // The reads below take 8 + 2 * width + 21 bytes: with a width of 4 that is 37. The offset is
    // compared first and then subtracted, so no sum of offset and length can overflow here.
    const int64_t fixed = kXdaEntryFixedBytes + 2 * int64_t{m_width};
    if (sourceSize >= 0 && (m_entryOffset > sourceSize || sourceSize - m_entryOffset < fixed))
        return XDA_E_BASIC_READ;
    if (m_source->Seek(m_entryOffset, EOS_SEEK_BEGIN) != XDA_OK)
        return XDA_E_BASIC_READ;
    uint8_t magic[8];
    if (xda::ReadExact(m_source, magic, 8) != XDA_OK || std::memcmp(magic, "C.En", 4) != 0)
        return XDA_E_BASIC_READ;
    m_entryLength = static_cast<uint32_t>(xda::GetLE(magic + 4, 4));
    // The length covers the basic information and lies inside the source.
    if (m_entryLength < fixed || (sourceSize >= 0 && m_entryLength > sourceSize - m_entryOffset))
        return XDA_E_BASIC_READ;
    m_entryEnd = m_entryOffset + m_entryLength;
    if (xda::ReadWidth(m_source, m_width, m_bitStreamOffset) != XDA_OK ||
        xda::ReadWidth(m_source, m_width, m_nextOffset) != XDA_OK)
        return XDA_E_BASIC_READ;
    uint8_t tail[21];
    if (xda::ReadExact(m_source, tail, sizeof(tail)) != XDA_OK)
        return XDA_E_BASIC_READ;
    // Only two bits are kept: 0x01 marks a deflated name table, 0x02 a deflated item list.
    m_flags = tail[0] & 0x03;
    std::memcpy(m_checkValue, tail + 1, 16);
    m_nameTableLength = static_cast<uint32_t>(xda::GetLE(tail + 17, 4));
    if (m_nameTableLength >= m_entryLength)
        return XDA_E_BASIC_READ;
    m_nameTableStart = m_entryOffset + fixed;
    m_nameTableEnd = m_nameTableStart + m_nameTableLength;
    // This is tighter than the test against the entry length, because the fixed part takes room
    // too. With 37 fixed bytes, an entry of 100 and a table of 70 pass the first test, but 37 + 70
    // = 107 is refused here.
    if (m_nameTableEnd > m_entryEnd)
        return XDA_E_BASIC_READ;
    return XDA_OK;
}

// Loads the name table and item list as stored and compares their digest before either is inflated
// or parsed. An entry with nothing after its basic information is refused.
int32_t CXdaEntry::ReadCheckValue(std::vector<uint8_t>& stored)
{
    int64_t span = m_entryEnd - m_nameTableStart;
    if (span <= 0)
        return XDA_E_CHECK_VALUE;
    try {
        stored.resize(static_cast<size_t>(span));
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    uint8_t digest[16];
    if (m_source->Seek(m_nameTableStart, EOS_SEEK_BEGIN) != XDA_OK ||
        xda::ReadExact(m_source, stored.data(), span) != XDA_OK ||
        !xda::ComputeCheckValue(stored.data(), stored.size(), digest) ||
        std::memcmp(digest, m_checkValue, 16) != 0)
        return XDA_E_CHECK_VALUE;
    return XDA_OK;
}

int32_t CXdaEntry::ReadNameTable(const std::vector<uint8_t>& stored)
{
    // Without a table no key is known, so ReadItemList then refuses the first item that is not an
    // end record.
    if (m_nameTableLength == 0)
        return XDA_OK;
    std::vector<uint8_t> inflated;
    const uint8_t* plain = stored.data();
    size_t length = m_nameTableLength;
    if (m_flags & 0x01) {
        if (xda::InflateBytes(stored.data(), m_nameTableLength, inflated) != XDA_OK)
            return XDA_E_NAME_TABLE_READ;
        plain = inflated.data();
        length = inflated.size();
    }
    if (length < 4)
        return XDA_E_NAME_TABLE_READ;
    int32_t count = static_cast<int32_t>(xda::GetLE(plain, 4));
    // Each name needs a 16-byte key, so the count is held against the table's length before memory
    // is reserved for it. A table of 100 bytes may claim 6 names (96) but not 7 (112).
    if (count < 0 || int64_t{count} * 16 >= static_cast<int64_t>(length))
        return XDA_E_NAME_TABLE_READ;
    m_keyToPath.clear();
    size_t at = 4;
    try {
        m_keyToPath.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            // There must be a key and at least one byte after it. The position never passes the
            // length, so the unsigned subtraction cannot wrap.
            if (length - at <= 16)
                return XDA_E_NAME_TABLE_READ;
            NameKey key;
            std::memcpy(key.data(), plain + at, 16);
            at += 16;
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(plain + at, 0, length - at));
            if (!end)
                return XDA_E_NAME_TABLE_READ;
            std::string name(reinterpret_cast<const char*>(plain + at), end - (plain + at));
            at = static_cast<size_t>(end - plain) + 1;
            if (name.size() < 2)
                return XDA_E_NAME_TABLE_READ;
            for (char& c : name) {
                if (c == '\\')
                    c = '/';
            }
            std::optional<std::u16string> wide = platform::Utf8ToUtf16(name, platform::OnInvalid::Fail);
            // A name that cannot be converted is left out instead of failing the table. Reading
            // fails later only if an item uses a key that has no other name.
            if (!wide || wide->find(u'\0') != std::u16string::npos)
                continue;
            m_keyToPath.emplace_back(key, XdaPath(std::u16string_view(wide->c_str())));
        }
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

// Orders the names for the binary search in ReadItemList. The sort must be stable: keys 5, 3, 5
// with names a, b, c become 3-b, 5-a, 5-c, and dropping repeats then leaves b and a.
void CXdaEntry::SortNames()
{
    // A key named twice keeps its first name.
    std::stable_sort(m_keyToPath.begin(), m_keyToPath.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_keyToPath.erase(std::unique(m_keyToPath.begin(), m_keyToPath.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      m_keyToPath.end());
}

int32_t CXdaEntry::ReadItemList(const std::vector<uint8_t>& stored)
{
    size_t span = stored.size() - m_nameTableLength;
    if (span == 0)
        return XDA_OK;
    std::vector<uint8_t> inflated;
    const uint8_t* plain = stored.data() + m_nameTableLength;
    size_t length = span;
    if (m_flags & 0x02) {
        if (xda::InflateBytes(plain, span, inflated) != XDA_OK)
            return XDA_E_ITEM_LIST_READ;
        plain = inflated.data();
        length = inflated.size();
    }
    // One type byte, the offset and a 16-byte key: 21 bytes for a width of 4. The loop stops at an
    // end record or when less than a whole record is left, so a list without an end record is
    // accepted.
    const size_t recordSize = static_cast<size_t>(m_width) + 17;
    size_t at = 0;
    while (length - at >= recordSize) {
        const uint8_t* item = plain + at;
        at += recordSize;
        // The low four bits are the kind and bit 4 is the mark, so 0x12 is kind 2 with the mark
        // set. The three bits above are ignored.
        uint8_t kind = item[0] & 0x0F;
        if (kind == XDA_RECORD_END)
            break;
        if (kind > XDA_RECORD_DELETED)
            return XDA_E_ITEM_LIST_READ;
        uint64_t offset = xda::GetLE(item + 1, m_width);
        // Rows hold the offset as a signed number, so a larger value would turn negative there.
        if (offset > static_cast<uint64_t>(INT64_MAX))
            return XDA_E_ITEM_LIST_READ;
        NameKey key;
        std::memcpy(key.data(), item + 1 + m_width, 16);
        auto found = std::lower_bound(m_keyToPath.begin(), m_keyToPath.end(), key,
                                      [](const auto& named, const NameKey& k) { return named.first < k; });
        if (found == m_keyToPath.end() || found->first != key)
            return XDA_E_ITEM_LIST_READ;
        // Kept as a row: the package makes its record when an item needs one.
        try {
            m_rows.emplace_back();
        } catch (const std::bad_alloc&) {
            return XDA_E_NO_MEMORY;
        }
        XdaCompactRow& row = m_rows.back();
        int32_t sequence = 0;
        m_package->NextIdentifier(row.identifier, sequence);
        row.kind = kind;
        row.mark = (item[0] >> 4) & 1;
        row.offset = static_cast<int64_t>(offset);
        row.path = found->second;
    }
    return XDA_OK;
}
