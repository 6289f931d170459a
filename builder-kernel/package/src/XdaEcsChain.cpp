// ECS chains (binary XML, deflate, cipher), record data location and check bytes.
#include <memory>
#include <new>

#include "BorrowedStream.h"
#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"

// Builds the stack of coding streams that an item's data passes through, and offers helpers to
// open a record's data, compute its XOR check byte and deflate a stream in the same way.
// BuildEcsChain takes the holder's own stream, a memory stream or a temporary file as the base and
// wraps the pairs from last to first, so the first pair ends up outermost. With SXC, deflate and
// cipher, written data passes through them in that order. The holder then has the top in stream
// and the base in working. Each layer owns the one below it.
int32_t CXdaPackage::BuildEcsChain(CXdaItem& holder, const XdaEcsPair* pairs, int32_t count, bool memory,
                                   bool packed)
{
    IEosStream* base = holder.stream;
    if (base) {
        base->Close();
    } else if (memory) {
        int32_t code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &base);
        if (code != XDA_OK)
            return code;
    } else {
        XdaTempStream temp;
        if (CreateTempDataStream(temp) != XDA_OK)
            return XDA_E_TEMP_FILE;
        base = temp.stream;
        holder.name = temp.path;
    }
    holder.stream = nullptr;
    holder.working = base;
    // Only the kinds before the first 255 count: they are the ones stored with the record.
    int32_t used = 0;
    while (pairs && used < count && pairs[used].kind != XDA_ECS_END)
        ++used;
    IEosStream* current = base;
    for (int32_t i = used - 1; i >= 0; --i) {
        IEosStream* wrapped = nullptr;
        int32_t code = XDA_OK;
        switch (pairs[i].kind) {
        case XDA_ECS_SXC: {
            // The layer is skipped, so current stays as it is and the next pair wraps it directly.
            if (const auto* sxc = static_cast<const XdaSxcParams*>(pairs[i].param); sxc && sxc->coded)
                continue;  // coded by the caller
            CWideString schema;
            // The SXC stream is given a temporary folder and a schema path, so without either the
            // chain cannot be built.
            if (m_noTempFolder || m_tempFolder.IsEmpty()) {
                code = XDA_E_FAIL;
            } else if (GetSchemaPathImpl(schema) != XDA_OK) {
                code = XDA_E_SCHEMA_MISSING;
            } else {
                EosSXCStreamParams sxc{current, schema.GetText(), m_tempFolder.GetText()};
                code = CreateEosStream(EOS_KIND_SXC, &sxc, EOS_MODE_CLOSE, &wrapped);
                current = nullptr;  // owned (or destroyed) by the factory
            }
            break;
        }
        case XDA_ECS_DEFLATE: {
            if (const auto* given = static_cast<const XdaDeflateParams*>(pairs[i].param); given && given->deflated)
                continue;  // deflated by the caller
            EosDeflateStreamParams deflate{current, 0, xda::kItemDeflateLevel};
            // Set only for a packed item whose deflate is the first pair, that is, the outermost
            // layer.
            deflate.stored = packed && i == 0 ? 1 : 0;
            code = CreateEosStream(EOS_KIND_DEFLATE, &deflate, EOS_MODE_CLOSE, &wrapped);
            current = nullptr;
            break;
        }
        case XDA_ECS_CIPHER: {
            const XdaCipherKey* key = static_cast<const XdaCipherKey*>(pairs[i].param);
            if (!key) {
                code = XDA_E_FAIL;
                break;
            }
            EosADMStreamParams cipher{current, key->key, key->keyLength, key->method,
                                      static_cast<uint8_t>(m_docVersion == 258 ? 1 : 0)};
            code = CreateEosStream(EOS_KIND_ADM, &cipher, EOS_MODE_CLOSE, &wrapped);
            current = nullptr;
            break;
        }
        default:
            continue;
        }
        if (code != XDA_OK) {
            // current is null when the factory had already taken it. It is still set when a step
            // failed before that, such as a cipher without a key, and deleting it then takes the
            // whole chain below along. The base is gone either way, so working must not keep
            // pointing at it.
            delete current;
            holder.working = nullptr;
            if (!holder.name.IsEmpty())
                holder.Release();
            return code;
        }
        current = wrapped;
    }
    holder.stream = current;
    holder.rawKind = 255;
    return XDA_OK;
}

// XORs all bytes the opened stream delivers: 0x12, 0x34, 0x12 gives 0x34. An empty stream gives 0,
// and check also stays 0 on failure, so the code must be looked at first.
int32_t CXdaPackage::XorCheckByte(IEosStream* stream, uint8_t& check)
{
    check = 0;
    if (!stream)
        return XDA_E_FAIL;
    int32_t code = stream->Open(EOS_MODE_READ);
    if (code != XDA_OK)
        return code;
    // Read into, never zeroed: a part's data is often a few hundred bytes.
    constexpr int64_t kBlock = 65536;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
    if (!block) {
        stream->Close();
        return XDA_E_NO_MEMORY;
    }
    uint8_t value = 0;
    for (;;) {
        int64_t got = 0;
        code = stream->Read(block.get(), kBlock, got);
        if (code != XDA_OK || got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i)
            value ^= block[static_cast<size_t>(i)];
    }
    stream->Close();
    if (code != XDA_OK)
        return XDA_E_FAIL;
    check = value;
    return XDA_OK;
}

// The record only holds an index; the entry at that index knows the source stream and opens the
// data. An index out of range or an empty slot is refused.
int32_t CXdaPackage::LocateRecordData(CXdaItemRecord* record)
{
    if (!record)
        return XDA_E_INVALID_INPUT;
    if (record->entryIndex < 0 || static_cast<size_t>(record->entryIndex) >= m_entries.size() ||
        !m_entries[record->entryIndex])
        return XDA_E_COLLECT;
    return m_entries[record->entryIndex]->OpenItemData(record);
}

int32_t XdaDeflateAsItem(IEosStream* plain, IEosStream* deflated)
{
    if (plain == nullptr || deflated == nullptr)
        return XDA_E_INVALID_INPUT;
    int32_t code = deflated->Open(EOS_MODE_WRITE);
    if (code != XDA_OK)
        return code;
    // The layer BuildEcsChain makes, over a forwarder: the target stays the caller's.
    EosDeflateStreamParams params{new (std::nothrow) CBorrowedStream(deflated), 0, xda::kItemDeflateLevel};
    // The layer takes over the forwarder; until it is created, only the opened target has to be
    // closed.
    if (params.inner == nullptr) {
        deflated->Close();
        return XDA_E_NO_MEMORY;
    }
    IEosStream* layer = nullptr;
    code = CreateEosStream(EOS_KIND_DEFLATE, &params, EOS_MODE_CLOSE, &layer);
    if (code == XDA_OK)
        code = layer->Open(EOS_MODE_WRITE);
    if (code == XDA_OK)
        code = plain->Open(EOS_MODE_READ);
    if (code == XDA_OK) {
        // Runs only with both ends open, so plain is closed here and not on the failure paths.
        code = CopyEosStream(layer, plain, nullptr, EOS_SEEK_BEGIN, 0);
        plain->Close();
    }
    if (layer != nullptr) {
        // The layer must close before its target, because closing writes the remaining compressed
        // bytes. Its code counts only if nothing failed earlier, so the first error is the one
        // returned.
        const int32_t closed = layer->Close();
        if (code == XDA_OK)
            code = closed;
        delete layer;
    }
    const int32_t closed = deflated->Close();
    return code != XDA_OK ? code : closed;
}
