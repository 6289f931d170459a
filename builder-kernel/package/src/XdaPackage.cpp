// The package object: factory, life cycle, temporary streams and identifiers.
#include "XdaPackageImpl.h"

#include <new>
#include <stdexcept>

#include "PathSeparators.h"
#include "TempFiles.h"
#include "XdaFormat.h"
#include "base/EosStream.h"

namespace {

// Creates packages and carries them from creation to closing, along with their temporary files and
// item identifiers. The factory prepares a temporary folder that the object then owns and removes.
// Create starts a container with its header and first entry, item data is staged in streams handed
// out here, and closing undoes it all in a fixed order. Public calls that change state take the
// lock exclusively, whereas the Impl functions and the services for entries rely on a caller that
// holds it.
CWideString WithTrailingSlash(CWideString folder)
{
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != u'/')
        folder += u'/';
    return folder;
}

// Stops at length 1, so the root "/" stays as it is.
CWideString WithoutTrailingSlash(const CWideString& folder)
{
    int32_t length = folder.GetLength();
    while (length > 1 && folder.GetAt(length - 1) == u'/')
        --length;
    return folder.Left(length);
}

}  // namespace

int32_t CreateXdaPackage(const XdaPackageParams* params, IXdaPackage** package)
{
    if (!params)
        return XDA_E_INVALID_INPUT;
    if (!package)
        return XDA_E_INVALID_OUTPUT;
    if (params->entryCheckMode > 3)
        return XDA_E_FAIL;
    if (!params->resourceFolder)
        return XDA_E_FAIL;
    if (!*params->resourceFolder)
        return XDA_E_INVALID_INPUT;

    CWideString tempFolder;
    if (!params->noTempFolder) {
        CWideString work = MapSeparators(params->workFolder);
        if (work.GetLength() > 1 && work.GetAt(work.GetLength() - 1) == u'/')
            work = work.Left(work.GetLength() - 1);
        // A work folder that neither exists nor can be made is not an error: the path is emptied
        // and the private temporary folder takes its place.
        if (!work.IsEmpty() && !IsFolder(work) && !EnsureFolder(work))
            work.Empty();
        if (work.IsEmpty()) {
            work = PrivateTempFolder();
            if (work.IsEmpty())
                return XDA_E_TEMP_FILE;
        }
        if (!MakeTempFolder(work, "~XDAPAC", tempFolder))
            return XDA_E_FAIL;
        if (!IsFolder(tempFolder))
            return XDA_E_TEMP_FILE;
    }
    CWideString resource = WithTrailingSlash(MapSeparators(params->resourceFolder));
    CXdaPackage* made = nullptr;
    // Until the object exists nobody else would remove the new folder, so both failure paths do it
    // here. The nothrow form covers only the object's own memory; the catch covers what its
    // constructor throws.
    try {
        made = new (std::nothrow)
            CXdaPackage(*params, tempFolder.IsEmpty() ? tempFolder : WithTrailingSlash(tempFolder), resource);
    } catch (...) {
        if (!tempFolder.IsEmpty())
            RemoveTempFolder(tempFolder);
        return XDA_E_CREATE_CONTAINER;
    }
    if (!made) {
        if (!tempFolder.IsEmpty())
            RemoveTempFolder(tempFolder);
        return XDA_E_NO_MEMORY;
    }
    *package = made;
    return XDA_OK;
}

CXdaPackage::CXdaPackage(const XdaPackageParams& params, const CWideString& tempFolder,
                         const CWideString& resourceFolder)
    : m_currentFolder(u"/"),
      m_checkMode(params.entryCheckMode),
      m_resourceFolder(resourceFolder),
      m_tempFolder(tempFolder),
      m_noTempFolder(params.noTempFolder ? 1 : 0),
      m_flat(params.flat ? 1 : 0)
{
    RWLock_Create(&m_lock);
}

CXdaPackage::~CXdaPackage()
{
    // Closing comes first because it lets go of the streams whose files lie in the temporary
    // folder.
    CloseImpl();
    for (CXdaEntry* entry : m_superseded)
        delete entry;
    m_superseded.clear();
    if (!m_noTempFolder && !m_tempFolder.IsEmpty())
        RemoveTempFolder(WithoutTrailingSlash(m_tempFolder));
    RWLock_Destroy(m_lock);
}

