// The cluster swap store: items written once into a few big private
// temporary files and read back any number of times.
#include "package/ResCluster.h"

#include <optional>
#include <string>

#include "TempFiles.h"
#include "package/XdaResult.h"
#include "platform/CodePage.h"
#include "platform/SharedFile.h"

namespace {

// Stores items by appending them to the newest temporary file and remembering file index, offset
// and length under a running identifier. Configure comes first: without a temporary folder neither
// BeginItem nor OpenItemForRead works. Either of them picks the one current item and rewinds
// m_position; WriteItemData or ReadItemData then moves that position along. Handles can be closed
// at any point to stay within the open-file limit, so the data methods go through ReopenFile
// before touching a file.
std::FILE* OpenTempFile(const CWideString& path, const char* mode)
{
    std::optional<std::string> narrow =
        platform::Utf16ToUtf8(std::u16string_view(path.GetText(), path.GetLength()), platform::OnInvalid::Fail);
    return narrow ? platform::OpenSharedFile(narrow->c_str(), mode, true) : nullptr;
}

}  // namespace

CResClusterManager::CResClusterManager() = default;

CResClusterManager::~CResClusterManager()
{
    Reset();
}

// Starts from an empty store, so identifiers handed out earlier are gone. With a null config the
// two limits keep their values and only the folder falls back to the private one.
int32_t CResClusterManager::Configure(const ResClusterConfig* config)
{
    Reset();
    m_tempFolder.Empty();
    if (config) {
        m_sizeLimit = config->sizeLimit;
        m_maxOpenFiles = config->maxOpenFiles;
        if (config->tempFolder) {
            for (const char16_t* c = config->tempFolder; *c; ++c)
                m_tempFolder += *c == u'\\' ? u'/' : *c;
        }
        // Trailing slashes go, but a lone "/" stays: "/tmp//" becomes "/tmp", while "/" has length
        // 1 and ends the loop.
        while (m_tempFolder.GetLength() > 1 && m_tempFolder.GetAt(m_tempFolder.GetLength() - 1) == u'/')
            m_tempFolder = m_tempFolder.Left(m_tempFolder.GetLength() - 1);
    }
    if (m_tempFolder.IsEmpty())
        m_tempFolder = PrivateTempFolder();
    return m_tempFolder.IsEmpty() ? XDA_E_FAIL : XDA_OK;
}

// Closes each handle before deleting its file. Identifiers start again at 1, so one kept from
// before the reset may later name a different item.
void CResClusterManager::Reset()
{
    m_items.clear();
    for (TempFile& file : m_files) {
        if (file.handle)
            std::fclose(file.handle);
        if (!file.path.IsEmpty())
            RemoveTempFile(file.path);
    }
    m_files.clear();
    m_openFiles = 0;
    m_access = Idle;
    m_currentItem = 0;
    m_position = 0;
    m_current = nullptr;
    m_lastIdentifier = 0;
}

// The paths stay in m_files, which lets ReopenFile open them again; fclose also writes out what
// was still buffered.
void CResClusterManager::CloseAllFiles()
{
    for (TempFile& file : m_files) {
        if (file.handle)
            std::fclose(file.handle);
        file.handle = nullptr;
    }
    m_openFiles = 0;
}

int32_t CResClusterManager::NewTempFile()
{
    CWideString path;
    if (!MakeTempFile(m_tempFolder, "", path))
        return XDA_E_FAIL;
    // At the limit all handles are closed, not just one: with a limit of 3 and 3 files open, the
    // fourth leaves only itself open. A limit of zero or less means no limit.
    if (m_maxOpenFiles > 0 && m_openFiles + 1 > m_maxOpenFiles)
        CloseAllFiles();
    std::FILE* handle = OpenTempFile(path, "w+b");
    if (!handle) {
        // The file already exists on disk but is not yet in m_files, so Reset would never delete
        // it.
        RemoveTempFile(path);
        return XDA_E_FAIL;
    }
    TempFile file;
    file.handle = handle;
    file.path = path;
    m_files.push_back(file);
    ++m_openFiles;
    return XDA_OK;
}

int32_t CResClusterManager::ReopenFile(size_t index)
{
    if (index >= m_files.size() || m_files[index].path.IsEmpty())
        return XDA_E_FAIL;
    TempFile& file = m_files[index];
    if (file.handle)
        return XDA_OK;
    if (m_maxOpenFiles > 0 && m_openFiles + 1 > m_maxOpenFiles)
        CloseAllFiles();
    // "r+b" keeps the stored items; the "w+b" used for a new file would truncate it.
    file.handle = OpenTempFile(file.path, "r+b");
    if (!file.handle || std::fseek(file.handle, 0, SEEK_END) != 0)
        return XDA_E_FAIL;
    ++m_openFiles;
    return XDA_OK;
}

