/*
 * Each call finds the package writer registered for a document key and hands it an item, stream or
 * XML part. Buffers take a detour while a DeferredItemsScope is open on the calling thread: they
 * are only noted in its list, and StoreDeferredItems later sends them through the same
 * WritePartBuffer call. XML parts go to the writer as a stream or, if already coded, as a coder
 * that joins its queue of waiting parts.
 */
#include "kernel/ItemStore.h"

#include <new>

#include "base/EosStream.h"
#include "kernel/PackageWriter.h"
#include "kernel/XmlPart.h"
#include "kernel/Registry.h"
#include "qob/QOBReturnCodes.h"

namespace {

// The items of the DeferredItemsScope open on this thread (null: none).
thread_local std::vector<DeferredItem>* t_deferredItems = nullptr;

}  // namespace

// Scopes nest: the list current before is kept in m_outer and put back by the destructor, so
// scopes must end on the thread that opened them, innermost first.
DeferredItemsScope::DeferredItemsScope(std::vector<DeferredItem>* items) : m_outer(t_deferredItems)
{
    t_deferredItems = items;
}

DeferredItemsScope::~DeferredItemsScope()
{
    t_deferredItems = m_outer;
}

int32_t StoreDeferredItems(const std::vector<DeferredItem>& items, const char16_t* folder, QOBDocumentKey key)
{
    // An empty list succeeds even when no writer is registered for the key.
    if (items.empty())
        return QOB_OK;
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    // A copy, because GetCurrentFolder returns a reference to the member that SetCurrentFolder
    // overwrites.
    const CWideString current = writer->GetCurrentFolder();
    int32_t code = writer->SetCurrentFolder(folder);
    // A refused folder skips the loop, and the first item that fails ends it. The folder is put
    // back in both cases.
    for (size_t i = 0; code == QOB_OK && i < items.size(); ++i)
        code = writer->WritePartBuffer(items[i].name.GetText(), items[i].data, items[i].length, false);
    writer->RestoreCurrentFolder(current);
    return code;
}

int32_t StoreBufferForDocument(const char16_t* name, QOBDocumentKey key, const void* data, int64_t length)
{
    // The key is not looked up here, so a missing writer shows only when the list is stored.
    if (t_deferredItems != nullptr) {
        try {
            // Only the pointer and length are noted, not the bytes. A null name becomes an empty
            // one, which the package writer refuses later.
            t_deferredItems->push_back({CWideString(name != nullptr ? name : u""), data, length});
        } catch (const std::bad_alloc&) {
            return QOB_E_NO_MEMORY;
        }
        return QOB_OK;
    }
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    return writer->WritePartBuffer(name, data, length, false);
}

int32_t StoreStreamForDocument(const char16_t* name, QOBDocumentKey key, IEosStream* stream)
{
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    return writer->WritePartStream(name, stream, CPackageWriter::kDeflate, false, false);
}

int32_t StoreDeflatedStreamForDocument(const char16_t* name, QOBDocumentKey key, IEosStream* stream)
{
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    return writer->WritePartStream(name, stream, CPackageWriter::kDeflated, false, false);
}

int32_t SettleDocumentParts(QOBDocumentKey key)
{
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    return writer->SettleParts();
}

int32_t ReserveItemForDocument(const char16_t* name, QOBDocumentKey key)
{
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr)
        return QOB_E_FAIL;
    return writer->ReserveItem(name);
}

int32_t WriteDocumentPart(const char16_t* name, IEosStream* stream, QOBDocumentKey key, int32_t subset,
                          bool replace)
{
    if (stream == nullptr)
        return QOB_E_INVALID_INPUT;
    CPackageWriter* writer = LookupPackageWriter(key);
    // A key needs its document registered as well as its writer.
    if (writer == nullptr || LookupDocument(key) == nullptr)
        return QOB_E_FAIL;
    int32_t kind = subset == QOB_SUBSET_A ? CPackageWriter::kDeflate : CPackageWriter::kSxc;
    return writer->WritePartStream(name, stream, kind, false, replace);
}

const SchemaRef* DocumentPartSchema(QOBDocumentKey key, int32_t subset)
{
    CPackageWriter* writer = subset == QOB_SUBSET_A ? nullptr : LookupPackageWriter(key);
    return writer != nullptr ? writer->PartSchema() : nullptr;
}

int32_t WriteDocumentPart(const char16_t* name, CXmlPart& part, QOBDocumentKey key, int32_t subset, bool replace)
{
    if (!part.IsCoded())
        return WriteDocumentPart(name, part.Stream(), key, subset, replace);
    // Tested before the lookup, so a refused part gives EOS_E_ENCODE even when the key has no
    // writer.
    if (part.Refused())
        return EOS_E_ENCODE;
    CPackageWriter* writer = LookupPackageWriter(key);
    if (writer == nullptr || LookupDocument(key) == nullptr)
        return QOB_E_FAIL;
    // The coder moves to the writer's queue. Success means the part was accepted; a failure to
    // store it comes out of a later call.
    return writer->WriteCodedPart(name, part.TakeCoder(), replace);
}
