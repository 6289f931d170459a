// File callbacks over stdio files and over memory.
#include "hul/FileOP.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"

namespace {

// The bytes read ahead of a read-only file's reads.
constexpr size_t kReadWindow = 64 * 1024;

// Writes up to 259 units and then the terminator, so a non-null out must have room for 260
// char16_t. A longer path is cut without notice: one of 300 units gives its first 259, with the
// zero at out[259].
void CopyPath(const std::u16string& path, char16_t* out)
{
    if (out == nullptr)
        return;
    const size_t n = std::min<size_t>(path.size(), 259);
    std::copy_n(path.begin(), n, out);
    out[n] = u'\0';
}

// fopen takes a byte string, so the path goes through UTF-8. A path that cannot be converted gives
// null, which callers handle like a failed open.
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
    // The path is kept only when the open succeeds, because SetMode opens the file again by
    // m_path.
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
    // In mode 0 the size comes from the descriptor, which leaves the stream alone. Pipes, devices
    // and the like report 0.
    if (m_mode == 0) {
        struct stat st {};
        return fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    }
    // Outside mode 0 the stream's own position is the real one, so it is saved before the seek to
    // the end and put back afterwards.
    const off_t position = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    const off_t size = ftello(m_file);
    fseeko(m_file, position, SEEK_SET);
    return size < 0 ? 0 : size;
}

// Returns the resulting position, not fseek's zero for success. In mode 0 only m_position moves,
// and it may go past the end, where ReadAt then delivers nothing. At position 10, a seek of -20
// from origin 1 gives a target of -10, so the position stays 10 and 10 is returned.
int64_t CHULStdioFileOP::Seek(int64_t offset, int32_t origin)
{
    if (!m_file || origin < 0 || origin > 2)
        return 0;
    if (m_mode == 0) {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : GetSize();
        int64_t target = 0;
        // As a stdio seek: a position before the start leaves it where it was.
        if (!__builtin_add_overflow(base, offset, &target) && target >= 0)
            m_position = target;
        return m_position;
    }
    // Indexed by origin, which the check at the top has limited to 0 through 2.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    fseeko(m_file, static_cast<off_t>(offset), kWhence[origin]);
    return ftello(m_file);
}

// Serves a mode 0 read from the window where it can and from pread elsewhere. pread does not use
// the descriptor's offset, so m_position alone says where the next read starts. With 100 bytes
// left in the window, a read of 70000 copies those 100 and then reads the other 69900 straight
// into the caller's buffer.
int64_t CHULStdioFileOP::ReadAt(void* buffer, int64_t count)
{
    const int fd = fileno(m_file);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t at = m_position + done;
        // The window covers m_windowStart up to, but not including, m_windowStart + m_windowSize.
        // A size of 0 matches no position, which is how Close and SetMode make old bytes unusable.
        if (at >= m_windowStart && at < m_windowStart + int64_t(m_windowSize)) {
            const size_t from = size_t(at - m_windowStart);
            const size_t n = size_t(std::min<int64_t>(count - done, int64_t(m_windowSize - from)));
            std::memcpy(out + done, m_window.get() + from, n);
            done += int64_t(n);
            continue;
        }
        // A read as large as the window goes straight into the caller's buffer.
        const bool direct = count - done >= int64_t(kReadWindow);
        // Allocated on the first small read and left uninitialized, since m_windowSize limits
        // copies to the bytes pread has stored.
        if (!direct && !m_window)
            m_window = std::make_unique_for_overwrite<uint8_t[]>(kReadWindow);
        uint8_t* into = direct ? out + done : m_window.get();
        const size_t want = direct ? size_t(count - done) : kReadWindow;
        ssize_t got = pread(fd, into, want, off_t(at));
        // A signal interrupted the call before any data arrived, so the same range is asked for
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // the end of the file, or an error: a short read
        if (direct) {
            done += got;
        } else {
            // Filling the window does not advance done. The next pass finds the position inside
            // the window and copies from there, even when pread returned less than a full window.
            m_windowStart = at;
            m_windowSize = size_t(got);
        }
    }
    // Moves by the bytes delivered, not by those requested, so a short read leaves the position
    // right after the last byte copied.
    m_position += done;
    return done;
}

int64_t CHULStdioFileOP::Read(void* buffer, int64_t count)
{
    if (!m_file || buffer == nullptr || count <= 0)
        return 0;
    if (m_mode == 0)
        return ReadAt(buffer, count);
    // An element size of 1 makes fread's result a byte count. Here the stream keeps the position,
    // and m_position is not updated.
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

int64_t CHULStdioFileOP::Write(const void* bytes, int64_t count)
{
    if (!m_file || bytes == nullptr || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(bytes, 1, static_cast<size_t>(count), m_file));
}

// Can be called repeatedly: the destructor calls it even after an explicit Close, and the null
// m_file then skips fclose.
void CHULStdioFileOP::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_position = 0;
    m_windowSize = 0;
    m_window.reset();
}

// The one change accepted is to mode 1. Asking for the current mode succeeds even when no file is
// open.
bool CHULStdioFileOP::SetMode(int32_t mode)
{
    if (mode == m_mode)
        return true;
    if (mode != 1 || !m_file)
        return false;
    // Mode 0 reads never move the stream, so the position has to be carried over from m_position
    // to the reopened one.
    const int64_t position = m_position;
    std::fclose(m_file);
    m_windowSize = 0;
    m_window.reset();
    // "r+b" opens an existing file for reading and writing without truncating it. "w+b" would
    // empty it.
    m_file = OpenPath(m_path, "r+b");
    if (!m_file)
        return false;
    fseeko(m_file, static_cast<off_t>(position), SEEK_SET);
    m_mode = 1;
    return true;
}

int64_t CHULStdioFileOP::Tell()
{
    if (!m_file)
        return 0;
    return m_mode == 0 ? m_position : ftello(m_file);
}

void CHULStdioFileOP::GetFilePath(char16_t* out)
{
    CopyPath(m_path, out);
}

// Changes the stored path only. The open stream stays on its file, but a later switch to mode 1
// opens the path set here.
void CHULStdioFileOP::SetFilePath(const char16_t* path)
{
    m_path = path ? path : u"";
}

// Copies the range, so the caller's memory need not outlive this object, and writes do not reach
// it.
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
    // A target before the start becomes 0, unlike the stdio version in mode 0, which stays put. A
    // target past the end is kept.
    m_pos = std::max<int64_t>(target, 0);
    return m_pos;
}

int64_t CHULMemoryFileOP::Read(void* buffer, int64_t count)
{
    const int64_t size = GetSize();
    if (buffer == nullptr || count <= 0 || m_pos >= size)
        return 0;
    // Cut to what is left: with 100 bytes held and the position at 90, a read of 20 returns 10.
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
    // A write past the end grows the data, and resize fills the gap with zeros. With 10 bytes held
    // and the position at 15, writing 5 makes the size 20 and bytes 10 to 14 zero.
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
