#pragma once
// Adapters between the kernel's IEosStream, the caller's IZemStream and the
// byte source the binary XML decoder reads.
#include "base/EosStream.h"
#include "base/FileStream.h"
#include "zem/ZemStream.h"

// IEosStream over a caller's stream: lets the kernel open a file from it.
// Destroying the adapter closes the caller's stream but does not destroy it;
// a clone owns the caller stream's clone it was made over.
class CCallerStreamAdapter final : public IEosStream {
public:
    explicit CCallerStreamAdapter(IZemStream* stream, bool owns = false) : m_stream(stream), m_owns(owns) {}
    ~CCallerStreamAdapter() override;

    int32_t Open(int32_t mode) override;
    int32_t Close() override;
    bool IsOpen() override { return m_stream != nullptr; }
    int32_t Truncate() override;
    int32_t Rewind() override;
    void Discard() override {}
    int64_t GetSize() override { return m_stream ? m_stream->GetSize() : -1; }
    bool IsEOF() override;
    int32_t GetKind() override { return 0; }
    int32_t ReadByte(int32_t& byte) override;
    int32_t PeekByte(int32_t& byte) override;
    int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
    int32_t WriteByte(int32_t byte) override;
    int32_t Write(const void* data, int64_t count) override;
    int32_t Flush() override;
    int64_t Tell() override { return m_stream ? m_stream->Tell() : -1; }
    int32_t Seek(int64_t offset, int32_t origin) override;
    int32_t SetSize(int64_t) override { return m_stream ? EOS_E_NOT_IMPLEMENTED : EOS_E_FAIL; }
    bool CanSeek() override { return true; }
    int32_t SkipByte() override { return Seek(1, EOS_SEEK_CURRENT); }
    IEosStream* Clone() override;
    int32_t GetAccess() override;
    int32_t SetAccess(int32_t access) override;
    bool IsValidAccess(int32_t access) override { return access >= 0 && access <= 2; }

private:
    IZemStream* m_stream;
    bool m_owns;
};

// Read-only IZemStream over a kernel stream (a package item), owned or not.
class CItemStreamAdapter final : public IZemStream {
public:
    CItemStreamAdapter(IEosStream* stream, bool owns) : m_stream(stream), m_owns(owns) {}
    ~CItemStreamAdapter() override;

    IZemStream* Clone() override { return nullptr; }
    bool Open(bool writable) override;
    void Close() override;
    int64_t GetSize() override { return m_stream ? m_stream->GetSize() : -1; }
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return m_stream ? m_stream->Tell() : -1; }
    bool IsReadOnly() override { return true; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return -1; }
    bool Flush() override { return false; }

private:
    IEosStream* m_stream;
    bool m_owns;
};

// The binary XML decoder's byte source over a kernel stream (not owned,
// already open for reading). Positions are limited to 2 GiB as the decoder's.
class CDecoderSourceAdapter final : public CFileStream {
public:
    explicit CDecoderSourceAdapter(IEosStream* stream) : m_stream(stream) {}

    int32_t Truncate() override;
    int32_t ResetToStart() override;
    void Discard() override;
    int32_t GetSize() override;
    bool IsEOF() override { return !m_stream || m_stream->IsEOF(); }
    int32_t Reserved() override { return 0; }
    int32_t ReadByte(uint8_t& byte) override;
    int32_t PeekByte(uint8_t& byte) override;
    int32_t Read(void* buffer, int32_t count, int32_t* received) override;
    int32_t WriteByte(uint8_t byte) override;
    int32_t Write(const void* data, int32_t count) override;
    int32_t Flush() override { return m_stream ? m_stream->Flush() : 1; }
    int32_t Tell() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t SkipByte() override;

private:
    IEosStream* m_stream;
};
