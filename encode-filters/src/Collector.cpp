/*
 * Appends raw bytes or their ASCII85 text to the caller's vector; the encoder holds back up to
 * three bytes between calls, so Finish must come last to write them.
 */
#include "Collector.h"

namespace pixelcodec {

void CPDFCompress::Append(const uint8_t* data, size_t length) {
    if (!m_ascii85) {
        m_out.insert(m_out.end(), data, data + length);
        return;
    }
    m_text.clear();
    m_encoder.EncodeChunk(data, length, m_text);
    m_out.insert(m_out.end(), m_text.begin(), m_text.end());
}

void CPDFCompress::Finish() {
    if (!m_ascii85)
        return;
    m_text.clear();
    m_encoder.Finish(m_text);
    m_out.insert(m_out.end(), m_text.begin(), m_text.end());
}

}  // namespace pixelcodec
