// SaveAs: the whole file written as a new package at another path. The main
// header is written for the target; every other item is carried over byte for
// byte with its encodings, since the part writers that could convert a part
// to another version or subset do not exist yet: such a target answers 7.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "serializers/MainHeaderWriter.h"
#include "zem/QuirDocument.h"
#include "zem/ZemResult.h"

namespace {

constexpr char16_t kSaveAsMainHeader[] = u"/__main.xml";

std::string SaveAsUtf8(const CWideString& text)
{
    return platform::Utf16ToUtf8(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())))
        .value_or("");
}

// The new package and a second reader of the source file, both staging in
// one work folder (binary XML is coded through files there); all removed
// when it ends.
class SaveAsTarget {
public:
    ~SaveAsTarget()
    {
        delete m_reader;
        delete m_package;
        if (!m_folder.empty()) {
            std::error_code error;
            platform::RemoveTree(m_folder, error);
        }
    }

    int32_t Make(const CQuirFile& file)
    {
        std::error_code error;
        const std::string base = SaveAsUtf8(file.GetTempBaseFolder());
        m_folder = platform::CreateTempFolder(base, "~QUIR", error);
        if (m_folder.empty() && !base.empty())
            m_folder = platform::CreateTempFolder("", "~QUIR", error);
        if (m_folder.empty())
            return 1;
        m_wideFolder = platform::Utf8ToUtf16(m_folder).value_or(u"");
        m_resources = file.GetResourceFolder().GetText();
        XdaPackageParams params{m_wideFolder.c_str(), m_resources.c_str(), 3, 0, 0};
        if (CreateXdaPackage(&params, &m_package) != 0 || m_package == nullptr)
            return 1;
        return 0;
    }

    // The source file opened again read-only, so that binary XML items are
    // decoded; null for a file opened from a stream.
    IXdaPackage* Reader(const CQuirFile& file)
    {
        if (m_reader == nullptr && !file.GetPath().IsEmpty()) {
            XdaPackageParams params{m_wideFolder.c_str(), m_resources.c_str(), 3, 0, 0};
            if (CreateXdaPackage(&params, &m_reader) == 0 && m_reader && m_reader->OpenFile(file.GetPath().GetText(), 1) != 0) {
                delete m_reader;
                m_reader = nullptr;
            }
        }
        return m_reader;
    }

    IXdaPackage* Package() const { return m_package; }

private:
    std::string m_folder;
    std::u16string m_wideFolder;
    std::u16string m_resources;
    IXdaPackage* m_package = nullptr;
    IXdaPackage* m_reader = nullptr;
};

// One item read whole (every encoding undone) and added with the same
// encodings. Enciphered items need the security writer: 7.
int32_t SaveAsCarryItem(IXdaPackage& source, IXdaPackage& target, const char16_t* path)
{
    XdaItemInfo info;
    int32_t result = source.GetItemInfoByPath(info, path, 0);
    if (result != 0)
        return result;
    std::vector<XdaEcsPair> encodings;
    for (uint32_t i = 0; i < info.ecsCount && i < 8; ++i) {
        const int32_t kind = info.ecsKinds[i];
        if (kind == XDA_ECS_END)
            break;
        if (kind != XDA_ECS_SXC && kind != XDA_ECS_DEFLATE)
            return ZEM_E_PENDING;
        encodings.push_back({kind, nullptr});
    }
    int64_t size = 0;
    XdaKeyInfo all{kXdaRawAll, nullptr};
    if ((result = source.ReadItem(path, nullptr, &size, 0, &all)) != 0)
        return result;
    if (size < 0)
        return 1;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!bytes)
        return 8;
    all = {kXdaRawAll, nullptr};
    if ((result = source.ReadItem(path, bytes.get(), &size, 0, &all)) != 0)
        return result;
    return target.AddItemFromMemory(path, bytes.get(), size, encodings.empty() ? nullptr : encodings.data(),
                                    static_cast<int32_t>(encodings.size()), source.GetItemMark(path));
}

bool IsBinaryXmlItem(IXdaPackage& package, const char16_t* path)
{
    XdaItemInfo info;
    if (package.GetItemInfoByPath(info, path, 0) != 0)
        return false;
    for (uint32_t i = 0; i < info.ecsCount && i < 8; ++i)
        if (info.ecsKinds[i] == XDA_ECS_SXC)
            return true;
    return false;
}

