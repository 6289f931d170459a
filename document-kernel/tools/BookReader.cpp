/*
 * Opens a QUIR package, learns from its main header which schema applies and turns its ".xml"
 * items into part records. Open has to succeed before parts are read, as it sets up the package,
 * the optional binary XML reader and the schema they depend on. VisitParts walks the items and
 * hands their bytes to a callback; ReadParts and ExtractParts are both built on it. Problems
 * gather in the shared diagnostics and each part keeps its own result, so one bad part does not
 * stop the rest.
 */
#include "BookReader.h"

#include "base/MemoryFileStream.h"
#include "package/XdaPackage.h"
#include "platform/CodePage.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/SaxHandler.h"
#include "storage/SxcPartReader.h"
#include "model/QuirDocModel.h"

#include <utility>

CQuirBookReader::CQuirBookReader() = default;

// The parts and the objects they hold go first, while the package still exists. The schema is not
// deleted here.
CQuirBookReader::~CQuirBookReader()
{
    m_parts.clear();
    delete m_package;
}

// Two calls to the package: the first has no buffer and asks for the size, the second fills the
// bytes. An empty item skips the second call and succeeds with empty bytes.
bool CQuirBookReader::ReadItem(const std::u16string& path, std::string& bytes, bool& binary)
{
    XdaKeyInfo key{XDA_ECS_SXC, nullptr};
    int64_t size = 0;
    if (m_package->ReadItem(path.c_str(), nullptr, &size, 0, &key) != XDA_OK || size < 0)
        return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    // The key is passed by pointer and its rawKind is read afterwards, so the second call starts
    // from fresh values and not from what the first one left.
    key = XdaKeyInfo{XDA_ECS_SXC, nullptr};
    if (size > 0 && m_package->ReadItem(path.c_str(), bytes.data(), &size, 0, &key) != XDA_OK)
        return false;
    // The second call may change the size too, so the text is cut to what it reports.
    bytes.resize(static_cast<size_t>(size));
    binary = key.rawKind == XDA_ECS_SXC;
    return true;
}

int32_t CQuirBookReader::Open(const char* path, std::string& error)
{
    XdaPackageParams params{nullptr, u"/nonexistent", 3, 1, 0};
    if (CreateXdaPackage(&params, &m_package) != XDA_OK || !m_package) {
        error = "cannot make a package object";
        return 1;
    }
    std::u16string file = platform::Utf8ToUtf16(path).value_or(u"");
    if (m_package->OpenFile(file.c_str(), 1) != XDA_OK) {
        error = std::string("cannot open the package ") + path;
        return 1;
    }
    std::string schemaBytes;
    bool binary = false;
    // A package without this item, or one where it cannot be read, leaves m_binary null. That is
    // not an error here, since parts stored as text do not need it.
    if (m_package->GetPathKind(kXdaSchemaItemPath) == 2 && ReadItem(kXdaSchemaItemPath, schemaBytes, binary)) {
        CMemoryFileStream source(reinterpret_cast<const uint8_t*>(schemaBytes.data()), schemaBytes.size());
        m_binary.reset(CSxcPartReader::FromSchemaSource(&source));
    }
    std::string header;
    // This overwrites the flag left by the schema item, so from here on "binary" describes the
    // header.
    if (!ReadItem(u"/__main.xml", header, binary)) {
        error = "the package has no main header";
        return 1;
    }
    CQuirMainHeader first;
    std::unique_ptr<IXmlSaxReader> reader(binary && m_binary ? CreateBinaryXmlReader(m_binary->Schema()) : CreateSaxReader());
    CQuirSchemaSaxHandler handler(GetHeaderRoot(), &first, &m_diagnostics);
    m_diagnostics.SetCurrentPath(u"/__main.xml");
    reader->SetHandler(&handler);
    int32_t result = reader->ParseMemory(header.data(), static_cast<int64_t>(header.size()));
    // The handler is declared after the reader and is destroyed before it, so it is detached to
    // leave no dangling pointer.
    reader->SetHandler(nullptr);
    if (result != 0) {
        error = "the main header does not read";
        return 1;
    }
    // Both values are stored before they are checked, so the getters still answer after a return
    // of 20 or 21.
    m_version = first.Version;
    m_subset = first.SubsetType;
    if (m_version == 0) {
        error = "Unrecognized QUIR version number.";
        return 20;
    }
    if (m_subset == 0) {
        error = "Unrecognized QUIR subset tag.";
        return 21;
    }
    // Set only once everything before it has succeeded, which lets ReadParts take a null schema to
    // mean that no book is open.
    m_schema = GetSchema(m_version, m_subset);
    if (!m_schema) {
        error = "no memory for the schema";
        return 1;
    }
    return 0;
}

