// The staging buffer of the streamed writer.
#include "EpsSink.h"

#include <cstring>

namespace ipn {

bool EpsSink::Stage(const void* data, size_t n)
{
    if (m_broken || m_finished)
        return false;
    // With 990 bytes staged, 10 more reach the limit: the 990 are delivered first, then the 10
    // directly, which keeps the order.
    if (m_fill + n >= kStagingBytes) {
        if (m_fill > 0 && !Deliver(m_staged, m_fill)) {
            m_broken = true;
            return false;
        }
        m_fill = 0;
        if (n > 0 && !Deliver(static_cast<const char*>(data), n)) {
            m_broken = true;
            return false;
        }
        return true;
    }
    std::memcpy(m_staged + m_fill, data, n);
    m_fill += n;
    return true;
}

void EpsSink::Finish()
{
    if (m_finished)
        return;
    if (!m_broken && m_fill > 0 && !Deliver(m_staged, m_fill))
        m_broken = true;
    m_fill = 0;
    m_finished = true;
    // Runs after a failed delivery too, and once at most, because m_finished ends later calls
    // early.
    Close();
}

}  // namespace ipn
