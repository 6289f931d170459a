#include "kernel/PackageWriter.h"

#include "base/FileUtils.h"
#include "package/XdaPackage.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kMaxFolderLength = 260;
constexpr char16_t kCipherMethod[] = u"AES-128-CTR";

}  // namespace

CPackageWriter::CPackageWriter() : m_currentFolder(u"/") {}

CPackageWriter::~CPackageWriter()
{
    delete m_package;
}

void CPackageWriter::SetPackage(IXdaPackage* package)
{
    if (package != m_package)
        delete m_package;
    m_package = package;
}

int32_t CPackageWriter::StartPackage(int32_t version, int32_t subset, const char16_t* path)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    m_subset = subset;
    m_version = version;
    return m_package->Create(path != nullptr ? path : u"", static_cast<uint32_t>(subset), version, 0, 0);
}

int32_t CPackageWriter::SetCurrentFolder(const char16_t* folder)
{
    if (folder == nullptr) {
        m_currentFolder = u"/";
        return QOB_OK;
    }
    CWideString resolved(folder);
    resolved.AppendChar(u'/');
    if (!ResolveRelativePath(m_currentFolder, resolved) || resolved.GetLength() > kMaxFolderLength)
        return QOB_E_FAIL;
    m_currentFolder = resolved;
    return QOB_OK;
}

int32_t CPackageWriter::ItemPath(const char16_t* name, CWideString& path) const
{
    if (name == nullptr || name[0] == u'\0')
        return QOB_E_INVALID_INPUT;
    path = m_currentFolder;
    path.Append(name);
    return path.IsEmpty() ? QOB_E_NO_MEMORY : QOB_OK;
}

int32_t CPackageWriter::ReserveItem(const char16_t* name)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;
    const uint8_t placeholder = 0;
    const XdaEcsPair ecs[] = {{XDA_ECS_END, nullptr}};
    return m_package->AddItemFromMemory(path.GetText(), &placeholder, 1, ecs, 1, 0);
}

const SchemaRef* CPackageWriter::PartSchema()
{
    CWideString path;
    if (m_package == nullptr || m_package->GetSchemaPath(path) != XDA_OK)
        return nullptr;
    if (!m_schemaLoaded || path != m_schemaPath) {
        m_schemaPath = path;
        m_schemaLoaded = LoadBinarySchema(path.GetText(), m_schema);
    }
    return m_schemaLoaded ? &m_schema : nullptr;
}

int32_t CPackageWriter::WritePartStream(const char16_t* name, IEosStream* stream, int32_t kind, bool plain,
                                        bool replace)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    if (stream == nullptr)
        return QOB_E_INVALID_INPUT;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;

    XdaSxcParams coded{1};
    XdaEcsPair ecs[3] = {{plain ? XDA_ECS_DEFLATE : kind, nullptr}, {XDA_ECS_END, nullptr}, {XDA_ECS_END, nullptr}};
    if (!plain && kind == kSxcCoded)
        ecs[0] = {XDA_ECS_SXC, &coded};
    int32_t count = 2;
    XdaCipherKey cipher{};
    if (!plain && m_keySource != nullptr) {
        if (!m_keySource->GetPartKey(m_currentPage, &cipher.key, &cipher.keyLength))
            return QOB_E_FAIL;
        cipher.method = kCipherMethod;
        ecs[1] = {XDA_ECS_CIPHER, &cipher};
        count = 3;
    }
    if (replace)
        return m_package->ReplaceItemFromStream(path.GetText(), stream, ecs, count, 0);
    return m_package->AddItemFromStream(path.GetText(), stream, ecs, count, 0);
}

int32_t CPackageWriter::WritePartBuffer(const char16_t* name, const void* data, int64_t length, bool plain)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;

    XdaEcsPair ecs[3] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_END, nullptr}, {XDA_ECS_END, nullptr}};
    int32_t count = 2;
    XdaCipherKey cipher{};
    if (!plain && m_keySource != nullptr) {
        if (!m_keySource->GetPartKey(m_currentPage, &cipher.key, &cipher.keyLength))
            return QOB_E_FAIL;
        cipher.method = kCipherMethod;
        ecs[1] = {XDA_ECS_CIPHER, &cipher};
        count = 3;
    }
    return m_package->AddItemFromMemory(path.GetText(), data, length, ecs, count, 0);
}

int32_t CPackageWriter::SelectItemGroup(const char16_t* name)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;
    return m_package->SelectItemId(path.GetText());
}

void CPackageWriter::ResetItemGroup()
{
    if (m_package != nullptr)
        m_package->ResetItemId();
}

int32_t CPackageWriter::ClosePackage()
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    return m_package->Close();
}

int32_t CPackageWriter::SavePackageAs(const char16_t* path)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    return m_package->SaveAs(path, 0, 0);
}
