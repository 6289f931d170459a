// File callbacks over stdio files and over memory.
#include "hul/FileOP.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

namespace {

void CopyPath(const std::u16string& path, char16_t* out)
{
    if (out == nullptr)
        return;
    const size_t n = std::min<size_t>(path.size(), 259);
    std::copy_n(path.begin(), n, out);
    out[n] = u'\0';
}

std::FILE* OpenPath(const std::u16string& path, const char* mode)
{
    auto narrow = platform::Utf16ToUtf8(path);
    return narrow ? std::fopen(narrow->c_str(), mode) : nullptr;
}

}  // namespace

CHULStdioFileOP::CHULStdioFileOP(const char16_t* path)
{
    if (path == nullptr)
        return;
    m_file = OpenPath(path, "rb");
    if (m_file)
        m_path = path;
}

CHULStdioFileOP::~CHULStdioFileOP()
{
    Close();
}

int64_t CHULStdioFileOP::GetSize()
{
    if (!m_file)
        return 0;
    const off_t position = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    const off_t size = ftello(m_file);
    fseeko(m_file, position, SEEK_SET);
    return size < 0 ? 0 : size;
}

int64_t CHULStdioFileOP::Seek(int64_t offset, int32_t origin)
{
    if (!m_file || origin < 0 || origin > 2)
        return 0;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    fseeko(m_file, static_cast<off_t>(offset), kWhence[origin]);
    return ftello(m_file);
}

int64_t CHULStdioFileOP::Read(void* buffer, int64_t count)
{
    if (!m_file || buffer == nullptr || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

int64_t CHULStdioFileOP::Write(const void* bytes, int64_t count)
{
    if (!m_file || bytes == nullptr || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(bytes, 1, static_cast<size_t>(count), m_file));
}

void CHULStdioFileOP::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool CHULStdioFileOP::SetMode(int32_t mode)
{
    if (mode == m_mode)
        return true;
    if (mode != 1 || !m_file)
        return false;
    const off_t position = ftello(m_file);
    std::fclose(m_file);
    m_file = OpenPath(m_path, "r+b");
    if (!m_file)
        return false;
    fseeko(m_file, position, SEEK_SET);
    m_mode = 1;
    return true;
}

int64_t CHULStdioFileOP::Tell()
{
    return m_file ? ftello(m_file) : 0;
}

void CHULStdioFileOP::GetFilePath(char16_t* out)
{
    CopyPath(m_path, out);
}

void CHULStdioFileOP::SetFilePath(const char16_t* path)
{
    m_path = path ? path : u"";
}

CHULMemoryFileOP::CHULMemoryFileOP(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

int64_t CHULMemoryFileOP::Seek(int64_t offset, int32_t origin)
{
    const int64_t size = GetSize();
    int64_t target = m_pos;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = m_pos + offset;
    else if (origin == 2)
        target = size + offset;
    else
        return m_pos;
    m_pos = std::max<int64_t>(target, 0);
    return m_pos;
}

int64_t CHULMemoryFileOP::Read(void* buffer, int64_t count)
{
    const int64_t size = GetSize();
    if (buffer == nullptr || count <= 0 || m_pos >= size)
        return 0;
    const int64_t n = std::min(count, size - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

int64_t CHULMemoryFileOP::Write(const void* bytes, int64_t count)
{
    if (bytes == nullptr || count <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (m_pos + count > GetSize())
        m_data.resize(static_cast<size_t>(m_pos + count));
    std::memcpy(m_data.data() + m_pos, p, static_cast<size_t>(count));
    m_pos += count;
    return count;
}

void CHULMemoryFileOP::GetFilePath(char16_t* out)
{
    CopyPath(m_path, out);
}