void CXdaPackage::NextIdentifier(int32_t& identifier, int32_t& sequence)
{
    // Without a selected item each call hands out a fresh identifier, 100, 101 and so on, with
    // sequence 0.
    if (m_selectedId == -1) {
        identifier = m_nextId++;
        sequence = 0;
        return;
    }
    identifier = m_selectedId;
    // The map starts a missing identifier at 0, so the first record written under selected item
    // 103 gets sequence 1, the next 2.
    sequence = ++m_identifiers[m_selectedId];
}

int32_t CXdaPackage::CreateTempDataStream(XdaTempStream& temp)
{
    temp = XdaTempStream();
    if (m_noTempFolder)
        return CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &temp.stream) == XDA_OK
                   ? XDA_OK
                   : XDA_E_TEMP_FILE;
    if (m_tempFolder.IsEmpty())
        return XDA_E_TEMP_FILE;
    CWideString path;
    if (!MakeTempFile(WithoutTrailingSlash(m_tempFolder), "~~XDA", path) || path.IsEmpty() ||
        path.GetLength() >= 4096)
        return XDA_E_TEMP_FILE;
    EosFileStreamParams file{path.GetText(), 1};
    if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CLOSE, &temp.stream) != XDA_OK || !temp.stream) {
        // MakeTempFile has already made the file, so it must be removed when no stream can take
        // charge of it.
        RemoveTempFile(path);
        temp.stream = nullptr;
        return XDA_E_TEMP_FILE;
    }
    temp.path = path;
    return XDA_OK;
}

void CXdaPackage::KeepSpillFile(const XdaTempStream& temp)
{
    try {
        m_spill.push_back(temp);
    } catch (const std::bad_alloc&) {
        temp.stream->Discard();
    }
}

// Hands out the newest staging stream again while it is open and no larger than 1 GiB, otherwise
// starts another. The size is tested before the caller writes, so a stream can grow past the limit
// by what is added last.
int32_t CXdaPackage::GetStagingStream(IEosStream** stream)
{
    *stream = nullptr;
    if (!m_staging.empty()) {
        IEosStream* newest = m_staging.back().stream;
        if (newest->IsOpen() && newest->GetSize() <= xda::kStreamReuseLimit) {
            int32_t code = newest->Seek(0, EOS_SEEK_END);
            if (code != XDA_OK)
                return code;
            *stream = newest;
            return XDA_OK;
        }
        // The full stream is closed but stays in the list, because records may still refer to its
        // data.
        newest->Close();
    }
    XdaTempStream temp;
    int32_t code = CreateTempDataStream(temp);
    if (code != XDA_OK)
        return code;
    try {
        // Listed before it is opened, so a stream that fails to open is still discarded on close,
        // and the next call finds it not open and makes another.
        m_staging.push_back(temp);
    } catch (const std::bad_alloc&) {
        temp.stream->Discard();
        return XDA_E_NO_MEMORY;
    }
    code = temp.stream->Open(EOS_MODE_CREATE_RW);
    if (code != XDA_OK)
        return code;
    *stream = temp.stream;
    return XDA_OK;
}

// Only the newest staging stream needs a flush, since GetStagingStream closes the previous one
// before it makes another. The container matters only while the last entry is streaming into it.
int32_t CXdaPackage::SettleStagedData()
{
    if (!m_staging.empty()) {
        IEosStream* newest = m_staging.back().stream;
        if (newest->IsOpen() && newest->GetAccess() != EOS_ACCESS_READ && newest->Flush() != XDA_OK)
            return XDA_E_FAIL;
    }
    bool streaming = !m_entries.empty() && m_entries.back()->IsStreaming();
    if (streaming && m_container && m_container->IsOpen() && m_container->GetAccess() != EOS_ACCESS_READ &&
        m_container->Flush() != XDA_OK)
        return XDA_E_FAIL;
    return XDA_OK;
}

void CXdaPackage::DiscardStaging()
{
    for (XdaTempStream& temp : m_staging)
        temp.stream->Discard();
    m_staging.clear();
    for (XdaTempStream& temp : m_spill)
        temp.stream->Discard();
    m_spill.clear();
}