// The schema item first, so that binary XML items are coded with it. Plain
// items come from the file's own package (it holds what was staged since
// the last save); binary XML from the decoding reader.
int32_t SaveAsCarryItems(const CQuirFile& file, SaveAsTarget& made)
{
    IXdaPackage& source = *file.GetPackage();
    IXdaPackage& target = *made.Package();
    std::vector<CWideString> items;
    int32_t result = source.ListItems(u"/", items);
    if (result != 0)
        return result;
    CWideString schema;
    if (source.GetPathKind(kXdaSchemaItemPath) == 2) {
        IXdaPackage* reader = made.Reader(file);
        if ((result = SaveAsCarryItem(source, target, kXdaSchemaItemPath)) != 0)
            return result;
        if (reader == nullptr || reader->GetSchemaPath(schema) != 0 || schema.IsEmpty())
            return ZEM_E_PENDING;  // binary XML cannot be carried without it
        target.SetSchemaFile(schema.GetText());
    }
    for (const CWideString& item : items) {
        const std::u16string_view name(item.GetText(), static_cast<size_t>(item.GetLength()));
        if (name == kSaveAsMainHeader || name == kXdaSchemaItemPath)
            continue;
        const bool binary = IsBinaryXmlItem(source, item.GetText());
        IXdaPackage* from = binary ? made.Reader(file) : &source;
        if (from == nullptr)
            return ZEM_E_PENDING;
        if ((result = SaveAsCarryItem(*from, target, item.GetText())) != 0)
            return result;
    }
    return 0;
}

bool SaveAsPathExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

int32_t CQuirFileSave::SaveAs(const char16_t* path, int32_t version, int32_t subset, IQuirSaveProgress* progress)
{
    if (path == nullptr || path[0] == 0)
        return 5;
    IXdaPackage* source = m_file ? m_file->GetPackage() : nullptr;
    CQuirFileContext* context = m_file ? m_file->GetContext() : nullptr;
    const CQuirMainHeader* header = m_file ? m_file->GetMainHeader() : nullptr;
    if (!source || !context || !header)
        return 1;
    int32_t documents = 0;
    int32_t sourceVersion = 0;
    int32_t sourceSubset = 0;
    if (m_file->GetDocumentCount(&documents) != 0 || m_file->GetVersionAndSubset(&sourceVersion, &sourceSubset) != 0)
        return 1;
    for (int32_t index = 0; index < documents; ++index) {
        if (!m_file->IsDocumentSecured(index))
            continue;
        if (!m_file->HasOpenDocument(index))
            return 50;
        if (version == 0x100 && m_file->GetDocumentSecurityKind(index) == 1)
            return 53;
        return ZEM_E_PENDING;  // enciphered parts need the security writer
    }
    // Another version or subset converts the parts: their writers are missing.
    if (version != sourceVersion || subset != sourceSubset)
        return ZEM_E_PENDING;

    const std::string target = platform::Utf16ToUtf8(path).value_or("");
    if (target.empty())
        return 5;
    const bool existed = SaveAsPathExists(target);
    SaveAsTarget made;
    int32_t result = made.Make(*m_file);
    IXdaPackage* package = made.Package();
    if (result == 0)
        result = package->Create(path, static_cast<uint32_t>(subset), version, 0, 0);
    if (result == 0) {
        context->SetInnerPackage(package);
        result = SaveMainHeader(*header, *context, true, true, version, subset);
        context->SetInnerPackage(nullptr);
    }
    for (int32_t index = 0; result == 0 && index < documents; ++index) {
        if (progress)
            progress->BeginDocument(documents, index);
        if (index == 0)
            result = SaveAsCarryItems(*m_file, made);
        if (result == 0 && progress && progress->IsCancelled())
            result = 11;
        if (result == 0 && progress)
            progress->EndDocument(documents, index);
    }
    if (result == 0) {
        if (progress)
            progress->BeginCommit();
        result = package->Save(0, 0);
        if (result == 0 && progress)
            progress->EndCommit();
    }
    if (result != 0 && !existed && SaveAsPathExists(target))
        std::remove(target.c_str());
    return result;
}
