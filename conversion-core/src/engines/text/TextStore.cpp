/*
 * Gathers UTF-16 units in a buffer and moves them to a file in blocks, so that a window can be
 * fetched by position. Append fills the buffer, Flush empties it into the file, and Copy joins
 * both parts when a window spans them. Without a file the buffer holds the whole text. A failed
 * write or allocation sticks until Close, which Open also calls first.
 */
#include "engines/text/TextStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

#include "platform/TempNames.h"

namespace {

constexpr size_t kStoreBlockUnits = 32 * 1024;

}  // namespace

CTextStore::~CTextStore()
{
    Close();
}

void CTextStore::Open(const std::string& folder)
{
    Close();
    m_fd = platform::CreateUnnamedFile(folder);
}

bool CTextStore::Append(const char16_t* units, size_t count)
{
    if (m_failed)
        return false;
    try {
        m_pending.append(units, count);
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return false;
    }
    m_size += count;
    // At 32768 pending units the block goes out; without a file Flush leaves it in the buffer.
    return m_pending.size() < kStoreBlockUnits || Flush();
}

bool CTextStore::Flush()
{
    if (m_fd < 0 || m_pending.empty())
        return !m_failed;
    const char* data = reinterpret_cast<const char*>(m_pending.data());
    size_t left = m_pending.size() * sizeof(char16_t);
    off_t offset = static_cast<off_t>(m_written * sizeof(char16_t));
    // pwrite may take only part of the block, so the loop goes on from the byte it reached.
    while (left > 0) {
        const ssize_t put = ::pwrite(m_fd, data, left, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            m_failed = true;
            return false;
        }
        data += put;
        left -= static_cast<size_t>(put);
        offset += put;
    }
    m_written += m_pending.size();
    m_pending.clear();
    return true;
}

bool CTextStore::Finish()
{
    const bool ok = Flush();
    // The swap frees the capacity, which clear could keep. Without a file the buffer is the text
    // itself and must stay.
    if (m_fd >= 0)
        std::u16string().swap(m_pending);
    return ok && !m_failed;
}

bool CTextStore::Copy(size_t start, size_t count, std::u16string& out) const
{
    out.clear();
    if (start >= m_size)
        return true;
    count = std::min(count, m_size - start);
    if (m_fd < 0) {
        out.assign(m_pending, start, count);
        return true;
    }
    // The units past the file are still pending (a Copy before Finish).
    try {
        out.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < count && start + done < m_written) {
        // With 32768 units in the file, 20 units from 32760 are 8 read here and 12 from the start
        // of the buffer.
        const size_t want = std::min(count - done, m_written - (start + done));
        const ssize_t got = ::pread(m_fd, reinterpret_cast<char*>(out.data() + done), want * sizeof(char16_t),
                                    static_cast<off_t>((start + done) * sizeof(char16_t)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || got % static_cast<ssize_t>(sizeof(char16_t)) != 0) {
            out.clear();
            return false;
        }
        done += static_cast<size_t>(got) / sizeof(char16_t);
    }
    if (done < count)
        out.replace(done, count - done, m_pending, start + done - m_written, count - done);
    return true;
}

void CTextStore::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = m_written = 0;
    m_failed = false;
    std::u16string().swap(m_pending);
}
