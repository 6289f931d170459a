// The temporary PostScript file of the printing plug-ins.
#include "PsTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Folders.h"
#include "platform/TempNames.h"

namespace ipn {

// Creates, reads and removes the temporary file that carries the printed PostScript.
// CreatePsTempFile yields the path, and a CFileMapping on it must be opened after the printing,
// because Open fixes the length up to which ReadPiece reads. Discard closes and unlinks the file;
// the destructor alone only closes it.
std::string CreatePsTempFile(const char* prefix)
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    if (ec || folder.empty())
        return {};
    std::string path = platform::CreateTempFile(folder, prefix, ".tmp", ec);
    return ec ? std::string() : path;
}

CFileMapping::~CFileMapping()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CFileMapping::Open()
{
    if (m_path.empty())
        return false;
    // O_NONBLOCK keeps open from waiting on a FIFO; the fstat test below then refuses whatever is
    // not a regular file.
    m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(m_fd);
        m_fd = -1;
        return false;
    }
    m_length = static_cast<uint32_t>(st.st_size);
    m_position = 0;
    return true;
}

int CFileMapping::ReadPiece(char* buffer, unsigned* size)
{
    if (size == nullptr)
        return 1;
    if (m_fd < 0 || buffer == nullptr) {
        *size = 0;
        return 1;
    }
    uint64_t want = *size;
    // Cuts the last piece: with length 10000 and position 8192, a request for 4096 becomes 1808.
    if (m_position + want > m_length)
        want = m_position < m_length ? m_length - m_position : 0;
    unsigned got = 0;
    while (got < want) {
        ssize_t n = pread(m_fd, buffer + got, want - got, static_cast<off_t>(m_position) + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<unsigned>(n);
    }
    *size = got;
    m_position += got;
    // A file that shrank under the reader ends where its bytes end.
    if (got < want)
        m_position = m_length;
    // The end is reported together with the last bytes, so the caller must use *size before it
    // stops.
    return m_position >= m_length ? 1 : 0;
}

void CFileMapping::Discard()
{
    if (m_fd >= 0)
        close(m_fd);
    // Marks the file as closed, so that the destructor does not close the descriptor a second
    // time.
    m_fd = -1;
    if (!m_path.empty())
        unlink(m_path.c_str());
}

}  // namespace ipn
