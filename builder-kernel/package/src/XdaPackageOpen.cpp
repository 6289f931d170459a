// Opening a package from a file, a caller's stream or a memory block.
#include <new>
#include <set>
#include <vector>

#include "XdaPackageImpl.h"
#include "base/EosStream.h"

// Loads a package's entry chain into m_entries and builds the path map from it, whichever source
// the bytes come from. The public calls take the exclusive lock and reach OpenImpl, which does no
// locking itself, through OpenPath or OpenCaller, or straight from OpenMemory. OpenImpl closes
// what was open before, reads the header, then follows the offset each entry gives for the next
// one. Paths are first mapped to compact rows, and full records are built only when the map
// refuses those rows. A failure inside OpenImpl leaves the package closed and read-only.
int32_t CXdaPackage::OpenImpl(IEosStream* stream, const CWideString& path, int32_t state,
                              uint8_t readOnly, uint32_t entryLimit)
{
    CloseImpl();
    m_readOnly = readOnly;
    m_container = stream;
    m_state = state;
    // The stream and state are stored before the first step that can fail, so the CloseImpl here
    // also covers a half-finished open.
    auto fail = [this](int32_t code) {
        CloseImpl();
        m_readOnly = 1;
        return code;
    };
    if (stream->Open(EOS_MODE_READ) != XDA_OK)
        return fail(XDA_E_SOURCE_OPEN);
    m_containerPath = path;
    m_header.reset(new (std::nothrow) XdaHeader);
    if (!m_header)
        return fail(XDA_E_NO_MEMORY);
    InitXdaHeader(*m_header, 0, 4);
    int32_t code = ReadXdaHeader(stream, *m_header);
    if (code != XDA_OK)
        return fail(code);
    m_width = m_header->width;
    m_rawWidth = m_header->rawWidth;
    m_headerFlag = m_header->flags;
    uint32_t count = static_cast<uint32_t>(m_header->entryCount);
    // A limit of 0 means no limit, and a limit above the declared count is cut down to it: with 5
    // entries, a limit of 3 reads 3, while 0 or 9 reads 5.
    uint32_t toRead = entryLimit == 0 || entryLimit > count ? count : entryLimit;
    int64_t size = stream->GetSize();
    int64_t offset = m_header->firstEntry;
    std::set<int64_t> visited;
    try {
        for (uint32_t i = 0; i < toRead; ++i) {
            // Each entry lies inside the container and is visited once: a chain that loops is refused.
            if (offset <= 0 || (size >= 0 && offset >= size) || !visited.insert(offset).second)
                return fail(XDA_E_NEXT_ENTRY);
            CXdaEntry* entry = new CXdaEntry(this, m_header->version, static_cast<int32_t>(i), m_width, m_checkMode);
            code = entry->Read(stream, offset);
            // The entry joins m_entries only after a good read, so until then CloseImpl cannot
            // reach it and it has to be deleted here.
            if (code != XDA_OK) {
                delete entry;
                return fail(code);
            }
            m_entries.push_back(entry);
            offset = entry->GetNextOffset();
        }
        // The entries hold rows; they stay rows when every path names one.
        std::vector<XdaPathMap::value_type> rows;
        size_t count = 0;
        for (CXdaEntry* entry : m_entries)
            count += entry->RowCount();
        rows.reserve(count);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            for (size_t row = 0; row < m_entries[i]->RowCount(); ++row) {
                rows.emplace_back(m_entries[i]->RowAt(row)->path, XdaRecordList());
                // A row stores just the entry index and the row index within that entry; RowOf and
                // RowRecord work from this pair later.
                rows.back().second.SetRow(static_cast<uint32_t>(i), static_cast<uint32_t>(row));
            }
        }
        m_rowCount = count;
        if (!m_pathMap.AssignRows(rows)) {
            // The swap frees the row storage before ExpandRows allocates the full records, so both
            // are not held at once.
            std::vector<XdaPathMap::value_type>().swap(rows);
            if ((code = ExpandRows()) != XDA_OK)
                return fail(code);
            std::vector<CXdaItemRecord*> records;
            for (CXdaEntry* entry : m_entries)
                records.insert(records.end(), entry->Records().begin(), entry->Records().end());
            m_pathMap.Assign(records);
        }
    } catch (const std::bad_alloc&) {
        return fail(XDA_E_NO_MEMORY);
    }
    // This is the count declared in the header, not the number read, so after a limited open it
    // can exceed m_entries.size().
    m_entryCount = count;
    ResetSchemaState();
    ResolveSchemaState();
    return XDA_OK;
}

int32_t CXdaPackage::OpenPath(const char16_t* path, uint8_t readOnly, uint32_t entryLimit)
{
    if ((m_tempFolder.IsEmpty() && !m_noTempFolder) || m_resourceFolder.IsEmpty())
        return XDA_E_CREATE_CONTAINER;
    CWideString target;
    // Backslashes become slashes, and a null path simply yields an empty target.
    for (const char16_t* c = path; c && *c; ++c)
        target += *c == u'\\' ? u'/' : *c;
    EosFileStreamParams file{target.GetText(), 1};
    IEosStream* stream = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CLOSE, &stream);
    if (code != XDA_OK)
        return code;
    if (!stream)
        return XDA_E_SOURCE_OPEN;
    return OpenImpl(stream, target, XDA_STATE_FILE, readOnly, entryLimit);
}

int32_t CXdaPackage::OpenCaller(IEosStream* stream, uint8_t readOnly, uint32_t entryLimit)
{
    // A caller's stream is closed even when the open is refused for lack of folders.
    if ((m_tempFolder.IsEmpty() && !m_noTempFolder) || m_resourceFolder.IsEmpty()) {
        if (stream)
            stream->Close();
        return XDA_E_CREATE_CONTAINER;
    }
    if (!stream)
        return XDA_E_SOURCE_OPEN;
    return OpenImpl(stream, CWideString(), XDA_STATE_CALLER_STREAM, readOnly, entryLimit);
}

int32_t CXdaPackage::OpenStream(IEosStream* stream, uint8_t readOnly)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    return OpenCaller(stream, readOnly, 0);
}

int32_t CXdaPackage::OpenStreamUpTo(IEosStream* stream, uint32_t entryLimit)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // A limited open is always read-only, even when the limit is 0 and every entry is read.
    return OpenCaller(stream, 1, entryLimit);
}

int32_t CXdaPackage::OpenFile(const char16_t* path, uint8_t readOnly)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    return OpenPath(path, readOnly, 0);
}

int32_t CXdaPackage::OpenFileUpTo(const char16_t* path, uint32_t entryLimit)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    return OpenPath(path, 1, entryLimit);
}

int32_t CXdaPackage::OpenMemory(const void* data, int64_t length, uint32_t entryLimit)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if ((m_tempFolder.IsEmpty() && !m_noTempFolder) || m_resourceFolder.IsEmpty())
        return XDA_E_CREATE_CONTAINER;
    if (!data || length <= 0)
        return XDA_E_INVALID_INPUT;
    EosMemoryStreamParams memory{const_cast<void*>(data), length, length};
    IEosStream* stream = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_MEMORY, &memory, EOS_MODE_CLOSE, &stream);
    if (code != XDA_OK)
        return code;
    if (!stream)
        return XDA_E_SOURCE_OPEN;
    return OpenImpl(stream, CWideString(), XDA_STATE_MEMORY, 1, entryLimit);
}
