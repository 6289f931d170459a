// Font resources of the document parts and the faces they embed.
#include "parts/FontBinding.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/EosStream.h"
#include "fonts/FontCache.h"
#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"
#include "package/ResCluster.h"
#include "parts/FileContext.h"
#include "parts/Resources.h"
#include "schema/Diagnostics.h"
#include "zem/QuirIds.h"
#include "zem/ZemResult.h"

// Gives the context its font cache once; later calls return 0 at the existing-cache check. A
// failed attempt leaves the context without a cache, so the next call starts over.
int32_t CZemFontCache::EnsureCreated(CQuirFileContext* context)
{
    if (!context)
        return ZEM_E_INVALID_ARG;
    if (context->GetFontCache())
        return 0;
    CZemFontCache* cache = nullptr;
    try {
        cache = new CZemFontCache;
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    // The folder is set before Init runs. The cache reaches the context only once Init returns 0,
    // so a cache that failed to initialise is never visible there, and until then this function
    // must delete it.
    cache->SetResourceDir(context->GetResourceFolder().GetText());
    int32_t result = cache->Init();
    if (result != 0) {
        delete cache;
        return result;
    }
    context->SetFontCache(cache);
    return 0;
}

namespace {

void ReportFontProblem(CQuirFileContext* context, int32_t code, int32_t id)
{
    // Without a context or diagnostics the problem goes unreported; callers still signal it by
    // their return value.
    if (CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr)
        diagnostics->ReportError(code, id);
}

// The bytes of a package item, whole.
std::shared_ptr<std::vector<uint8_t>> ReadFontItemBytes(CQuirFileContext* context, const CWideString& path)
{
    // ReadItem hands over an array that must be freed here with delete[], also when it reports
    // failure or a length of 0. An empty item counts as unreadable, so a non-null result holds at
    // least one byte.
    uint8_t* data = nullptr;
    int64_t length = 0;
    if (!context || path.IsEmpty() ||
        context->ReadItem(context->GetItemKeyInfo(path.GetText(), 0), path.GetText(), &data, &length) != 0 || !data ||
        length <= 0) {
        delete[] data;
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> owned(data);
    try {
        return std::make_shared<std::vector<uint8_t>>(data, data + length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Returns 1 when the font has no usable embedded face. A font file wins over a cluster, and a font
// file that cannot be read does not fall back to the cluster.
int32_t ReadEmbeddedFaceOfFont(const CQuirFont* font, ZemEmbeddedFace& face)
{
    CQuirEmbeddedFont* embedded = font ? font->EmbeddedFont.get() : nullptr;
    if (!embedded)
        return 1;
    if (!embedded->FontFile.IsEmpty()) {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        if (const_cast<CQuirFont*>(font)->ReadFontFile(bytes) != 0)
            return 1;
        // Pointer and size are taken before the move, which leaves `bytes` null. The move passes
        // on only the ownership, so the vector stays where it is and `data` remains valid as long
        // as keepAlive does.
        face.data = bytes->data();
        face.size = bytes->size();
        face.keepAlive = std::move(bytes);
        face.hasCodeMap = false;
        return 0;
    }
    CQuirEmbeddedFontCluster* cluster = embedded->FontFileEx.Cluster;
    CFontClusterStore* store = cluster ? LoadedFontCluster(*cluster) : nullptr;
    CFontClusterStore::EntryView entry{};
    if (!store || store->GetEntry(embedded->FontFileEx.Index, entry) != 0 || !entry.fontData || entry.fontLength <= 0)
        return 1;
    try {
        // The pairs are copied into the face; a negative pair count gives an empty map.
        face.codeMap.assign(entry.pairs, entry.pairs + std::max(entry.pairCount, 0));
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    // This shared pointer points at the font data but shares ownership of the whole store, so the
    // face keeps its bytes even if the cluster lets go of the store.
    face.keepAlive = std::shared_ptr<const void>(cluster->Store, entry.fontData);
    face.data = entry.fontData;
    face.size = size_t(entry.fontLength);
    face.hasCodeMap = true;
    return 0;
}

}  // namespace

int32_t CQuirFont::ReadFontFile(std::shared_ptr<const std::vector<uint8_t>>& bytes)
{
    CQuirEmbeddedFont* embedded = EmbeddedFont.get();
    // Bytes read once are shared by later calls, even if the font has no file context.
    if (embedded && embedded->FileData && !embedded->FileData->empty()) {
        bytes = embedded->FileData;
        return 0;
    }
    CQuirFileContext* context = GetFileContext();
    if (!context)
        return ZEM_E_INVALID_ARG;
    if (!embedded || embedded->FontFile.IsEmpty())
        return ZEM_E_FAIL;
    // A failed read leaves FileData null, so the next call tries the package again, unlike a
    // cluster, which is tried once.
    embedded->FileData = ReadFontItemBytes(context, embedded->FontFile);
    if (!embedded->FileData)
        return ZEM_E_FAIL;
    bytes = embedded->FileData;
    return 0;
}

CFontClusterStore* LoadedFontCluster(CQuirEmbeddedFontCluster& cluster)
{
    if (cluster.Loaded)
        return cluster.Store.get();
    // Set before the read, so a failure is remembered too: later calls return the null Store
    // without reading or reporting again.
    cluster.Loaded = true;
    CQuirFileContext* context = cluster.GetFileContext();
    std::shared_ptr<std::vector<uint8_t>> bytes = ReadFontItemBytes(context, cluster.BaseLoc);
    if (!bytes) {
        ReportFontProblem(context, 1050, cluster.ID);
        return nullptr;
    }
    IEosStream* stream = nullptr;
    EosMemoryStreamParams params{bytes->data(), int64_t(bytes->size()), int64_t(bytes->size())};
    if (CreateEosStream(EOS_KIND_MEMORY, &params, EOS_MODE_CLOSE, &stream) != EOS_OK)
        return nullptr;
    // Declared after `bytes`, the stream is destroyed before the memory it was created over.
    std::unique_ptr<IEosStream> owner(stream);
    auto store = std::shared_ptr<CFontClusterStore>(new (std::nothrow) CFontClusterStore);
    if (!store || store->Read(stream) != 0)
        return nullptr;
    // Entries are numbered from 1. An unusable entry is reported but does not reject the cluster:
    // if entry 2 of 3 is empty, 1051 is reported with 2, and fonts using entries 1 and 3 still get
    // their faces.
    for (size_t n = 1; n <= store->GetDirCount(); ++n) {
        CFontClusterStore::EntryView entry{};
        if (store->GetEntry(int32_t(n), entry) != 0 || !entry.fontData || entry.fontLength <= 0)
            ReportFontProblem(context, 1051, int32_t(n));
    }
    cluster.Store = std::move(store);
    return cluster.Store.get();
}

int32_t BindFontResource(CQuirFont* font, CQuirResourcePart* part)
{
    CQuirFileContext* context = part ? part->GetFileContext() : nullptr;
    if (!font || !context)
        return 1;
    if (!font->GetFileContext())
        font->SetFileContext(context);
    if (CQuirEmbeddedFont* embedded = font->EmbeddedFont.get()) {
        if (!embedded->FontFile.IsEmpty()) {
            ResolvePartItemName(embedded->FontFile, part);
        } else {
            // The search may return another kind of resource, so the type is checked before the
            // cast.
            CQuirResourceObject* found = FindFontClusterUp(part, embedded->FontFileEx.BaseRef);
            auto* cluster = found && found->GetResourceType() == QUIR_RES_EMBEDDED_FONT_CLUSTER
                                ? static_cast<CQuirEmbeddedFontCluster*>(found)
                                : nullptr;
            if (!cluster) {
                ReportFontProblem(context, 1052, font->ID);
                return 1052;
            }
            // A missing file context marks a cluster not bound yet. Several fonts may name the
            // same cluster, and this check keeps its path from being resolved again for each. The
            // path is resolved against the part that owns the cluster, which need not be the
            // font's part.
            if (!cluster->GetFileContext()) {
                cluster->SetFileContext(context);
                if (CQuirResourcePart* owner = part->FindOwnerPart(cluster->ID, QUIR_RES_EMBEDDED_FONT_CLUSTER))
                    ResolvePartItemName(cluster->BaseLoc, owner);
            }
            embedded->FontFileEx.Cluster = cluster;
        }
    }
    // Checked after the embedded font is resolved, so a nameless font has its paths set but is not
    // registered with the cache.
    if (font->FontName.IsEmpty()) {
        ReportFontProblem(context, 1054, font->ID);
        return 1054;
    }
    if (CZemFontCache* cache = context->GetFontCache())
        cache->RegisterFontResource(font->ID, font);
    return 0;
}

void BindResourceFonts(CQuirResourcePart* part)
{
    QuirResourceTable* fonts = part ? part->KindTable(QUIR_RES_FONT) : nullptr;
    if (!fonts)
        return;
    // Results are ignored on purpose of the loop: a font that fails has reported its problem and
    // does not stop the others.
    for (const auto& [id, object] : *fonts)
        BindFontResource(static_cast<CQuirFont*>(object), part);
}

void RegisterFontReaders() { SetEmbeddedFaceReader(ReadEmbeddedFaceOfFont); }

void ForgetDestroyedFont(CQuirFont* font)
{
    // Reads the font's context and ID, so it must run while those members still exist. A font
    // without a context has no cache to leave.
    CQuirFileContext* context = font->GetFileContext();
    if (CZemFontCache* cache = context ? context->GetFontCache() : nullptr)
        cache->ForgetFontResource(font->ID, font);
}
