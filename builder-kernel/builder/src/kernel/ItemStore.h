#pragma once
// The item store: how object writers put data items (fonts, pictures,
// sounds, profiles) and extra parts into the package of their document,
// addressed by the document key they carry. Names are relative to the
// package writer's current folder, which the caller of the object's writer
// has set (the page's folder, or the "Res" folder below it while a resource
// container is written).
//
// Each returns 0 or a code: 1 when no package writer is registered for the
// key, else the package's code.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "qob/QOBTypes.h"

class CXmlPart;
class IEosStream;
struct SchemaRef;

// Deflated data item (encrypted when the document is secured). While a
// DeferredItemsScope is open on the calling thread the item is kept there
// instead (0, or QOB_E_NO_MEMORY).
int32_t StoreBufferForDocument(const char16_t* name, QOBDocumentKey key, const void* data, int64_t length);

// A data item StoreBufferForDocument kept for later: its name (relative to
// the folder current when stored) and the caller's bytes, which must outlive
// the store.
struct DeferredItem {
    CWideString name;
    const void* data = nullptr;
    int64_t length = 0;
};

// While it lives, StoreBufferForDocument on this thread appends to `items`
// (a page resource container written away from the package writer's thread,
// whose pictures are stored by the package writer's thread afterwards).
class DeferredItemsScope
{
public:
    explicit DeferredItemsScope(std::vector<DeferredItem>* items);
    ~DeferredItemsScope();
    DeferredItemsScope(const DeferredItemsScope&) = delete;
    DeferredItemsScope& operator=(const DeferredItemsScope&) = delete;

private:
    std::vector<DeferredItem>* m_outer;
};

// Stores the items in order, in the folder `folder` below the current one
// (restored after). 0 or the first failure.
int32_t StoreDeferredItems(const std::vector<DeferredItem>& items, const char16_t* folder, QOBDocumentKey key);
// The stream's content as a deflated data item, added.
int32_t StoreStreamForDocument(const char16_t* name, QOBDocumentKey key, IEosStream* stream);
// The same for a stream XdaDeflateAsItem has deflated already: stored as given.
int32_t StoreDeflatedStreamForDocument(const char16_t* name, QOBDocumentKey key, IEosStream* stream);
// Stores the coded parts still waiting for their bytes (CPackageWriter::
// SettleParts): 0 or the first failure, which the next write would answer.
int32_t SettleDocumentParts(QOBDocumentKey key);
// A placeholder that fixes the item's place in the package order.
int32_t ReserveItemForDocument(const char16_t* name, QOBDocumentKey key);
// An XML part: deflated for subset A, SXC binary XML otherwise. replace:
// takes the place of a placeholder. 5 without stream.
int32_t WriteDocumentPart(const char16_t* name, IEosStream* stream, QOBDocumentKey key, int32_t subset,
                          bool replace);
// The schema a page's parts are coded against by their writer (CXmlPart::
// BeginCoded): the package's, outside subset A; null otherwise.
const SchemaRef* DocumentPartSchema(QOBDocumentKey key, int32_t subset);
// The part as WriteDocumentPart writes its stream; a part its writer coded is
// stored as coded, and one the schema refused gives EOS_E_ENCODE as the
// package's coder would.
int32_t WriteDocumentPart(const char16_t* name, CXmlPart& part, QOBDocumentKey key, int32_t subset, bool replace);