void CXdaPackage::CloseContainerStream()
{
    if (!m_container)
        return;
    // The state tells who owns the container: a caller's stream is closed but not deleted, a new
    // temporary file is discarded, and the rest are deleted. The state must therefore still be the
    // old one when this runs.
    if (m_state == XDA_STATE_CALLER_STREAM) {
        m_container->Close();
    } else if (m_state == XDA_STATE_NEW_TEMP_FILE) {
        m_container->Discard();
    } else {
        delete m_container;
    }
    m_container = nullptr;
    // A staged file still named here is removed, so that closing leaves no unfinished file beside
    // the target.
    if (!m_stagedFile.IsEmpty()) {
        RemoveTempFile(m_stagedFile);
        m_stagedFile.Empty();
    }
}

void CXdaPackage::DestroyEntries()
{
    for (CXdaEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
    for (CXdaEntry* entry : m_superseded)
        delete entry;
    m_superseded.clear();
    m_rowCount = 0;
    m_rowRecord.reset();
}

// Returns the object to its closed state, and also serves to clean up after a failed Create. The
// check mode, the explicit schema and the folders are not reset, so they carry over to the next
// package.
void CXdaPackage::CloseImpl()
{
    ReleaseAllCopies();
    // Assembly streams in memory have no path and are deleted; those with a file are discarded.
    for (XdaTempStream& temp : m_assembly)
        temp.path.IsEmpty() ? delete temp.stream : temp.stream->Discard();
    m_assembly.clear();
    m_resolvedSchema.Empty();
    // Records hold windows over the container and the staging files: they go first.
    m_root.reset();
    m_pathMap.clear();
    DestroyEntries();
    CloseContainerStream();
    DiscardStaging();
    m_header.reset();
    m_identifiers.clear();
    m_readOnly = 1;
    m_modified = 0;
    m_currentFolder = u"/";
    m_entryCount = 0;
    m_schemaNeeded = 0;
    m_schemaInPackage = 0;
    m_containerPath.Empty();
    m_docVersion = 0;
    m_subset = 0;
    // Set only after CloseContainerStream has used the old state to choose how to dispose of the
    // container.
    m_state = XDA_STATE_CLOSED;
    m_nextId = 100;
    m_selectedId = -1;
}

int32_t CXdaPackage::Close()
{
    RWLockScope lock(m_lock, RWLockExclusive);
    CloseImpl();
    return XDA_OK;
}

int32_t CXdaPackage::Create(const char16_t* path, uint32_t subset, int32_t version, int32_t offsetWidth,
                            int32_t headerFlag)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // The package open until now is closed before the arguments are checked, so it is gone even
    // when Create fails.
    CloseImpl();
    m_readOnly = 0;
    m_modified = 1;
    m_rawWidth = offsetWidth;
    m_width = offsetWidth == 0 ? 4 : offsetWidth;
    m_headerFlag = headerFlag;
    m_subset = subset;
    m_docVersion = version;
    int32_t code = XDA_OK;
    auto fail = [this](int32_t failure) {
        CloseImpl();
        return failure;
    };
    if ((m_tempFolder.IsEmpty() && !m_noTempFolder) || headerFlag != 0 || !xda::IsValidWidth(m_width) ||
        m_resourceFolder.IsEmpty())
        return fail(XDA_E_CREATE_CONTAINER);
    m_header.reset(new (std::nothrow) XdaHeader);
    if (!m_header)
        return fail(XDA_E_NO_MEMORY);
    InitXdaHeader(*m_header, headerFlag, m_width);
    // InitXdaHeader was given the resolved width; this puts back the width as asked for, which may
    // be 0.
    m_header->rawWidth = offsetWidth;
    // Document versions 256 and 257 get package version 0x100, others such as 258 get 0x101.
    // SetSubsetAndVersion later refuses a version that does not match this choice.
    if (version == 256 || version == 257)
        m_header->version = 0x100;
    else
        m_header->version = 0x101;

    CWideString target = MapSeparators(path);
    if (!target.IsEmpty()) {
        // The package grows in a file beside its target until the first save renames it.
        CWideString staged;
        if (!MakeTempFile(FolderOf(target), ".~XDA", staged))
            return fail(XDA_E_TARGET_FILE);
        EosFileStreamParams file{staged.GetText(), 1};
        if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CREATE_RW, &m_container) != XDA_OK) {
            // m_stagedFile is not set yet, so the cleanup in fail would not find this file.
            RemoveTempFile(staged);
            m_container = nullptr;
            return fail(XDA_E_TARGET_FILE);
        }
        m_stagedFile = staged;
        m_containerPath = target;
        m_state = XDA_STATE_FILE;
    } else {
        XdaTempStream temp;
        code = CreateTempDataStream(temp);
        if (code != XDA_OK)
            return fail(code);
        m_container = temp.stream;
        m_containerPath = temp.path;
        // Set before the stream is opened, so that a failed Open is cleaned up in the way that
        // fits this kind of container.
        m_state = m_noTempFolder ? XDA_STATE_NEW_MEMORY : XDA_STATE_NEW_TEMP_FILE;
        code = m_container->Open(EOS_MODE_CREATE_RW);
        if (code != XDA_OK)
            return fail(XDA_E_TEMP_FILE);
    }
    code = WriteXdaHeader(*m_header, m_container);
    if (code != XDA_OK)
        return fail(code);
    CXdaEntry* entry = new (std::nothrow) CXdaEntry(this, m_header->version, 0, m_width, m_checkMode);
    if (!entry)
        return fail(XDA_E_NO_MEMORY);
    // Once listed, the entry is deleted by CloseImpl if starting its bit stream fails.
    // m_entryCount stays 0 although the list now holds one entry.
    m_entries.push_back(entry);
    code = entry->BeginBitStream(m_container);
    if (code != XDA_OK)
        return fail(code);
    ResetSchemaState();
    ResolveSchemaState();
    return XDA_OK;
}

