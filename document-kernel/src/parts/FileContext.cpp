/*
 * Holds the state that the parts of one open document share and carries their reads and writes to
 * the package. Writes go to the inner package while one is set, whereas the read methods use the
 * outer package, which AttachPackage must supply first. A part is read whole, then parsed by the
 * text or the binary reader depending on the form the package returned. Parsing can also keep the
 * page references it passes, and the item writes drop them again so that they can't go stale.
 * Object IDs, the unit scale, key lookup and the list of modified nodes are kept here too.
 */
#include "parts/FileContext.h"

#include <climits>

#include <new>
#include <string>

#include "base/MemoryFileStream.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/ModelLookups.h"
#include "parts/ReflowStory.h"
#include "schema/Diagnostics.h"
#include "schema/SchemaItems.h"
#include "serializers/PartNaming.h"
#include "serializers/StoredPageRefs.h"
#include "storage/SaxHandler.h"
#include "storage/SxcPartReader.h"
#include "storage/XmlDom.h"
#include "fonts/FontCache.h"

namespace {

// Millimetres per typographic point.
constexpr double kMillimetresPerPoint = 25.4 / 72;

bool IsEmptyPath(const char16_t* path) { return !path || !*path; }

// The storage-mode and key options of one write; the cipher key lives as long as the options.
struct ContextWriteOptions {
    XdaCipherKey cipher{};
    XdaEcsPair pairs[2]{};

    // The second pair points at this object's own `cipher`, so a copy would still refer to the
    // original. The cipher in turn borrows the bytes and method text of `key`, which must outlive
    // the options.
    ContextWriteOptions(int32_t mode, const QuirKeyInfo& key)
    {
        pairs[0] = XdaEcsPair{mode, nullptr};
        if (key.HasKey()) {
            cipher = XdaCipherKey{key.keyBytes, key.keyLength, key.method.GetText()};
            pairs[1] = XdaEcsPair{XDA_ECS_CIPHER, &cipher};
        } else {
            pairs[1] = XdaEcsPair{XDA_ECS_END, nullptr};
        }
    }
};

// Reads an item whole with `rawKind` asked for; `rawKind` receives what the
// package gave (XDA_ECS_SXC for binary XML kept as such).
int32_t ReadWholeItem(IXdaPackage& package, const QuirKeyInfo& key, const char16_t* itemPath, int32_t& rawKind,
                      std::string& bytes)
{
    XdaCipherKey cipher{key.keyBytes, key.keyLength, key.method.GetText()};
    XdaKeyInfo info{rawKind, key.HasKey() ? &cipher : nullptr};
    int64_t size = 0;
    // With no buffer the call only reports the size; the second call below fetches the bytes.
    int32_t result = package.ReadItem(itemPath, nullptr, &size, 0, &info);
    if (result != 0)
        return result;
    if (size < 0)
        return 1;
    bytes.assign(static_cast<size_t>(size), '\0');
    // The first call may have overwritten the raw kind in `info`, so the request is set up afresh.
    // `rawKind` still holds what the caller asked for, because it is updated only at the end.
    info = XdaKeyInfo{rawKind, key.HasKey() ? &cipher : nullptr};
    // An empty item skips this call and succeeds with empty `bytes`.
    if (size > 0 && (result = package.ReadItem(itemPath, bytes.data(), &size, 0, &info)) != 0)
        return result;
    // The second call gets `size` by address and may change it, so the string is cut to the final
    // value.
    bytes.resize(static_cast<size_t>(size));
    rawKind = info.rawKind;
    return 0;
}

}  // namespace

CQuirFileContext::CQuirFileContext() : CQuirFileContext(nullptr) {}

CQuirFileContext::CQuirFileContext(const char16_t* resourceFolder)
    : m_resourceFolder(resourceFolder ? resourceFolder : u""), m_diagnostics(new CQuirDiagnostics)
{
    // Diagnostics start switched off, so parse failures are reported only after someone enables
    // them.
    m_diagnostics->SetEnabled(false);
    SetDefaultUnit(0.1);
    RegisterModelLookups();
}

CQuirFileContext::~CQuirFileContext()
{
    // The font cache is owned through a plain pointer and has to be freed by hand. The packages,
    // security, document and forms are borrowed and left alone.
    DestroyFontCache();
}