int32_t CResClusterManager::BeginItem(int32_t* identifier)
{
    if (m_tempFolder.IsEmpty())
        return XDA_E_FAIL;
    // The limit is tested before the item is added, so a file may pass it by one whole item. With
    // a limit of 1000, a file of 1000 bytes still takes the next item and one of 1001 bytes does
    // not.
    bool fresh = !m_current || m_files.empty() ||
                 (m_sizeLimit > 0 && m_files.back().size > static_cast<uint32_t>(m_sizeLimit));
    int32_t code = fresh ? NewTempFile() : ReopenFile(m_files.size() - 1);
    if (code != XDA_OK)
        return code;
    TempFile& file = m_files.back();
    if (std::fseek(file.handle, 0, SEEK_END) != 0)
        return XDA_E_FAIL;
    long end = std::ftell(file.handle);
    if (end < 0 || static_cast<unsigned long>(end) > UINT32_MAX)
        return XDA_E_FAIL;
    file.size = static_cast<uint32_t>(end);
    ItemLocation location;
    location.file = m_files.size() - 1;
    location.offset = file.size;
    location.length = 0;
    int32_t id = ++m_lastIdentifier;
    // Points at the map's own entry, so the length that WriteItemData sets is what OpenItemForRead
    // finds later.
    m_current = &(m_items[id] = location);
    m_currentItem = id;
    m_access = Writing;
    m_position = 0;
    if (identifier)
        *identifier = id;
    return XDA_OK;
}

int32_t CResClusterManager::OpenItemForRead(int32_t identifier)
{
    if (m_tempFolder.IsEmpty())
        return XDA_E_FAIL;
    if (identifier == 0)
        return XDA_E_INVALID_INPUT;
    auto found = m_items.find(identifier);
    if (found == m_items.end())
        return XDA_E_FAIL;
    // Writes out buffered bytes before access turns to reading. The handle may be null here if the
    // limit had it closed. Only BeginItem returns to writing, and with a new item, so an item
    // cannot be extended after this.
    if (m_access == Writing && m_current && m_files[m_current->file].handle)
        std::fflush(m_files[m_current->file].handle);
    m_current = &found->second;
    m_currentItem = identifier;
    m_position = 0;
    m_access = Reading;
    if (ReopenFile(m_current->file) != XDA_OK ||
        std::fseek(m_files[m_current->file].handle, static_cast<long>(m_current->offset), SEEK_SET) != 0)
        return XDA_E_FAIL;
    return XDA_OK;
}

int32_t CResClusterManager::WriteItemData(const void* data, int64_t count)
{
    if (m_access != Writing || !m_current || count < 0 || (!data && count > 0))
        return XDA_E_FAIL;
    if (count == 0)
        return XDA_OK;
    // Offsets and lengths are 32-bit: what would not fit is refused.
    uint64_t end = uint64_t{m_current->offset} + m_position + static_cast<uint64_t>(count);
    // For example, offset 4294967000, position 200 and count 100 end at 4294967300, above
    // 4294967295, and nothing is written.
    if (end > UINT32_MAX)
        return XDA_E_FAIL;
    if (ReopenFile(m_current->file) != XDA_OK)
        return XDA_E_FAIL;
    TempFile& file = m_files[m_current->file];
    // Seeks on each call, because the handle may have been reopened or moved since the last write.
    if (std::fseek(file.handle, static_cast<long>(m_current->offset + m_position), SEEK_SET) != 0 ||
        std::fwrite(data, 1, static_cast<size_t>(count), file.handle) != static_cast<size_t>(count))
        return XDA_E_FAIL;
    // Position and length advance only after a full write, so a failed one leaves the item's
    // recorded length unchanged.
    m_position += static_cast<uint32_t>(count);
    m_current->length = m_position;
    if (m_current->offset + m_current->length > file.size)
        file.size = m_current->offset + m_current->length;
    return XDA_OK;
}

int32_t CResClusterManager::ReadItemData(void* buffer, int64_t count, int64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_access != Reading || !m_current || count < 0 || (!buffer && count > 0))
        return XDA_E_FAIL;
    uint32_t left = m_current->length - m_position;
    // Clips the request to what is left: length 100, position 90 and count 64 give 10 bytes. At
    // the end of the item the call succeeds with zero bytes read.
    size_t wanted = static_cast<size_t>(static_cast<uint64_t>(count) < left ? count : left);
    if (wanted == 0)
        return XDA_OK;
    if (ReopenFile(m_current->file) != XDA_OK)
        return XDA_E_FAIL;
    TempFile& file = m_files[m_current->file];
    if (std::fseek(file.handle, static_cast<long>(m_current->offset + m_position), SEEK_SET) != 0)
        return XDA_E_FAIL;
    size_t got = std::fread(buffer, 1, wanted, file.handle);
    m_position += static_cast<uint32_t>(got);
    if (bytesRead)
        *bytesRead = static_cast<int64_t>(got);
    // A short read is a failure, though bytesRead and the position already count the bytes that
    // did arrive.
    return got == wanted ? XDA_OK : XDA_E_FAIL;
}
