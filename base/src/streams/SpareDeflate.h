#pragma once
// Setting up a deflate state allocates about 270 KB, and freeing it lets the
// allocator give the memory back to the system: a package of many small
// parts spent much of its time in the kernel. A thread keeps one ended state
// per user (a `thread_local` CSpareDeflate) and resets it for the next
// deflate of the same settings; the bytes are those of a fresh state.
#include <zlib.h>

#include <memory>

class CSpareDeflate {
public:
    CSpareDeflate() = default;
    ~CSpareDeflate()
    {
        if (m_stream)
            deflateEnd(m_stream.get());
        m_stream.reset();
        m_ended = true;
    }
    CSpareDeflate(const CSpareDeflate&) = delete;
    CSpareDeflate& operator=(const CSpareDeflate&) = delete;

    // The kept state, reset, when it was set up with these settings; else null.
    std::unique_ptr<z_stream> Take(int level, int windowBits)
    {
        if (!m_stream || m_level != level || m_windowBits != windowBits)
            return nullptr;
        std::unique_ptr<z_stream> stream = std::move(m_stream);
        if (deflateReset(stream.get()) != Z_OK) {
            deflateEnd(stream.get());
            return nullptr;
        }
        return stream;
    }

    // Keeps a started state for the next deflate of its settings, or ends it
    // when one is kept already or the thread is ending.
    void Keep(std::unique_ptr<z_stream> stream, int level, int windowBits)
    {
        if (!stream)
            return;
        if (m_ended || m_stream) {
            deflateEnd(stream.get());
            return;
        }
        m_stream = std::move(stream);
        m_level = level;
        m_windowBits = windowBits;
    }

private:
    std::unique_ptr<z_stream> m_stream;
    int m_level = 0;
    int m_windowBits = 0;
    bool m_ended = false;  // the thread is ending: states are ended at once
};
