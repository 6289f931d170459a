// Adding records to an entry: encoding the source, storing its bytes, deletions.
#include <algorithm>
#include <new>

#include "BorrowedStream.h"
#include "XdaEntry.h"
#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"
#include "base/FileUtils.h"
#include "package/XdaResult.h"

namespace {

// The kinds stored with a record: the list up to its first 255, at most 7.
int32_t TakeEcsKinds(const XdaEcsPair* ecs, int32_t count, uint8_t* kinds, uint32_t& stored)
{
    stored = 0;
    for (int32_t i = 0; ecs && i < count; ++i) {
        int32_t kind = ecs[i].kind;
        if (kind == XDA_ECS_END)
            return XDA_OK;
        if (kind != XDA_ECS_SXC && kind != XDA_ECS_DEFLATE && kind != XDA_ECS_CIPHER)
            return XDA_E_FAIL;
        if (stored == kXdaMaxStoredEcs)
            return XDA_E_FAIL;
        kinds[stored++] = static_cast<uint8_t>(kind);
    }
    return XDA_OK;
}

// True when the source's first layer is deflate and its bytes are a compressed
// picture. The copy that follows reads the source again from its start.
bool IsPackedSource(IEosStream* source, const XdaEcsPair* ecs, int32_t ecsCount)
{
    if (!ecs || ecsCount < 1 || ecs[0].kind != XDA_ECS_DEFLATE)
        return false;
    uint8_t head[xda::kSignatureLength] = {};
    int64_t got = 0;
    if (source->Seek(0, EOS_SEEK_BEGIN) != EOS_OK || source->Read(head, sizeof head, got) != EOS_OK)
        return false;
    return xda::IsCompressedPicture(head, got);
}

bool IsRecordKind(uint8_t kind) { return kind <= XDA_RECORD_DELETED || kind == XDA_RECORD_END; }

// True when the chain of these kinds adds no layer: every kind is coded or
// deflated by the caller already, none is a cipher.
bool AddsNoLayer(const XdaEcsPair* ecs, int32_t count)
{
    for (int32_t i = 0; ecs && i < count && ecs[i].kind != XDA_ECS_END; ++i) {
        if (ecs[i].kind == XDA_ECS_SXC) {
            const auto* sxc = static_cast<const XdaSxcParams*>(ecs[i].param);
            if (!sxc || !sxc->coded)
                return false;
        } else if (ecs[i].kind == XDA_ECS_DEFLATE) {
            const auto* deflate = static_cast<const XdaDeflateParams*>(ecs[i].param);
            if (!deflate || !deflate->deflated)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The check byte of `size` bytes in memory.
uint8_t XorBytes(const uint8_t* bytes, int64_t size)
{
    constexpr int64_t kPiece = int64_t(1) << 30;
    uint8_t check = 0;
    for (int64_t at = 0; at < size; at += kPiece)
        check ^= XorChecksum(static_cast<int32_t>(std::min(kPiece, size - at)), bytes + at);
    return check;
}

}  // namespace

int32_t CXdaEntry::AddItem(uint8_t kind, const CWideString& path, IEosStream* source, const XdaEcsPair* ecs,
                           int32_t ecsCount, CXdaItemRecord** record, const std::vector<uint8_t>* storedKinds,
                           const uint8_t* bytes)
{
    if (!m_package || !source)
        return XDA_E_INVALID_INPUT;
    if (!IsRecordKind(kind))
        return XDA_E_FAIL;
    uint8_t kinds[kXdaMaxEcsKinds] = {};
    uint32_t kindCount = 0;
    int32_t code = TakeEcsKinds(ecs, ecsCount, kinds, kindCount);
    if (code != XDA_OK)
        return code;
    if (storedKinds) {
        // The source is already encoded by older layers: the record lists them all.
        if (storedKinds->size() > kXdaMaxStoredEcs)
            return XDA_E_FAIL;
        kindCount = static_cast<uint32_t>(storedKinds->size());
        std::copy(storedKinds->begin(), storedKinds->end(), kinds);
    }

    int64_t sourceSize = source->GetSize();
    // Bytes in memory that no layer changes go from there to their place:
    // the streamed target, or the staging file (a large item keeps a file of
    // its own, and a package without temporary folder keeps a stream of its own).
    if (bytes && sourceSize >= 0 && AddsNoLayer(ecs, ecsCount) && !m_package->HasNoTempFolder() &&
        (m_streaming || sourceSize < xda::kMemoryEncodeLimit))
        return AddStoredData(kind, path, nullptr, bytes, sourceSize, kinds, kindCount, record, nullptr);

    // Encode into memory for small sources, into a temporary file otherwise.
    bool memory = m_package->HasNoTempFolder() || (sourceSize >= 0 && sourceSize < xda::kMemoryEncodeLimit);
    XdaTempStream base;
    if (memory) {
        code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &base.stream);
    } else {
        code = m_package->CreateTempDataStream(base);
    }
    if (code != XDA_OK)
        return code;
    auto dropBase = [&base]() {
        if (base.stream)
            base.path.IsEmpty() ? delete base.stream : base.stream->Discard();
        base.stream = nullptr;
    };
    CXdaItem chain;
    chain.stream = new (std::nothrow) CBorrowedStream(base.stream);
    if (!chain.stream) {
        dropBase();
        return XDA_E_NO_MEMORY;
    }
    code = m_package->BuildEcsChain(chain, ecs, ecsCount, memory, IsPackedSource(source, ecs, ecsCount));
    if (code == XDA_OK)
        code = chain.stream->Open(EOS_MODE_WRITE);
    if (code == XDA_OK)
        code = CopyEosStream(chain.stream, source, nullptr, EOS_SEEK_BEGIN, 0);
    if (chain.stream) {
        int32_t closed = chain.stream->Close();
        if (code == XDA_OK)
            code = closed;
    }
    delete chain.stream;
    if (code == XDA_OK)
        code = base.stream->Open(EOS_MODE_READ);
    if (code != XDA_OK) {
        dropBase();
        return code;
    }
    code = AddStoredItem(kind, path, base.stream, kinds, kindCount, record);
    if (code == XDA_OK && record && *record && (*record)->data == base.stream) {
        base.stream = nullptr;  // the record keeps the memory stream as its data
    } else if (code == XDA_OK && !base.path.IsEmpty() && !m_streaming) {
        base.stream->Close();
        m_package->KeepSpillFile(base);  // the record's window reads this file until the next save
        base.stream = nullptr;
    }
    dropBase();
    return code;
}

int32_t CXdaEntry::AddStoredItem(uint8_t kind, const CWideString& path, IEosStream* stored, const uint8_t* kinds,
                                 uint32_t kindCount, CXdaItemRecord** out, const XdaPath* shared)
{
    if (out)
        *out = nullptr;
    if (!m_package || !stored)
        return XDA_E_INVALID_INPUT;
    return AddStoredData(kind, path, stored, nullptr, stored->GetSize(), kinds, kindCount, out, shared);
}

int32_t CXdaEntry::StreamDataRecord(IEosStream* stored, const uint8_t* bytes, int64_t size, const uint8_t* kinds,
                                    uint32_t kindCount, uint8_t& check)
{
    const int64_t place = m_targetEntryOffset;
    uint8_t head[1 + 8 + kXdaMaxEcsKinds] = {};
    // Data in memory gets its check byte first, so that the head is
    // written once and the data written after it is not read back.
    uint8_t headCheck = 0;
    int32_t code = XDA_OK;
    if (bytes) {
        headCheck = XorBytes(bytes, size);
    } else if (const int32_t storedKind = stored->GetKind();
               storedKind == EOS_KIND_DYNAMIC_MEMORY || storedKind == EOS_KIND_MEMORY) {
        code = m_package->XorCheckByte(stored, headCheck);
        if (code == XDA_OK)
            code = stored->Open(EOS_MODE_READ);
        if (code != XDA_OK)
            return code;
    }
    head[0] = headCheck;
    size_t at = 1;
    xda::PutLE(head + at, static_cast<uint64_t>(size), m_width);
    at += m_width;
    for (uint32_t i = 0; i < kindCount; ++i)
        head[at++] = kinds[i];
    head[at++] = 0xFF;
    code = m_target->Seek(place, EOS_SEEK_BEGIN);
    if (code == XDA_OK && m_target->GetSize() != place)
        code = XDA_E_FAIL;
    if (code == XDA_OK)
        code = xda::WriteExact(m_target, head, static_cast<int64_t>(at));
    int64_t dataStart = place + static_cast<int64_t>(at);
    if (bytes) {
        check = headCheck;
        if (code == XDA_OK && size > 0)
            code = xda::WriteExact(m_target, bytes, size);
    } else {
        if (code == XDA_OK)
            code = stored->Rewind();
        if (code == XDA_OK)
            code = CopyEosStream(m_target, stored, &check, EOS_SEEK_END, 0);
    }
    int64_t end = m_target->Tell();
    if (code == XDA_OK && end - dataStart != size)
        code = XDA_E_FAIL;
    if (code == XDA_OK && check != headCheck) {
        code = m_target->Seek(place, EOS_SEEK_BEGIN);
        if (code == XDA_OK)
            code = xda::WriteExact(m_target, &check, 1);
        if (code == XDA_OK)
            code = m_target->Seek(end, EOS_SEEK_BEGIN);
    }
    if (code == XDA_OK) {
        // The record stays slim: its data is located in the target again when needed.
        m_targetEntryOffset = end;
    } else {
        // Cut the partial data record off again.
        m_target->SetSize(place);
    }
    return code;
}

int32_t CXdaEntry::AddStoredData(uint8_t kind, const CWideString& path, IEosStream* stored, const uint8_t* bytes,
                                 int64_t size, const uint8_t* kinds, uint32_t kindCount, CXdaItemRecord** out,
                                 const XdaPath* shared)
{
    if (out)
        *out = nullptr;
    bool keepStored = m_package && m_package->HasNoTempFolder();
    // Bytes alone need a place of the package's to go to.
    if (!m_package || (!stored && (!bytes || keepStored)))
        return XDA_E_INVALID_INPUT;
    if (!IsRecordKind(kind) || kindCount > kXdaMaxStoredEcs)
        return XDA_E_FAIL;
    if (size < 0 || !xda::FitsWidth(size, m_width))
        return XDA_E_FAIL;
    CXdaItemRecord* record = new (std::nothrow) CXdaItemRecord;
    if (!record)
        return XDA_E_NO_MEMORY;
    record->kind = kind;
    record->entryIndex = m_index;
    m_package->NextIdentifier(record->identifier, record->sequence);
    record->inUse = 1;
    try {
        record->path = shared ? *shared : XdaPath(path);
    } catch (const std::bad_alloc&) {
        delete record;
        return XDA_E_NO_MEMORY;
    }
    record->checkByte = 0;
    for (uint32_t i = 0; i < kindCount; ++i)
        record->ecsKinds[i] = kinds[i];
    record->ecsCount = kindCount;

    int32_t code = XDA_OK;
    uint8_t check = 0;
    if (m_streaming) {
        // Streaming: the data record goes straight into the target.
        int64_t offset = m_targetEntryOffset - m_targetBitStreamOffset;
        if (!m_target || m_targetBitStreamOffset < 0 || offset <= 0 || !xda::FitsWidth(offset, m_width)) {
            delete record;
            return XDA_E_FAIL;
        }
        record->dataOffset = record->writeOffset = offset;
        code = StreamDataRecord(stored, bytes, size, kinds, kindCount, check);
    } else if (keepStored) {
        code = stored->Rewind();
        if (code == XDA_OK)
            code = m_package->XorCheckByte(stored, check);
    } else if (bytes || stored->GetKind() == EOS_KIND_DYNAMIC_MEMORY) {
        // Small data: appended to the newest staging file.
        IEosStream* staging = nullptr;
        code = m_package->GetStagingStream(&staging);
        if (code == XDA_OK && bytes)
            code = staging->Seek(0, EOS_SEEK_END);
        int64_t start = staging ? staging->Tell() : -1;
        if (code == XDA_OK && start < 0)
            code = XDA_E_FAIL;
        if (bytes) {
            check = XorBytes(bytes, size);
            if (code == XDA_OK && size > 0)
                code = xda::WriteExact(staging, bytes, size);
        } else {
            if (code == XDA_OK)
                code = stored->Rewind();
            if (code == XDA_OK)
                code = CopyEosStream(staging, stored, &check, EOS_SEEK_END, 0);
        }
        if (code == XDA_OK && staging->Tell() - start != size)
            code = XDA_E_FAIL;
        if (code == XDA_OK)
            code = MakeDataWindow(staging, start, size, record);
    } else {
        // Large data stays in its own temporary file.
        code = stored->Rewind();
        if (code == XDA_OK)
            code = m_package->XorCheckByte(stored, check);
        if (code == XDA_OK)
            code = MakeDataWindow(stored, 0, size, record);
    }
    if (code != XDA_OK) {
        delete record;
        return code;
    }
    record->checkByte = check;
    record->checkComputed = 1;
    record->storedSize = size;
    if (keepStored) {
        stored->Close();
        record->data = stored;
    }
    try {
        m_records.push_back(record);
    } catch (const std::bad_alloc&) {
        if (keepStored)
            record->data = nullptr;
        delete record;
        return XDA_E_NO_MEMORY;
    }
    if (out)
        *out = record;
    return XDA_OK;
}

int32_t CXdaEntry::AddRemoval(const CWideString& path, CXdaItemRecord** out)
{
    if (out)
        *out = nullptr;
    if (!m_package)
        return XDA_E_INVALID_INPUT;
    CXdaItemRecord* record = new (std::nothrow) CXdaItemRecord;
    if (!record)
        return XDA_E_NO_MEMORY;
    record->kind = XDA_RECORD_DELETED;
    try {
        record->path = XdaPath(path);
    } catch (const std::bad_alloc&) {
        delete record;
        return XDA_E_NO_MEMORY;
    }
    record->entryIndex = m_index;
    m_package->NextIdentifier(record->identifier, record->sequence);
    record->inUse = 1;
    try {
        m_records.push_back(record);
    } catch (const std::bad_alloc&) {
        delete record;
        return XDA_E_NO_MEMORY;
    }
    if (out)
        *out = record;
    return XDA_OK;
}
