/*
 * Reads whole items from the container, splits links into item and fragment, builds the metadata
 * record and runs the page parser over the spine. Spine parsing ends in ParseEntryAt, which also
 * parses the entries that a page put on the book's parseQueue. The state of an entry steers this:
 * it leaves "not parsed" before its page is read and ends as EK_OK or a failure code, and the
 * spine walk and the queue take only entries not yet parsed.
 */
#include "package/ItemAccess.h"

#include "kernel/KernelCodes.h"
#include "package/BookModel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Queued entries parse inside the entry that queued them up to this depth;
// deeper ones wait for the spine walk of ParsePendingSpineItems.
constexpr int kMaxParseDepth = 16;

// Takes what follows the last dot, without the dot: "text/ch1.xhtml" gives "xhtml". A path without
// a dot gives an empty type.
void SetType(EKItemData* record, const char16_t* path)
{
    record->type[0] = 0;
    const char16_t* dot = nullptr;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'.')
            dot = p;
    if (!dot)
        return;
    // At most 31 characters: a longer extension is cut.
    std::size_t n = 0;
    for (const char16_t* p = dot + 1; *p && n < std::size(record->type) - 1; ++p)
        record->type[n++] = *p;
    record->type[n] = 0;
}

int32_t ParseEntryAt(EKBookModel* book, SpineEntry* entry, int depth)
{
    if (!entry->item) {
        entry->state = EK_E_NO_SPINE_ITEM;
        return EK_E_NO_SPINE_ITEM;
    }
    // Set before the parser runs, because the queue loop below relies on it to pass over entries
    // already begun.
    entry->state = EK_SPINE_PARSING;
    const int32_t code = book->pageParser->ParsePage(book->container.get(), book, entry);
    // After a failure the entries this page queued stay in parseQueue, where the loop of an outer
    // or later successful parse takes them.
    if (code != EK_OK) {
        entry->state = code;
        return code;
    }
    // Entries queued meanwhile (frames) parse now, each only while not yet
    // parsed: a page that names itself, or two that name each other, end here.
    if (depth < kMaxParseDepth) {
        // Nested calls may append to the queue, so the loop goes by index and asks for the size
        // each round. Only the outermost call clears it, since outer loops still run over the same
        // vector.
        for (std::size_t i = 0; i < book->parseQueue.size(); ++i) {
            SpineEntry* queued = book->parseQueue[i];
            if (queued && queued->state == EK_SPINE_NOT_PARSED)
                ParseEntryAt(book, queued, depth + 1);
        }
        if (depth == 0)
            book->parseQueue.clear();
    }
    entry->state = EK_OK;
    return EK_OK;
}

}  // namespace

MetadataField MetadataMember(int kind)
{
    static constexpr MetadataField kFields[20] = {
        &BookMetadata::title,       &BookMetadata::language,  &BookMetadata::subject,
        &BookMetadata::creator,     &BookMetadata::author,    &BookMetadata::publisher,
        &BookMetadata::identifier,  &BookMetadata::reserved8, &BookMetadata::reserved9,
        &BookMetadata::description, &BookMetadata::coverage,  &BookMetadata::source,
        &BookMetadata::date,        &BookMetadata::rights,    &BookMetadata::contributor,
        &BookMetadata::type,        &BookMetadata::format,    &BookMetadata::relation,
        &BookMetadata::builder,     &BookMetadata::builderVersion,
    };
    // Kind 1 is index 0 and kind 20 is index 19. The kind is not checked, so callers must keep to
    // that range.
    return kFields[kind - 1];
}

EKItemData* LoadItem(EKBookModel* book, const char16_t* path)
{
    if (!book || !book->container || !path || !*path || !book->container->IsOpen())
        return nullptr;
    std::unique_ptr<uint8_t[]> data;
    int64_t size = 0;
    if (book->container->ReadItem(path, kMaxItemBytes, data, size) != EOS_OK)
        return nullptr;
    auto* record = new (std::nothrow) EKItemData;
    if (!record)
        return nullptr;
    SetType(record, path);
    // The size is at most the declared one, which the container reads from a 32-bit field, so the
    // cast loses nothing.
    record->size = static_cast<uint32_t>(size);
    // Released only once the record exists; until then an early return frees the bytes.
    record->data = data.release();
    return record;
}

void FreeItemData(EKItemData* data)
{
    if (!data)
        return;
    delete[] data->data;
    delete data;
}

void ResolveHrefLink(HrefLink* link, EKBookModel* book)
{
    if (!link)
        return;
    link->target = nullptr;
    // "ch2.xhtml#s3" gives the path "ch2.xhtml" and the fragment "s3". Without a book the fragment
    // is still set and the target stays null.
    const int32_t hash = link->href.Find(0, u"#");
    CWideString path;
    if (hash >= 0) {
        link->fragment = link->href.Mid(hash + 1, link->href.GetLength());
        path = link->href.Left(hash);
    } else {
        link->fragment.Empty();
        path = link->href;
    }
    if (!book)
        return;
    link->target = book->manifest.Find(std::u16string_view(path.GetText(), static_cast<std::size_t>(path.GetLength())));
}

BookMetadata* BuildBookMetadata(EKBookModel* book)
{
    if (!book)
        return nullptr;
    book->metadata.reset(new (std::nothrow) BookMetadata{});
    if (!book->metadata || static_cast<int>(book->metadataTable.size()) < kMetadataKinds)
        return nullptr;
    for (int kind = 1; kind < kMetadataKinds; ++kind) {
        const std::unique_ptr<CWideString>& text = book->metadataTable[kind];
        // The record borrows these pointers, so they hold only while the table's texts stay
        // unchanged.
        book->metadata.get()->*MetadataMember(kind) = text ? text->GetText() : nullptr;
    }
    return book->metadata.get();
}

void ParsePendingSpineItems(EKBookModel* book)
{
    if (!book || !book->pageParser || !book->styleParser)
        return;
    for (std::size_t i = 0; i < book->spine.size(); ++i) {
        SpineEntry* entry = book->spine[i];
        // An entry that stands twice in the spine, or was already parsed from the queue, is passed
        // over here.
        if (entry && entry->state == EK_SPINE_NOT_PARSED)
            ParseSpineEntry(book, entry);
    }
}

int32_t ParseSpineEntry(EKBookModel* book, SpineEntry* entry)
{
    if (!book || !entry)
        return EK_E_ARGUMENT;
    if (!book->pageParser) {
        entry->state = EK_E_ARGUMENT;
        return EK_E_ARGUMENT;
    }
    return ParseEntryAt(book, entry, 0);
}
