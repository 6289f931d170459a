#include "BookReader.h"

#include "base/MemoryFileStream.h"
#include "package/XdaPackage.h"
#include "platform/CodePage.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/SaxHandler.h"
#include "storage/SxcPartReader.h"
#include "model/QuirDocModel.h"

namespace {

// Forwards the events of a part to the schema handler of the root that
// the part's first element names.
class CRootDispatch final : public IXmlSaxHandler {
public:
    CRootDispatch(CQuirSchema& schema, CQuirDiagnostics& diagnostics) : m_schema(schema), m_diagnostics(diagnostics) {}
    ~CRootDispatch() override
    {
        if (m_object)
            DeleteRootObject(static_cast<QuirRootSlot>(m_slot), m_object);
    }

    int32_t StartElement(const char16_t* name) override
    {
        if (!m_inner) {
            m_slot = FindRootSlot(name);
            CQuirSchemaElement* root = AbsentElement();
            if (m_slot >= 0) {
                root = GetQuirRoot(m_schema, static_cast<QuirRootSlot>(m_slot));
                m_object = NewRootObject(static_cast<QuirRootSlot>(m_slot));
                if (!root || !m_object)
                    throw CQuirReadAbort("No memory for the part.");
            }
            m_inner = std::make_unique<CQuirSchemaSaxHandler>(root, m_object, &m_diagnostics);
        }
        return m_inner->StartElement(name);
    }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        return m_inner ? m_inner->Attribute(name, value) : 0;
    }
    int32_t Characters(const SaxValue* value) override { return m_inner ? m_inner->Characters(value) : 0; }
    int32_t EndElement(const char16_t* name) override { return m_inner ? m_inner->EndElement(name) : 0; }

    int32_t Slot() const { return m_slot; }
    void* Release()
    {
        void* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    CQuirSchema& m_schema;
    CQuirDiagnostics& m_diagnostics;
    std::unique_ptr<CQuirSchemaSaxHandler> m_inner;
    int32_t m_slot = -1;
    void* m_object = nullptr;
};

}  // namespace

int32_t ReadQuirPartBytes(CQuirSchema& schema, IXmlSaxReader& reader, const std::string& bytes,
                          CQuirDiagnostics& diagnostics, QuirBookPart& part, bool keep)
{
    diagnostics.SetCurrentPath(part.path.c_str());
    CRootDispatch dispatch(schema, diagnostics);
    reader.SetHandler(&dispatch);
    int32_t result = bytes.empty() ? 5 : reader.ParseMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    reader.SetHandler(nullptr);
    if (result != 0)
        diagnostics.ReportFatal(QUIR_READ_PARSE, nullptr);
    part.slot = dispatch.Slot();
    part.result = result;
    if (keep)
        part.object = dispatch.Release();
    return result;
}

CQuirBookReader::CQuirBookReader() = default;

CQuirBookReader::~CQuirBookReader()
{
    for (QuirBookPart& part : m_parts)
        if (part.object)
            DeleteRootObject(static_cast<QuirRootSlot>(part.slot), part.object);
    delete m_package;
}

bool CQuirBookReader::ReadItem(const std::u16string& path, std::string& bytes, bool& binary)
{
    XdaKeyInfo key{XDA_ECS_SXC, nullptr};
    int64_t size = 0;
    if (m_package->ReadItem(path.c_str(), nullptr, &size, 0, &key) != XDA_OK || size < 0)
        return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    key = XdaKeyInfo{XDA_ECS_SXC, nullptr};
    if (size > 0 && m_package->ReadItem(path.c_str(), bytes.data(), &size, 0, &key) != XDA_OK)
        return false;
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
    if (m_package->GetPathKind(kXdaSchemaItemPath) == 2 && ReadItem(kXdaSchemaItemPath, schemaBytes, binary)) {
        CMemoryFileStream source(reinterpret_cast<const uint8_t*>(schemaBytes.data()), schemaBytes.size());
        m_binary.reset(CSxcPartReader::FromSchemaSource(&source));
    }
    std::string header;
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
    reader->SetHandler(nullptr);
    if (result != 0) {
        error = "the main header does not read";
        return 1;
    }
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
    m_schema = GetSchema(m_version, m_subset);
    if (!m_schema) {
        error = "no memory for the schema";
        return 1;
    }
    return 0;
}

int32_t CQuirBookReader::ReadPart(const std::u16string& path, const std::string& bytes, bool binary, bool keep)
{
    QuirBookPart part;
    part.path = path;
    std::unique_ptr<IXmlSaxReader> reader(binary ? (m_binary ? CreateBinaryXmlReader(m_binary->Schema()) : nullptr)
                                                 : CreateSaxReader());
    if (!reader) {
        m_diagnostics.SetCurrentPath(path.c_str());
        m_diagnostics.ReportFatal(QUIR_READ_PARSE, nullptr);
        part.result = 1;
    } else {
        ReadQuirPartBytes(*m_schema, *reader, bytes, m_diagnostics, part, keep);
    }
    m_parts.push_back(part);
    return part.result;
}

int32_t CQuirBookReader::ReadParts(bool keep)
{
    if (!m_package || !m_schema)
        return 1;
    std::vector<CWideString> items;
    if (m_package->ListItems(u"/", items) != XDA_OK)
        return 1;
    int32_t status = 0;
    for (const CWideString& item : items) {
        std::u16string path(item.GetText(), item.GetLength());
        if (path.size() < 4 || path.compare(path.size() - 4, 4, u".xml") != 0)
            continue;
        std::string bytes;
        bool binary = false;
        if (!ReadItem(path, bytes, binary)) {
            status = 1;
            continue;
        }
        ReadPart(path, bytes, binary, keep);
    }
    return status;
}