// Appends one record per call, also for a part that fails, and returns its result. The schema is
// used unchecked, so Open must have succeeded.
int32_t CQuirBookReader::ReadPart(const std::u16string& path, const std::string& bytes, bool binary, bool keep)
{
    QuirBookPart part;
    part.path = path;
    // A binary part can be decoded only with the package's own schema item; without it there is no
    // reader, and the part is recorded with a fatal diagnostic.
    std::unique_ptr<IXmlSaxReader> reader(binary ? (m_binary ? CreateBinaryXmlReader(m_binary->Schema()) : nullptr)
                                                 : CreateSaxReader());
    if (!reader) {
        m_diagnostics.SetCurrentPath(path.c_str());
        m_diagnostics.ReportFatal(QUIR_READ_PARSE, nullptr);
        part.result = 1;
    } else {
        part.result = ReadQuirPartBytes(*m_schema, *reader, bytes.data(), bytes.size(), path.c_str(), m_diagnostics,
                                        part.object);
        // The slot is taken before the object may be dropped, so the kind of root is known even
        // when objects are not kept.
        part.slot = part.object.Slot();
        if (!keep)
            part.object.Reset();
    }
    m_parts.push_back(std::move(part));
    // The record has been moved into the list, so the result is read from there.
    return m_parts.back().result;
}

bool CQuirBookReader::VisitParts(const PartVisitor& visit)
{
    std::vector<CWideString> items;
    if (!m_package || m_package->ListItems(u"/", items) != XDA_OK)
        return false;
    bool complete = true;
    for (const CWideString& item : items) {
        std::u16string path(item.GetText(), static_cast<size_t>(item.GetLength()));
        // The length check comes first because the subtraction is unsigned and would wrap for a
        // short name. "/a.xml" has 6 characters and is compared from position 2. The match is case
        // sensitive.
        if (path.size() < 4 || path.compare(path.size() - 4, 4, u".xml") != 0)
            continue;
        std::string bytes;
        bool binary = false;
        if (!ReadItem(path, bytes, binary)) {
            // One unreadable item turns the final answer to false, but the remaining items are
            // still visited.
            complete = false;
            continue;
        }
        visit(path, bytes, binary);
    }
    return complete;
}

// Binary items are fetched and then passed over, so one that cannot be read still makes the result
// false.
bool CQuirBookReader::ExtractParts(const std::function<void(const std::u16string& path, const std::string& bytes)>& visit)
{
    return VisitParts([&visit](const std::u16string& path, const std::string& bytes, bool binary) {
        if (!binary)
            visit(path, bytes);
    });
}

// The return value covers fetching only: a part that was fetched but did not parse still gives 0,
// and its failure is in its record and the diagnostics. Records are appended, so a second call
// adds the parts again.
int32_t CQuirBookReader::ReadParts(bool keep)
{
    if (!m_schema)
        return 1;
    bool complete = VisitParts([this, keep](const std::u16string& path, const std::string& bytes, bool binary) {
        ReadPart(path, bytes, binary, keep);
    });
    return complete ? 0 : 1;
}
