#pragma once
// Shared machinery of the decoders: pulling input through the read callback,
// decoders that produce output as they read, and image decoders that read
// their whole input and then hand the decoded samples out in pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/FilterLibrary.h"

// Input bytes from the read callback, one at a time or all at once.
class CFilterInput {
public:
    void Bind(void* context, FilterReadCallback read);
    void Restart();
    // The next byte, or -1 at the end.
    int Next()
    {
        if (m_at < m_size)
            return m_block[m_at++];
        return Refill() ? m_block[m_at++] : -1;
    }
    // Everything that remains, up to limit bytes (false beyond it).
    bool ReadAll(std::vector<uint8_t>* out, int64_t limit);
    bool Bound() const { return m_read != nullptr; }

private:
    bool Refill();

    void* m_context = nullptr;
    FilterReadCallback m_read = nullptr;
    std::vector<uint8_t> m_block;
    int32_t m_at = 0;
    int32_t m_size = 0;
    bool m_done = false;
};

// A decoder bound to its read callback.
class CBoundDecoder : public IFilterCodec {
public:
    int InitDecoder(void* context, FilterReadCallback read) override;

protected:
    CFilterInput m_input;
};

// A decoder that writes output while it reads input.
class CStreamingDecoder : public CBoundDecoder {
public:
    int Decode_Header(const void* params) override;
    int Decode(uint8_t* buffer, int32_t* length) override;

protected:
    // Takes the parameter record (may be null); false refuses it.
    virtual bool Start(const void* params) = 0;
    // Writes up to room bytes and answers the count; sets *ended at the end
    // of the data and *failed on an error (what was written stays).
    virtual int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) = 0;

private:
    bool m_started = false;
    bool m_ended = false;
};

// A decoder of whole images: the input is read whole (at most kMaxInput
// bytes), decoded at once, and the samples handed out in pieces.
class CImageDecoder : public CBoundDecoder {
public:
    static constexpr int64_t kMaxInput = int64_t{1} << 30;
    // Decoded images larger than this are refused.
    static constexpr int64_t kMaxOutput = int64_t{1} << 28;

    int Decode_Header(const void* params) override;
    int Decode(uint8_t* buffer, int32_t* length) override;

protected:
    // Copies what the decoder needs of the parameter record (may be null).
    virtual bool TakeParams(const void* params) = 0;
    // Decodes input into m_output; false on an error (what is in m_output stays).
    virtual bool DecodeAll(const std::vector<uint8_t>& input) = 0;
    // The decoded samples: by default m_output. A decoder that keeps its
    // library's image may instead make them as they are asked for.
    virtual size_t OutputSize() const { return m_output.size(); }
    virtual void CopyOutput(size_t at, uint8_t* buffer, size_t count) const;

    std::vector<uint8_t> m_output;

private:
    bool m_started = false;
    bool m_decoded = false;
    bool m_failed = false;
    size_t m_at = 0;
};