// Calling this again while the marker exists does nothing and succeeds; 8 means that memory ran
// out.
int32_t CQuirFileContext::EnsureOpenMarker()
{
    if (!m_openMarker) {
        m_openMarker.reset(new (std::nothrow) char(0));
        if (!m_openMarker)
            return 8;
    }
    return 0;
}

void CQuirFileContext::ReleaseOpenMarker() { m_openMarker.reset(); }

// The registry is created before anything is changed, so on failure the earlier package and
// registry both stay in place.
int32_t CQuirFileContext::AttachPackage(IXdaPackage* package)
{
    std::unique_ptr<CQuirPartNameRegistry> namer(new (std::nothrow) CQuirPartNameRegistry(package));
    if (!namer)
        return 8;
    m_partNamer = std::move(namer);
    m_outerPackage = package;
    return 0;
}

void CQuirFileContext::DestroyPartNamer() { m_partNamer.reset(); }

// The package is told only if it is already attached; AttachPackage does not pass these values on
// later, so attach first.
void CQuirFileContext::SetVersionAndSubset(int32_t version, int32_t subset)
{
    m_version = version;
    m_subset = subset;
    if (m_outerPackage)
        m_outerPackage->SetSubsetAndVersion(static_cast<uint32_t>(subset), version);
    m_schema = ::GetSchema(version, subset);
}

int32_t CQuirFileContext::GetVersion() const { return m_version; }
int32_t CQuirFileContext::GetSubset() const { return m_subset; }
CQuirSchema* CQuirFileContext::GetSchema() const { return m_schema; }
bool CQuirFileContext::HasInnerPackage() const { return m_innerPackage != nullptr; }
void CQuirFileContext::SetInnerPackage(IXdaPackage* package) { m_innerPackage = package; }
// The inner package hides the outer one for all callers of this method, which include the item
// writes.
IXdaPackage* CQuirFileContext::GetPackage() const { return m_innerPackage ? m_innerPackage : m_outerPackage; }
CQuirPartNameRegistry* CQuirFileContext::GetPartNamer() const { return m_partNamer.get(); }
void CQuirFileContext::SetCheckMode(bool check) { m_checkMode = check; }
bool CQuirFileContext::GetCheckMode() const { return m_checkMode; }

// Also gives 0 while there is no counter, so callers must treat 0 as a failure and not as an ID.
int32_t CQuirFileContext::NextUnitID()
{
    // A counter at the largest ID hands out none (0) rather than wrapping.
    if (!m_hasCounter || m_maxUnitId == INT32_MAX)
        return 0;
    return ++m_maxUnitId;
}

// From version 0x101 on, IDs come from the document's counter. Older versions get temporary ones
// counting downwards, which FoldTemporaryIDs later accounts for.
int32_t CQuirFileContext::NewObjectID()
{
    if (m_version >= 0x101)
        return NextUnitID();
    return --m_nextTemporaryId;
}

void CQuirFileContext::FoldTemporaryIDs()
{
    // Subtracting the negative value raises the counter by the number of temporary IDs: with a
    // maximum of 100 and the temporary counter at -3, the maximum becomes 103.
    if (m_hasCounter)
        m_maxUnitId -= m_nextTemporaryId;
    m_nextTemporaryId = 0;
}

void CQuirFileContext::SetDefaultUnit(double unit)
{
    // A zero, negative or tiny unit falls back to 0.1, which also keeps the division below from
    // blowing up. At 0.1 the factor is about 3.528, so 12 points make about 42.33 units.
    m_defaultUnit = (unit < 0.0001) ? 0.1 : unit;
    m_pointsToUnits = kMillimetresPerPoint / m_defaultUnit;
}

double CQuirFileContext::GetDefaultUnit() const { return m_defaultUnit; }
double CQuirFileContext::PointsToUnits(double points) const { return points * m_pointsToUnits; }

QuirKeyInfo CQuirFileContext::GetKeyInfo() const
{
    QuirKeyInfo key;
    if (m_security)
        m_security->GetKeyInfo(key);
    return key;
}

