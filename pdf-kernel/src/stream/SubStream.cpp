// Inline-image data up to its "EI".
#include <cstring>

#include "hul/PdfStream.h"

#include "../PdfWhite.h"

namespace {

// Inline data larger than this is not an inline image.
constexpr size_t kMaxInlineData = 64u << 20;

// The end of the content (a negative c) counts as a delimiter, so an "EI" that closes the content
// is still found. NUL needs its own test, since strchr would match it to the string's terminator.
bool IsDelimiter(int c)
{
    return c < 0 || IsWhite(c) || (c != 0 && std::strchr("()<>[]{}/%", c) != nullptr);
}

}  // namespace

CPDFSubStream::CPDFSubStream(CPDFStream* content, bool scan, int64_t lengthHint, const char* filterEnd)
    : m_content(content), m_scan(scan), m_lengthHint(lengthHint), m_filterEnd(filterEnd ? filterEnd : "")
{
    m_content->AddRef();
}

CPDFSubStream::~CPDFSubStream()
{
    m_content->Release();
}

bool CPDFSubStream::Rewind()
{
    if (!m_done)
        FindEnd();
    SetBuffer(m_data.data(), m_data.data() + m_data.size());
    return true;
}

bool CPDFSubStream::Fill()
{
    // The whole data goes out as one buffer, so a call after FindEnd means it is used up.
    if (m_done)
        return false;
    FindEnd();
    SetBuffer(m_data.data(), m_data.data() + m_data.size());
    return !m_data.empty();
}

// Reads the data once: a known length, then the filter's own end, else
// white space, "EI" and a delimiter.
bool CPDFSubStream::FindEnd()
{
    // Set before reading: the bytes come out of m_content, so a second search would eat the
    // content behind the image.
    m_done = true;
    if (!m_scan || m_lengthHint >= 0) {
        const int64_t limit = m_lengthHint >= 0 ? m_lengthHint : static_cast<int64_t>(kMaxInlineData);
        for (int64_t i = 0; i < limit; ++i) {
            const int c = m_content->GetChar();
            if (c < 0)
                break;
            m_data.push_back(static_cast<uint8_t>(c));
        }
        return true;
    }
    while (m_data.size() < kMaxInlineData) {
        const int c = m_content->GetChar();
        if (c < 0)
            return true;
        m_data.push_back(static_cast<uint8_t>(c));
        const size_t n = m_data.size();
        // The filter's end mark stays in the data; what follows it is left unread.
        if (!m_filterEnd.empty() && n >= m_filterEnd.size() &&
            std::memcmp(m_data.data() + n - m_filterEnd.size(), m_filterEnd.data(), m_filterEnd.size()) == 0)
            return true;
        if (m_filterEnd.empty() && c == 'I' && n >= 2 && m_data[n - 2] == 'E' && (n == 2 || IsWhite(m_data[n - 3])) &&
            IsDelimiter(m_content->PeekChar())) {
            // Drops "EI" but keeps the white space before it: "ab\nEI " gives three bytes, and the
            // delimiter stays unread in m_content.
            m_data.resize(n - 2);
            return true;
        }
    }
    return true;
}
