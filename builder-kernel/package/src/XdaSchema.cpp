// The binary schema that ECS kind 1 (SXC) needs: stored in the package, or a
// file of the resource folder chosen by subset and version, or set explicitly.
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "TempFiles.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"
#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/RegularFile.h"

namespace {

// Schema files are a few tens of kilobytes; a larger one is not read whole here.
constexpr size_t kPreparedSchemaLimit = 1 << 20;

// The schema item's stored bytes as the schema files are made with it
// ("<schema>.deflate": the schema deflated as the package deflates an item),
// taken only when they inflate to the schema file's own bytes; else empty, and
// the schema is deflated as any item is.
std::vector<uint8_t> PreparedSchemaItem(const CWideString& schema)
{
    std::optional<std::string> path = platform::Utf16ToUtf8(
        std::u16string_view(schema.GetText(), schema.GetLength()), platform::OnInvalid::Fail);
    if (!path)
        return {};
    std::string plain;
    std::string deflated;
    if (platform::ReadRegularFile(*path + ".deflate", deflated, kPreparedSchemaLimit) !=
            platform::RegularFileStatus::Ok ||
        platform::ReadRegularFile(*path, plain, kPreparedSchemaLimit) != platform::RegularFileStatus::Ok)
        return {};
    if (deflated.empty() || plain.empty())
        return {};
    // The whole file one zlib stream, ending where the file ends, of exactly the schema's bytes.
    std::string inflated(plain.size() + 1, '\0');
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(deflated.data());
    zs.avail_in = static_cast<uInt>(deflated.size());
    zs.next_out = reinterpret_cast<Bytef*>(inflated.data());
    zs.avail_out = static_cast<uInt>(inflated.size());
    const int status = inflate(&zs, Z_FINISH);
    const bool whole = status == Z_STREAM_END && zs.avail_in == 0 && zs.total_out == plain.size();
    inflateEnd(&zs);
    if (!whole || inflated.compare(0, plain.size(), plain) != 0)
        return {};
    return std::vector<uint8_t>(deflated.begin(), deflated.end());
}

struct SchemaName {
    uint32_t subset;
    int32_t version;
    const char16_t* file;
};

// There is no QUIR_M schema for version 1.0.
constexpr SchemaName kSchemaNames[] = {
    {kXdaSubsetFull, kXdaVersion12, u"QUIR_Full_v1.2.bsg"}, {kXdaSubsetA, kXdaVersion12, u"QUIR_A_v1.2.bsg"},
    {kXdaSubsetM, kXdaVersion12, u"QUIR_M_v1.2.bsg"},       {kXdaSubsetFull, kXdaVersion11, u"QUIR_Full_v1.1.bsg"},
    {kXdaSubsetA, kXdaVersion11, u"QUIR_A_v1.1.bsg"},       {kXdaSubsetM, kXdaVersion11, u"QUIR_M_v1.1.bsg"},
    {kXdaSubsetFull, kXdaVersion10, u"QUIR_Full_v1.0.bsg"}, {kXdaSubsetA, kXdaVersion10, u"QUIR_A_v1.0.bsg"},
};

}  // namespace

CWideString CXdaPackage::ResolveSchemaFile() const
{
    if (!m_resourceFolder.IsEmpty() && m_docVersion != 0) {
        for (const SchemaName& name : kSchemaNames) {
            if (name.subset != m_subset || name.version != m_docVersion)
                continue;
            CWideString resource;
            resource.SetMultiByte(CWideString::kUtf8Text, platform::kResourceFolder);
            CWideString path = m_resourceFolder + resource + u"/BinarySchema/" + name.file;
            if (PathExists(path))
                return path;
        }
    }
    return m_explicitSchema;
}

void CXdaPackage::ResetSchemaState()
{
    m_schemaInPackage = 0;
    m_resolvedSchema.Empty();
}