// Uses the current security even when another is pending, unlike GetDefaultItemKeyInfo. Without a
// security the key info is returned as constructed.
QuirKeyInfo CQuirFileContext::GetItemKeyInfo(const char16_t* itemPath, int32_t segment) const
{
    QuirKeyInfo key;
    if (m_security)
        m_security->GetItemKeyInfo(itemPath, segment, key);
    return key;
}

// Chooses the security for the default keys. While an inner package is set there is none, so the
// default key lookups return an untouched key info; otherwise a pending security wins over the
// current one.
CQuirDocSecurity* CQuirFileContext::GetDefaultSecurity() const
{
    if (m_innerPackage || !m_security)
        return nullptr;
    CQuirDocSecurity* pending = m_security->GetPendingSecurity();
    return pending ? pending : m_security;
}

QuirKeyInfo CQuirFileContext::GetDefaultKeyInfo() const
{
    QuirKeyInfo key;
    if (CQuirDocSecurity* security = GetDefaultSecurity())
        security->GetKeyInfo(key);
    return key;
}

QuirKeyInfo CQuirFileContext::GetDefaultItemKeyInfo(const char16_t* itemPath, int32_t segment) const
{
    QuirKeyInfo key;
    if (CQuirDocSecurity* security = GetDefaultSecurity())
        security->GetItemKeyInfo(itemPath, segment, key);
    return key;
}

CQuirDocSecurity* CQuirFileContext::GetSecurity() const { return m_security; }
void CQuirFileContext::SetSecurity(CQuirDocSecurity* security) { m_security = security; }

int32_t CQuirFileContext::WriteItemStream(int32_t mode, const QuirKeyInfo& key, const char16_t* itemPath,
                                          IEosStream* stream)
{
    IXdaPackage* package = GetPackage();
    if (!package || IsEmptyPath(itemPath) || !stream)
        return 1;
    // The write may change any part whose references were kept, so all of them are dropped, and
    // before the write, so that even a failed one leaves none behind.
    m_keptPageRefs.clear();
    ContextWriteOptions options(mode, key);
    // Kind 2 is an item that already exists and is replaced; any other kind leads to an add.
    return package->GetPathKind(itemPath) == 2
               ? package->ReplaceItemFromStream(itemPath, stream, options.pairs, 2, 0)
               : package->AddItemFromStream(itemPath, stream, options.pairs, 2, 0);
}

int32_t CQuirFileContext::WriteItemFromFile(const QuirKeyInfo& key, const char16_t* itemPath, const char16_t* filePath)
{
    IXdaPackage* package = GetPackage();
    if (!package || IsEmptyPath(itemPath) || IsEmptyPath(filePath))
        return 1;
    m_keptPageRefs.clear();
    // The storage mode is fixed here, while the stream and memory variants take it from the
    // caller.
    ContextWriteOptions options(2, key);
    return package->GetPathKind(itemPath) == 2
               ? package->ReplaceItemFromFile(itemPath, filePath, options.pairs, 2, 0)
               : package->AddItemFromFile(itemPath, filePath, options.pairs, 2, 0);
}

// Empty data is refused with 1, so an item of zero length can't be written through this method.
int32_t CQuirFileContext::WriteItemData(int32_t mode, const QuirKeyInfo& key, const char16_t* itemPath,
                                        const void* data, int64_t length)
{
    IXdaPackage* package = GetPackage();
    if (!package || IsEmptyPath(itemPath) || !data || length <= 0)
        return 1;
    m_keptPageRefs.clear();
    ContextWriteOptions options(mode, key);
    return package->GetPathKind(itemPath) == 2
               ? package->ReplaceItemFromMemory(itemPath, data, length, options.pairs, 2, 0)
               : package->AddItemFromMemory(itemPath, data, length, options.pairs, 2, 0);
}

int32_t CQuirFileContext::WriteItemXml(CXmlDomDocument* dom, const char16_t* itemPath, const QuirKeyInfo& key,
                                       int32_t mode)
{
    if (!GetPackage() || !dom)
        return 1;
    uint8_t* text = nullptr;
    int64_t length = 0;
    if (!CXmlDomDocument::SaveToBuffer(*dom, &text, &length) || !text)
        return 1;
    // The buffer made by SaveToBuffer belongs to this method, so the result is held until the text
    // has been freed.
    int32_t result = WriteItemData(mode, key, itemPath, text, length);
    delete[] text;
    return result;
}

