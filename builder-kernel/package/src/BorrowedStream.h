#pragma once
// CBorrowedStream: an IEosStream that forwards every call to a stream it does
// not own, so that a decorating chain (which owns its inner stream) can be
// built over a stream that must outlive the chain.
#include "base/EosStream.h"

class CBorrowedStream final : public IEosStream
{
public:
    explicit CBorrowedStream(IEosStream* target) : m_target(target) {}

    int32_t Open(int32_t mode) override { return m_target->Open(mode); }
    int32_t Close() override { return m_target->Close(); }
    bool IsOpen() override { return m_target->IsOpen(); }
    int32_t Truncate() override { return m_target->Truncate(); }
    int32_t Rewind() override { return m_target->Rewind(); }
    // Only this forwarder goes; the target stays.
    void Discard() override { delete this; }
    int64_t GetSize() override { return m_target->GetSize(); }
    bool IsEOF() override { return m_target->IsEOF(); }
    int32_t GetKind() override { return m_target->GetKind(); }
    int32_t ReadByte(int32_t& byte) override { return m_target->ReadByte(byte); }
    int32_t PeekByte(int32_t& byte) override { return m_target->PeekByte(byte); }
    int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override
    {
        return m_target->Read(buffer, count, bytesRead);
    }
    int32_t WriteByte(int32_t byte) override { return m_target->WriteByte(byte); }
    int32_t Write(const void* data, int64_t count) override { return m_target->Write(data, count); }
    int32_t Flush() override { return m_target->Flush(); }
    int64_t Tell() override { return m_target->Tell(); }
    int32_t Seek(int64_t offset, int32_t origin) override { return m_target->Seek(offset, origin); }
    int32_t SetSize(int64_t size) override { return m_target->SetSize(size); }
    bool CanSeek() override { return m_target->CanSeek(); }
    int32_t SkipByte() override { return m_target->SkipByte(); }
    IEosStream* Clone() override { return m_target->Clone(); }
    int32_t GetAccess() override { return m_target->GetAccess(); }
    int32_t SetAccess(int32_t access) override { return m_target->SetAccess(access); }
    bool IsValidAccess(int32_t access) override { return m_target->IsValidAccess(access); }

private:
    IEosStream* m_target;
};