int32_t CXdaPackage::ResolveSchemaState()
{
    if (m_schemaInPackage || !m_resolvedSchema.IsEmpty())
        return XDA_OK;
    if (!m_tempFolder.IsEmpty()) {
        auto found = m_pathMap.find(CWideString(kXdaSchemaItemPath));
        if (found != m_pathMap.end() && NewestHasContent(found->second)) {
            m_schemaInPackage = 1;
            return XDA_OK;
        }
    }
    if (!m_resourceFolder.IsEmpty() && (m_docVersion != 0 || !m_explicitSchema.IsEmpty())) {
        m_resolvedSchema = ResolveSchemaFile();
        return m_resolvedSchema.IsEmpty() ? XDA_E_FAIL : XDA_OK;
    }
    return XDA_OK;
}

int32_t CXdaPackage::GetSchemaPathImpl(CWideString& path)
{
    ResolveSchemaState();
    if (m_schemaInPackage && m_resolvedSchema.IsEmpty()) {
        CXdaItem* item = nullptr;
        if (!m_noTempFolder &&
            ReadContent(CWideString(kXdaSchemaItemPath), &item, 0, nullptr, true, true) == XDA_OK &&
            !item->name.IsEmpty())
            m_resolvedSchema = item->name;
        else
            m_resolvedSchema = ResolveSchemaFile();
    }
    path = m_resolvedSchema;
    return path.IsEmpty() ? XDA_E_FAIL : XDA_OK;
}

int32_t CXdaPackage::GetSchemaPath(CWideString& path)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    return GetSchemaPathImpl(path);
}

int32_t CXdaPackage::SetSchemaFile(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!path || !*path)
        return XDA_E_INVALID_INPUT;
    CWideString file(path);
    if (!PathExists(file) || IsFolder(file))
        return XDA_E_SCHEMA_MISSING;
    m_explicitSchema = file;
    return XDA_OK;
}

int32_t CXdaPackage::AddSchemaItem()
{
    if (!m_schemaNeeded)
        return XDA_OK;
    CWideString path;
    if (NormalizeItemPath(kXdaSchemaItemPath, path) != XDA_OK)
        return XDA_E_SCHEMA_ADD;
    auto found = m_pathMap.find(path);
    if (found != m_pathMap.end() && (found->second.IsRow() || !found->second.empty()))
        return XDA_OK;
    CWideString schema;
    if (GetSchemaPathImpl(schema) != XDA_OK || m_schemaInPackage)
        return XDA_E_SCHEMA_MISSING;
    // Deflated with the schema files, the item is stored as it is: deflating
    // twenty kilobytes again was a tenth of a one-page book's save.
    std::vector<uint8_t> prepared = PreparedSchemaItem(schema);
    IEosStream* source = nullptr;
    if (!prepared.empty()) {
        EosMemoryStreamParams memory{prepared.data(), static_cast<int64_t>(prepared.size()),
                                     static_cast<int64_t>(prepared.size())};
        if (CreateEosStream(EOS_KIND_MEMORY, &memory, EOS_MODE_CLOSE, &source) != XDA_OK || !source)
            return XDA_E_SCHEMA_ADD;
    } else {
        EosFileStreamParams file{schema.GetText(), 1};
        if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CLOSE, &source) != XDA_OK || !source)
            return XDA_E_SCHEMA_ADD;
    }
    XdaEcsPair deflate{XDA_ECS_DEFLATE, nullptr};
    const std::vector<uint8_t> storedKinds{XDA_ECS_DEFLATE};
    int32_t selected = m_selectedId;
    m_selectedId = -1;
    int32_t code = prepared.empty()
                       ? WriteItem(XDA_RECORD_ADDED, kXdaSchemaItemPath, source, &deflate, 1, 0)
                       : WriteItem(XDA_RECORD_ADDED, kXdaSchemaItemPath, source, nullptr, 0, 0, &storedKinds,
                                   prepared.data());
    m_selectedId = selected;
    delete source;
    if (code != XDA_OK)
        return XDA_E_SCHEMA_ADD;
    auto added = m_pathMap.find(path);
    if (added == m_pathMap.end() || added->second.empty())
        return XDA_E_SCHEMA_ADD;
    CXdaItemRecord* record = added->second.back();
    record->identifier = 1;
    record->sequence = 0;
    record->kind = XDA_RECORD_ADDED;
    m_modified = 1;
    return XDA_OK;
}