// Opens the item for reading instead of copying it. The caller's pointer is cleared first, so a
// refused call leaves it null.
int32_t CQuirFileContext::ReadItemStream(const QuirKeyInfo& key, const char16_t* itemPath, IEosStream** stream)
{
    if (stream)
        *stream = nullptr;
    if (!m_outerPackage || !stream)
        return 1;
    XdaCipherKey cipher{key.keyBytes, key.keyLength, key.method.GetText()};
    XdaKeyInfo info{kXdaRawAll, key.HasKey() ? &cipher : nullptr};
    return m_outerPackage->OpenItem(itemPath, stream, 0, &info, 1);
}

int32_t CQuirFileContext::ReadItem(const QuirKeyInfo& key, const char16_t* itemPath, uint8_t** buffer, int64_t* length)
{
    if (!buffer || !length)
        return 1;
    *buffer = nullptr;
    *length = 0;
    if (!m_outerPackage || IsEmptyPath(itemPath))
        return 1;
    std::string bytes;
    int32_t rawKind = kXdaRawAll;
    int32_t result = ReadWholeItem(*m_outerPackage, key, itemPath, rawKind, bytes);
    if (result != 0)
        return result;
    // At least one byte is allocated, so an empty item still yields a valid buffer with length 0.
    // The caller owns the buffer and frees it with delete[].
    uint8_t* data = new (std::nothrow) uint8_t[bytes.empty() ? 1 : bytes.size()];
    if (!data)
        return 8;
    std::copy(bytes.begin(), bytes.end(), data);
    *buffer = data;
    *length = static_cast<int64_t>(bytes.size());
    return 0;
}

// The reader is built on first need and then reused. A failed attempt is not remembered, so the
// next call tries again.
CSxcPartReader* CQuirFileContext::BinaryReader()
{
    if (m_binary)
        return m_binary.get();
    // A schema item inside the package takes precedence. If it exists but can't be read, the
    // schema file is not tried instead.
    if (m_outerPackage && m_outerPackage->GetPathKind(kXdaSchemaItemPath) == 2) {
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        if (ReadItem(QuirKeyInfo(), kXdaSchemaItemPath, &bytes, &length) == 0) {
            CMemoryFileStream source(bytes, static_cast<size_t>(length));
            m_binary.reset(CSxcPartReader::FromSchemaSource(&source));
            delete[] bytes;
        }
    } else if (m_outerPackage) {
        if (m_schemaPath.IsEmpty() && m_outerPackage->GetSchemaPath(m_schemaPath) != 0)
            m_schemaPath = CWideString();
        if (!m_schemaPath.IsEmpty())
            m_binary.reset(CSxcPartReader::FromSchemaFile(m_schemaPath.GetText()));
    }
    // A reader without a schema can't decode anything, so it is dropped; callers therefore need
    // only check for null.
    if (m_binary && !m_binary->HasSchema())
        m_binary.reset();
    return m_binary.get();
}

