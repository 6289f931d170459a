/*
 * Feeds FreeImage a TIFF through its handle callbacks, with the first-directory offset in the
 * header replaced by the one the caller asks for. Open reads and checks the header once; each Load
 * then patches that copy in memory and lets the library read through Read, Seek and Tell, which
 * keep a position of their own. The file on disk is not changed, and Open must have succeeded
 * before Load is used.
 */
#include "engines/TiffPageReader.h"

#include <algorithm>
#include <cstring>

namespace {

TiffPageReader* Reader(fi_handle handle)
{
    return static_cast<TiffPageReader*>(handle);
}

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    // Guards the division below, which turns bytes into whole items as fread does: 10 bytes read
    // with size 4 count as 2.
    if (size == 0)
        return 0;
    return static_cast<unsigned>(Reader(handle)->Read(buffer, size_t(size) * count) / size);
}

unsigned DLL_CALLCONV WriteProc(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    return Reader(handle)->Seek(offset, origin);
}

long DLL_CALLCONV TellProc(fi_handle handle)
{
    return Reader(handle)->Tell();
}

}  // namespace

TiffPageReader::~TiffPageReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool TiffPageReader::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr || std::fread(m_header, 1, sizeof m_header, m_file) < 8)
        return false;
    m_littleEndian = m_header[0] == 'I' && m_header[1] == 'I';
    if (!m_littleEndian && !(m_header[0] == 'M' && m_header[1] == 'M'))
        return false;
    const int version = m_littleEndian ? m_header[2] | m_header[3] << 8 : m_header[2] << 8 | m_header[3];
    m_headerSize = version == 43 ? 16 : 8;
    return version == 42 || version == 43;
}

BitmapPtr TiffPageReader::Load(uint64_t directory)
{
    if (m_file == nullptr || m_headerSize == 0)
        return nullptr;
    // The first-directory field: 4 bytes at 4 (classic) or 8 bytes at 8 (BigTIFF).
    const size_t at = m_headerSize == 16 ? 8 : 4;
    const size_t width = m_headerSize == 16 ? 8 : 4;
    // A classic header has only 32 bits for the offset, so a larger one is refused rather than
    // cut.
    if (width == 4 && directory > UINT32_MAX)
        return nullptr;
    for (size_t i = 0; i < width; ++i) {
        const uint8_t byte = uint8_t(directory >> (8 * i));
        // Written in the file's own byte order: offset 0x1234 becomes 34 12 00 00 for II and 00 00
        // 12 34 for MM.
        m_header[at + (m_littleEndian ? i : width - 1 - i)] = byte;
    }
    m_position = 0;
    FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
    BitmapPtr page(platform::fi::LoadFromHandle(FIF_TIFF, &io, static_cast<fi_handle>(this), 0));
    if (page && !platform::fi::HasPixels(page.get()))
        page.reset();
    return page;
}

size_t TiffPageReader::Read(void* buffer, size_t size)
{
    if (m_position < 0 || std::fseek(m_file, m_position, SEEK_SET) != 0)
        return 0;
    const size_t got = std::fread(buffer, 1, size, m_file);
    // Bytes of the header come from the patched copy.
    if (size_t(m_position) < m_headerSize) {
        // A read of 100 bytes at position 6 of a classic file takes 2 bytes from the copy and
        // keeps the other 98 from disk.
        const size_t count = std::min(got, m_headerSize - size_t(m_position));
        std::memcpy(buffer, m_header + m_position, count);
    }
    m_position += long(got);
    return got;
}

int TiffPageReader::Seek(long offset, int origin)
{
    long base = 0;
    if (origin == SEEK_CUR) {
        base = m_position;
    } else if (origin == SEEK_END) {
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            return -1;
        base = std::ftell(m_file);
    }
    if (base + offset < 0)
        return -1;
    m_position = base + offset;
    return 0;
}