uint8_t CXdaPackage::IsModified()
{
    return m_modified;
}

int32_t CXdaPackage::GetContainerData(void* buffer, int64_t* size)
{
    // Exclusive although it only reads, because it moves the container's position.
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!m_container || !size)
        return XDA_E_FAIL;
    int64_t total = m_container->GetSize();
    if (total < 0)
        return XDA_E_FAIL;
    // A null buffer asks for the size alone. A caller can do that first, then call again with a
    // buffer of at least that many bytes.
    if (!buffer) {
        *size = total;
        return XDA_OK;
    }
    if (total > *size)
        return XDA_E_FAIL;
    int64_t position = m_container->Tell();
    int64_t got = 0;
    int32_t code = m_container->Seek(0, EOS_SEEK_BEGIN);
    if (code == XDA_OK && total > 0)
        code = m_container->Read(buffer, total, got);
    // The old position is restored even after a failed read, since a streaming entry may be
    // writing there.
    if (position >= 0)
        m_container->Seek(position, EOS_SEEK_BEGIN);
    if (code != XDA_OK || got < 0 || got > total)
        return XDA_E_FAIL;
    *size = got;
    return XDA_OK;
}

uint32_t CXdaPackage::GetPackageVersion()
{
    RWLockScope lock(m_lock, RWLockShared);
    return m_header ? static_cast<uint32_t>(m_header->version) : 0;
}

uint32_t CXdaPackage::GetEntryCount()
{
    RWLockScope lock(m_lock, RWLockShared);
    return m_entryCount;
}

int32_t CXdaPackage::SetSubsetAndVersion(uint32_t subset, int32_t version)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!m_header || !m_container)
        return XDA_E_FAIL;
    bool matches = version < 258 ? m_header->version == 0x100 : m_header->version > 0x100;
    if (!matches)
        return XDA_E_FAIL;
    m_subset = subset;
    m_docVersion = version;
    m_resolvedSchema.Empty();
    ResolveSchemaState();
    return XDA_OK;
}

int32_t CXdaPackage::SetEntryMode(uint32_t mode)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (mode > 3)
        return XDA_E_FAIL;
    m_checkMode = static_cast<uint8_t>(mode);
    // An entry already written keeps its flags; the new mode reaches only an unwritten last entry
    // and entries made later.
    if (!m_entries.empty() && !m_entries.back()->IsWritten())
        m_entries.back()->SetFlags(m_checkMode);
    return XDA_OK;
}

int32_t CXdaPackage::SelectItemId(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // Rows carry no records in the path map, so they are expanded before the first record's
    // identifier is read below.
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    CWideString normal;
    if (NormalizeItemPath(path, normal) != XDA_OK)
        return XDA_E_FAIL;
    auto found = m_pathMap.find(normal);
    if (found == m_pathMap.end() || found->second.empty())
        return XDA_E_FAIL;
    // From now on NextIdentifier gives new records this identifier with rising sequence numbers,
    // until ResetItemId or a close sets it back to -1.
    m_selectedId = found->second.front()->identifier;
    return XDA_OK;
}

void CXdaPackage::ResetItemId()
{
    RWLockScope lock(m_lock, RWLockExclusive);
    m_selectedId = -1;
}