// Returns 8 without a package or a usable reader, and 1 for an empty path or an empty item. Other
// codes come from the package or the parser.
int32_t CQuirFileContext::OpenPartStream(const QuirKeyInfo& key, const char16_t* itemPath, IXmlSaxHandler* content,
                                         IXmlSaxHandler* errors)
{
    (void)errors;  // the readers report errors through the content handler
    if (!m_outerPackage)
        return 8;
    if (IsEmptyPath(itemPath))
        return 1;
    std::string bytes;
    // Asks for binary XML to be left as it is; the value that comes back decides which reader is
    // created.
    int32_t rawKind = XDA_ECS_SXC;
    int32_t result = ReadWholeItem(*m_outerPackage, key, itemPath, rawKind, bytes);
    if (result != 0)
        return result;
    if (bytes.empty())
        return 1;
    std::unique_ptr<IXmlSaxReader> reader;
    if (rawKind == XDA_ECS_SXC) {
        CSxcPartReader* binary = BinaryReader();
        if (!binary)
            return 8;
        reader.reset(CreateBinaryXmlReader(binary->Schema()));
    } else {
        reader.reset(CreateSaxReader());
    }
    if (!reader)
        return 8;
    std::unique_ptr<CStoredPageRefTee> tee;
    // If the tee can't be allocated, the part is still parsed straight into `content`, and only
    // the page references are not kept.
    if (m_keepPageRefs)
        tee.reset(new (std::nothrow) CStoredPageRefTee(content));
    reader->SetHandler(tee ? tee.get() : content);
    result = reader->ParseMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The tee is declared after the reader and so is destroyed before it; detaching it keeps the
    // reader from holding a dead handler.
    reader->SetHandler(nullptr);
    // References are kept only from a successful parse that the tee saw to its end, since a
    // partial list would pass for the whole part.
    if (result == 0 && tee && tee->Complete()) {
        try {
            m_keptPageRefs[itemPath] = KeptPageRefs{std::move(tee->numbers), std::move(tee->ids)};
        } catch (const std::bad_alloc&) {
            // not kept: a scan reads the part again
        }
    }
    if (result != 0 && m_diagnostics->IsEnabled())
        m_diagnostics->ReportFatal(QUIR_READ_PARSE, nullptr);
    return result;
}

int32_t CQuirFileContext::ParsePart(const char16_t* itemPath, IXmlSaxHandler* content, IXmlSaxHandler* errors)
{
    // Passes a default-constructed key info; a part that needs a key has to go through
    // OpenPartStream.
    return OpenPartStream(QuirKeyInfo(), itemPath, content, errors);
}

// Switching this on affects only parts parsed from then on; switching it off also discards what
// was kept.
void CQuirFileContext::KeepPageRefs(bool keep)
{
    m_keepPageRefs = keep;
    if (!keep)
        m_keptPageRefs.clear();
}

// Appends to both vectors without clearing them, so a caller can gather several parts into one
// pair. When it returns false, nothing has been added.
bool CQuirFileContext::FindKeptPageRefs(const char16_t* itemPath, std::vector<int32_t>& numbers,
                                        std::vector<int32_t>& ids) const
{
    if (!itemPath)
        return false;
    const auto found = m_keptPageRefs.find(std::u16string_view(itemPath));
    if (found == m_keptPageRefs.end())
        return false;
    numbers.insert(numbers.end(), found->second.numbers.begin(), found->second.numbers.end());
    ids.insert(ids.end(), found->second.ids.begin(), found->second.ids.end());
    return true;
}

void CQuirFileContext::ResetStory()
{
    if (m_story)
        m_story->ResetItems();
}

void CQuirFileContext::CompleteStoryLoad()
{
    if (m_story)
        m_story->DrainLoader();
}

// Each node is listed once, in the order of first marking. The list holds plain pointers, so a
// node should be unmarked before it is destroyed.
void CQuirFileContext::MarkModified(CQuirNode* node)
{
    if (std::find(m_modifiedNodes.begin(), m_modifiedNodes.end(), node) == m_modifiedNodes.end())
        m_modifiedNodes.push_back(node);
}

void CQuirFileContext::UnmarkModified(CQuirNode* node)
{
    m_modifiedNodes.erase(std::remove(m_modifiedNodes.begin(), m_modifiedNodes.end(), node), m_modifiedNodes.end());
}

CZemFontCache* CQuirFileContext::GetFontCache() const { return m_fontCache; }
void CQuirFileContext::SetFontCache(CZemFontCache* cache) { m_fontCache = cache; }

// Frees the cache given to SetFontCache, which must therefore come from new. The pointer is reset
// so that the destructor's later call does nothing.
void CQuirFileContext::DestroyFontCache()
{
    delete m_fontCache;
    m_fontCache = nullptr;
}

CQuirDiagnostics* CQuirFileContext::GetDiagnostics() { return m_diagnostics.get(); }
CQuirDocument* CQuirFileContext::GetDocument() const { return m_document; }
void CQuirFileContext::SetDocument(CQuirDocument* document) { m_document = document; }
CQuirForms* CQuirFileContext::GetForms() const { return m_forms; }
void CQuirFileContext::SetForms(CQuirForms* forms) { m_forms = forms; }
const CWideString& CQuirFileContext::GetResourceFolder() const { return m_resourceFolder; }
