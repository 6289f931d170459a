// SaveAs: the whole file written as a new package at another path. The main
// header is written for the target. Into the book's own version and subset
// every other item is carried over byte for byte with its encodings. Into
// another version or subset the page parts, the resource parts and the
// document roots are written again by their writers, with the writers'
// gates; every other part is carried with its content (XML parts re-coded
// for the target: binary XML, deflated XML for QUIR_A). A part that would
// need a writer still to come (template pages; the structure and style table
// into QUIR_A), or whose drawing the gates would cut, makes such a save
// answer 7.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "model/QuirDocModel.h"
#include "parts/PageDirectory.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/DocInfoReader.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/FontEmbeddingPass.h"
#include "parts/SecurityWriter.h"
#include "parts/Page.h"
#include "parts/StructureParts.h"
#include "model/QuirStructure.h"
#include "base/EosStream.h"
#include "parts/Resources.h"
#include "parts/Forms.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/FormsWriter.h"
#include "serializers/ResourcePartWriter.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "serializers/MainHeaderWriter.h"
#include "serializers/PartNaming.h"
#include "schema/Diagnostics.h"
#include "schema/PartReader.h"
#include "schema/SchemaItems.h"
#include "storage/SaxHandler.h"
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
        // The new package is only written: it keeps no item tree.
        XdaPackageParams params{m_wideFolder.c_str(), m_resources.c_str(), 3, 0, 1};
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
// encodings. An enciphered item is read and enciphered again with
// `decipher` (its key); `cipher` enciphers an item that was clear.
int32_t SaveAsCarryItem(IXdaPackage& source, IXdaPackage& target, const char16_t* path,
                        const XdaCipherKey* cipher = nullptr, const XdaCipherKey* decipher = nullptr)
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
        if (kind == XDA_ECS_CIPHER && decipher)
            encodings.push_back({kind, const_cast<XdaCipherKey*>(decipher)});
        else if (kind == XDA_ECS_SXC || kind == XDA_ECS_DEFLATE)
            encodings.push_back({kind, nullptr});
        else
            return ZEM_E_PENDING;
    }
    if (cipher)
        encodings.push_back({XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(cipher)});
    int64_t size = 0;
    XdaKeyInfo all{kXdaRawAll, decipher};
    if ((result = source.ReadItem(path, nullptr, &size, 0, &all)) != 0)
        return result;
    if (size < 0)
        return 1;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!bytes)
        return 8;
    all = {kXdaRawAll, decipher};
    if ((result = source.ReadItem(path, bytes.get(), &size, 0, &all)) != 0)
        return result;
    return target.AddItemFromMemory(path, bytes.get(), size, encodings.empty() ? nullptr : encodings.data(),
                                    static_cast<int32_t>(encodings.size()), source.GetItemMark(path));
}

// Drops a package's decoded copies of an item when the scope ends.
struct SaveAsReleasedItem {
    IXdaPackage* package;
    const char16_t* path;
    ~SaveAsReleasedItem()
    {
        if (package)
            package->ReleaseItem(path);
    }
};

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

// The keys of a secured document's items: the content key, and for the
// items of a page in a segment that segment's key (by the page's folder).
struct SaveAsItemKeys {
    std::u16string folder;  // the document's folder; its security part stays clear
    std::vector<uint8_t> contentKey;
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> pageFolderKeys;
    // The items segments list, with their segment's key.
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> componentKeys;

    // The key of an item; empty for an item that is not enciphered.
    const std::vector<uint8_t>* KeyOf(std::u16string_view name) const
    {
        if (folder.empty() || name.substr(0, folder.size()) != folder || name.substr(folder.size()) == u"Sec.xml")
            return nullptr;
        for (const auto& [component, key] : componentKeys)
            if (ComparePartNames(component.c_str(), std::u16string(name).c_str()) == 0)
                return &key;
        for (const auto& [pageFolder, key] : pageFolderKeys)
            if (name.substr(0, pageFolder.size()) == pageFolder)
                return &key;
        return &contentKey;
    }
};

// The segment keys of document 0's pages: each page in a segment gets the
// key of its first segment, by the folder of its part.
int32_t SaveAsSegmentKeys(const CQuirFile& file, const CQuirPasswordEdit& passwords, SaveAsItemKeys& keys)
{
    CQuirDocument* document = file.GetOpenDocument(0);
    int32_t count = 0;
    if (passwords.Segments().IsEmpty())
        return 0;
    if (!document || document->GetPageCount(&count) != 0)
        return 1;
    for (const CQuirSegmentEdit::Segment& segment : passwords.Segments().Segments()) {
        if (segment.components.empty())
            continue;
        std::vector<uint8_t> key;
        if (int32_t result = passwords.SegmentKey(segment.id, key); result != 0)
            return result;
        for (const std::u16string& component : segment.components)
            keys.componentKeys.emplace_back(component, key);
    }
    for (int32_t page = 1; page <= count; ++page) {
        const int32_t segment = passwords.Segments().SegmentOfPage(uint32_t(page));
        if (segment == 0)
            continue;
        const std::u16string path = document->GetPagePath(page).GetText() ? document->GetPagePath(page).GetText() : u"";
        const size_t slash = path.find_last_of(u'/');
        if (slash == std::u16string::npos)
            continue;
        std::u16string pageFolder = path.substr(0, slash + 1);
        if (pageFolder[0] != u'/')
            pageFolder.insert(0, u"/");
        // A page whose part lies in the document's own folder has no folder of its own.
        if (pageFolder == keys.folder)
            continue;
        std::vector<uint8_t> key;
        if (int32_t result = passwords.SegmentKey(segment, key); result != 0)
            return result;
        keys.pageFolderKeys.emplace_back(std::move(pageFolder), std::move(key));
    }
    return 0;
}

// Names of the source's items are taken this many at a time: a long book's
// names are never all held while the new package grows.
constexpr uint32_t kSaveAsNameBatch = 256;

// Whether the package holds the schema item (listed from its folder: asking
// by path would build the item tree).
int32_t SaveAsHasSchema(IXdaPackage& source, bool& found)
{
    std::u16string_view path(kXdaSchemaItemPath);
    std::vector<CWideString> listed;
    int32_t result = source.ListItems(std::u16string(path.substr(0, path.rfind(u'/') + 1)).c_str(), listed);
    found = std::any_of(listed.begin(), listed.end(), [&](const CWideString& item) {
        return std::u16string_view(item.GetText(), static_cast<size_t>(item.GetLength())) == path;
    });
    return result;
}

// The schema item first, so that binary XML items are coded with it. Items
// go over as they are stored (encoded bytes copied, never decoded) from the
// file's own package, which holds what was staged since the last save; an
// item of several records is read decoded (binary XML through the decoding
// reader) and encoded again. Items of a document given new security are
// enciphered with the keys `keys` gives; items enciphered in the book keep
// their ciphers (`secured`: the context whose keys read them).
int32_t SaveAsCarryItems(const CQuirFile& file, SaveAsTarget& made, const SaveAsItemKeys* keys = nullptr,
                         const CQuirFileContext* secured = nullptr)
{
    IXdaPackage& source = *file.GetPackage();
    IXdaPackage& target = *made.Package();
    bool hasSchema = false;
    int32_t result = SaveAsHasSchema(source, hasSchema);
    if (result != 0)
        return result;
    CWideString schema;
    if (hasSchema) {
        IXdaPackage* reader = made.Reader(file);
        result = target.AddStoredItemOf(source, kXdaSchemaItemPath, 0);
        if (result == XDA_E_NOT_IMPLEMENTED)
            result = SaveAsCarryItem(source, target, kXdaSchemaItemPath);
        if (result != 0)
            return result;
        if (reader == nullptr || reader->GetSchemaPath(schema) != 0 || schema.IsEmpty())
            return ZEM_E_PENDING;  // binary XML cannot be carried without it
        target.SetSchemaFile(schema.GetText());
    }
    std::vector<CWideString> items;
    CWideString after;
    for (;;) {
        if ((result = source.ListItemsAfter(after.GetText(), kSaveAsNameBatch, items)) != 0)
            return result;
        if (items.empty())
            break;
        after = items.back();
        for (const CWideString& item : items) {
            const std::u16string_view name(item.GetText(), static_cast<size_t>(item.GetLength()));
            if (name == kSaveAsMainHeader || name == kXdaSchemaItemPath)
                continue;
            const std::vector<uint8_t>* key = keys ? keys->KeyOf(name) : nullptr;
            if (!key) {
                result = target.AddStoredItemOf(source, item.GetText(), source.GetItemMark(item.GetText()));
                if (result != XDA_E_NOT_IMPLEMENTED) {
                    if (result != 0)
                        return result;
                    continue;
                }
            }
            const bool binary = IsBinaryXmlItem(source, item.GetText());
            IXdaPackage* reader = binary ? made.Reader(file) : nullptr;
            IXdaPackage* from = reader ? reader : binary ? nullptr : &source;
            if (from == nullptr)
                return ZEM_E_PENDING;
            const XdaCipherKey cipher{key ? key->data() : nullptr, key ? static_cast<int32_t>(key->size()) : 0,
                                      u"AES-128-CTR"};
            // The key that reads an item enciphered in the book enciphers it again.
            const QuirKeyInfo held = secured ? secured->GetItemKeyInfo(item.GetText(), 0) : QuirKeyInfo();
            const XdaCipherKey decipher{held.keyBytes, held.keyLength, held.method.GetText()};
            const SaveAsReleasedItem release{reader, item.GetText()};
            if ((result = SaveAsCarryItem(*from, target, item.GetText(), key ? &cipher : nullptr,
                                          held.HasKey() ? &decipher : nullptr)) != 0)
                return result;
        }
    }
    return 0;
}

// The XML parts of the target: deflated XML for QUIR_A, else binary XML.
XdaEcsPair TargetXmlEncoding(int32_t subset) { return {subset == 1 ? XDA_ECS_DEFLATE : XDA_ECS_SXC, nullptr}; }

// An item read whole, every encoding undone.
int32_t SaveAsReadWhole(IXdaPackage& source, const char16_t* path, std::vector<uint8_t>& bytes)
{
    int64_t size = 0;
    XdaKeyInfo all{kXdaRawAll, nullptr};
    int32_t result = source.ReadItem(path, nullptr, &size, 0, &all);
    if (result != 0)
        return result;
    if (size < 0)
        return 1;
    try {
        bytes.assign(static_cast<size_t>(size) + 1, 0);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    all = {kXdaRawAll, nullptr};
    if ((result = source.ReadItem(path, bytes.data(), &size, 0, &all)) != 0)
        return result;
    bytes.resize(static_cast<size_t>(size));
    return 0;
}

// The name of the document element of XML text; empty for other bytes.
std::string XmlRootName(const std::vector<uint8_t>& bytes)
{
    size_t i = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (i < bytes.size()) {
        const uint8_t c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '<' || i + 1 >= bytes.size())
            return {};
        if (bytes[i + 1] == '?' || bytes[i + 1] == '!') {
            while (i < bytes.size() && bytes[i] != '>')
                ++i;
            ++i;
            continue;
        }
        std::string name;
        for (size_t j = i + 1; j < bytes.size(); ++j) {
            const uint8_t n = bytes[j];
            if (n == ' ' || n == '/' || n == '>' || n == '\t' || n == '\r' || n == '\n')
                break;
            name.push_back(static_cast<char>(n));
        }
        return name;
    }
    return {};
}

// What a part of this root element needs where the target cannot hold it as
// it is (the structure and style table are written for targets that hold
// them); null for the other parts.
const char16_t* MissingWriterOf(const std::string& root)
{
    if (root == "StructureRoot")
        return u"the structure part writer";
    if (root == "StyleTable")
        return u"the style table writer";
    return nullptr;
}

// Whether the coder takes a part under the target's schema: binary XML
// targets check it when the part is added; for QUIR_A (deflated XML) the
// part is coded once under a probe name that is removed again. `add` adds
// the part under the name it is given with the encodings it is given.
template <typename Add>
bool SaveAsFitsSchema(IXdaPackage& target, int32_t subset, Add add)
{
    if (subset != 1)
        return true;
    constexpr char16_t kProbe[] = u"/~SchemaProbe.xml";
    const XdaEcsPair coded{XDA_ECS_SXC, nullptr};
    const bool fits = add(kProbe, &coded) == 0;
    target.RemoveItem(kProbe);
    return fits;
}

// Whether the target's grammar reads a carried part without a complaint
// (the coder checks names only: a part missing an attribute the target
// requires would make an unreadable book). Parts of roots the grammar does
// not know are opaque data and pass.
bool SaveAsReadsUnderTarget(const std::vector<uint8_t>& bytes, const char16_t* path, int32_t subset, int32_t version)
{
    CQuirSchema* schema = GetSchema(version, subset);
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    if (!schema || !reader)
        return false;
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    const int32_t result = ReadQuirPartBytes(*schema, *reader, bytes.data(), bytes.size(), path, diagnostics, part);
    return part.Slot() < 0 || (result == 0 && diagnostics.GetCount() == 0);
}

// The parts the writers make for the target, by item path; the items a
// target leaves out, and those carried with their stored encodings.
struct SaveAsWrittenParts {
    std::map<std::u16string, std::unique_ptr<IEosStream>> streams;
    std::set<std::u16string> dropped;
    std::set<std::u16string> carried;
    // New items: the embedded font clusters of a QUIR_A target.
    std::vector<CQuirFontEmbeddingPass::ClusterItem> clusters;
};

int32_t SaveAsNewStream(std::unique_ptr<IEosStream>& stream)
{
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    stream.reset(raw);
    return result != 0 ? result : raw ? 0 : 8;
}

// The resource parts whose members all have writers, written for the
// target; the others (and parts that failed to load) are carried. A part
// whose drawing the target's gates would cut refuses the save (7, naming
// what it would lose).
int32_t SaveAsWriteResources(CQuirResourceContainer* container, int32_t subset, int32_t version,
                             SaveAsWrittenParts& parts, std::u16string& missing,
                             const std::set<std::u16string>& renumbered)
{
    for (int32_t i = 0; container && i < container->GetPartCount(); ++i) {
        CQuirResourcePart* part = container->PartAt(i);
        if (!part || !CanWriteResourcePart(*part))
            continue;
        if (const char16_t* lost = ResourcePartDrawingLeftOut(*part, subset, version)) {
            missing = u"a target that holds " + std::u16string(lost) + u" (" + part->GetPartPath().GetText() + u")";
            return ZEM_E_PENDING;
        }
        std::unique_ptr<IEosStream> stream;
        int32_t result = SaveAsNewStream(stream);
        if (result == 0)
            result = WriteResourcePart(stream.get(), *part, subset, version);
        // A member the target cannot hold leaves the part carried: the check
        // under the target's grammar names what is missing. Text renumbered
        // to an embedded subset cannot be carried.
        if (result == ZEM_E_PENDING && renumbered.count(part->GetPartPath().GetText())) {
            missing = u"the writers of a part holding text drawn by glyph index in a font to embed (" +
                      std::u16string(part->GetPartPath().GetText()) + u")";
            return ZEM_E_PENDING;
        }
        if (result == ZEM_E_PENDING)
            continue;
        if (result != 0)
            return result;
        parts.streams[part->GetPartPath().GetText()] = std::move(stream);
    }
    return 0;
}

// The structure part and the style table it names, read with the book's
// grammar and written for the target version. Targets that hold no
// structure (QUIR_A, 1.0) leave it to the carrying of items, as a part that
// fails to load is carried as stored.
int32_t SaveAsWriteStructure(CQuirDocument& document, int32_t subset, int32_t version, SaveAsWrittenParts& parts)
{
    CQuirStructureRoot root;
    if (document.GetStructureRootPath().IsEmpty() || subset == 1 || version < 0x101 ||
        LoadStructureRoot(document, root) != 0)
        return 0;
    std::unique_ptr<IEosStream> stream;
    int32_t result = SaveAsNewStream(stream);
    if (result == 0 && (result = WriteStructurePart(stream.get(), root, version)) == 0)
        parts.streams[document.GetStructureRootPath().GetText()] = std::move(stream);
    CQuirStyleTable table;
    if (result != 0 || root.Styles.IsEmpty() || LoadStyleTable(document, root, table) != 0)
        return result;
    if ((result = SaveAsNewStream(stream)) == 0 && (result = WriteStyleTablePart(stream.get(), table, version)) == 0)
        parts.streams[StyleTablePath(document, root).GetText()] = std::move(stream);
    return result;
}

// The forms part written for a QUIR_Full target from 1.1, its forms' data
// parts carried as stored (free XML that no schema describes); other
// targets hold no forms, so the part and the data parts are left out.
int32_t SaveAsWriteForms(CQuirDocument& document, int32_t subset, int32_t version, SaveAsWrittenParts& parts)
{
    CQuirForms* forms = document.GetFormsObject();
    if (!forms)
        return 0;
    const bool held = subset == 16 && version >= 0x101;
    const std::u16string path = forms->GetPartPath().GetText();
    for (int32_t i = 0; i < forms->GetFormCount(); ++i)
        for (bool defaultData : {true, false}) {
            const CWideString& data = forms->GetForm(i)->SelectFormDataLocation(defaultData);
            if (!data.IsEmpty())
                (held ? parts.carried : parts.dropped).insert(data.GetText());
        }
    if (!held) {
        parts.dropped.insert(path);
        return 0;
    }
    std::unique_ptr<IEosStream> stream;
    int32_t result = SaveAsNewStream(stream);
    if (result == 0)
        result = WriteFormsXml(stream.get(), *forms, document.GetFileContext());
    if (result == 0)
        parts.streams[path] = std::move(stream);
    return result;
}

// Every page part and the root part of one document written for the target.
int32_t SaveAsWriteDocument(CQuirDocument& document, int32_t subset, int32_t version, SaveAsWrittenParts& parts,
                            std::u16string& missing)
{
    if (document.GetTemplatePageCount() > 0) {
        missing = u"the template page writer (" + std::u16string(document.GetRootPath().GetText()) + u")";
        return ZEM_E_PENDING;
    }
    // The fonts a QUIR_A target embeds are in the model while its parts are written.
    CQuirFontEmbeddingPass embedding;
    if (subset == 1) {
        const int32_t embedded = embedding.Run(document, missing);
        if (embedded != 0)
            return embedded;
    }
    int32_t count = 0;
    int32_t result = document.GetPageCount(&count);
    for (int32_t number = 1; result == 0 && number <= count; ++number) {
        // A page that fails to load is carried with its stored content.
        IQuirPage* fetched = document.GetPage(number);
        if (!fetched)
            continue;
        auto* page = static_cast<CQuirPage*>(fetched);
        std::unique_ptr<IEosStream> stream;
        if ((result = SaveAsNewStream(stream)) == 0 &&
            (result = page->WritePart(stream.get(), subset, version)) == 0)
            parts.streams[page->GetPartPath().GetText()] = std::move(stream);
        if (result == 0)
            result = SaveAsWriteResources(page->GetResourceContainer(), subset, version, parts, missing,
                                          embedding.GlyphTextParts());
        document.ReleasePageObject(fetched);
    }
    if (result == 0)
        result = SaveAsWriteResources(document.GetResourceContainer(), subset, version, parts, missing,
                                          embedding.GlyphTextParts());
    if (result == 0)
        result = SaveAsWriteStructure(document, subset, version, parts);
    if (result == 0)
        result = SaveAsWriteForms(document, subset, version, parts);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> root;
    if ((result = SaveAsNewStream(root)) != 0)
        return result;
    result = WriteDocumentRoot(root.get(), document, subset, version);
    if (result == ZEM_E_PENDING)
        missing = u"the writers of the root part's members (" + std::u16string(document.GetRootPath().GetText()) + u")";
    if (result == 0)
        parts.streams[document.GetRootPath().GetText()] = std::move(root);
    for (auto& cluster : embedding.Items())
        if (result == 0)
            parts.clusters.push_back(std::move(cluster));
    return result;
}

// The items of a conversion: the written parts with the target's XML
// encoding, other XML parts re-coded, every other item carried. The
// source's schema item stays behind: the target takes its own.
int32_t SaveAsConvertItems(const CQuirFile& file, SaveAsTarget& made, SaveAsWrittenParts& parts, int32_t subset,
                           int32_t version, std::u16string& missing)
{
    IXdaPackage& source = *file.GetPackage();
    IXdaPackage& target = *made.Package();
    std::vector<CWideString> items;
    int32_t result = source.ListItems(u"/", items);
    if (result != 0)
        return result;
    XdaEcsPair xml = TargetXmlEncoding(subset);
    for (const CWideString& item : items) {
        const std::u16string name(item.GetText(), static_cast<size_t>(item.GetLength()));
        if (name == kSaveAsMainHeader || name == kXdaSchemaItemPath)
            continue;
        if (parts.dropped.count(name))
            continue;
        if (parts.carried.count(name)) {
            if ((result = SaveAsCarryItem(source, target, item.GetText())) != 0)
                return result;
            continue;
        }
        auto written = parts.streams.find(name);
        if (written != parts.streams.end()) {
            // What the writers carry as stored (actions, timelines) must fit
            // the target's schema too.
            IEosStream* stream = written->second.get();
            if (!SaveAsFitsSchema(target, subset,
                                  [&](const char16_t* probe, const XdaEcsPair* coded) {
                                      return target.AddItemFromStream(probe, stream, coded, 1, 0);
                                  }) ||
                target.AddItemFromStream(item.GetText(), stream, &xml, 1,
                                         source.GetItemMark(item.GetText())) != 0) {
                missing = u"the writers of the elements the part carries as stored (" + name + u")";
                return ZEM_E_PENDING;
            }
            continue;
        }
        const bool binary = IsBinaryXmlItem(source, item.GetText());
        IXdaPackage* from = binary ? made.Reader(file) : &source;
        if (from == nullptr)
            return ZEM_E_PENDING;
        // The reader's decoded copy goes when the item is done.
        const SaveAsReleasedItem release{from != &source ? from : nullptr, item.GetText()};
        std::vector<uint8_t> bytes;
        if ((result = SaveAsReadWhole(*from, item.GetText(), bytes)) != 0)
            return result;
        const std::string root = XmlRootName(bytes);
        if (root.empty()) {
            if ((result = SaveAsCarryItem(*from, target, item.GetText())) != 0)
                return result;
            continue;
        }
        // Such a part is carried only where the target holds it as it is.
        const char16_t* writer = MissingWriterOf(root);
        if (writer && subset == 1) {
            missing = std::u16string(writer) + u" (" + name + u")";
            return ZEM_E_PENDING;
        }
        // The coder refuses a part that does not fit the target's schema:
        // converting it needs the writers of its elements. Deflated XML is
        // coded once under a probe name for that check.
        if (!SaveAsReadsUnderTarget(bytes, item.GetText(), subset, version) ||
            !SaveAsFitsSchema(target, subset,
                              [&](const char16_t* probe, const XdaEcsPair* coded) {
                                  return target.AddItemFromMemory(probe, bytes.data(),
                                                                  static_cast<int64_t>(bytes.size()), coded, 1, 0);
                              }) ||
            target.AddItemFromMemory(item.GetText(), bytes.data(), static_cast<int64_t>(bytes.size()), &xml, 1,
                                     source.GetItemMark(item.GetText())) != 0) {
            missing = (writer ? std::u16string(writer)
                              : u"the writers of \"" + std::u16string(root.begin(), root.end()) + u"\" parts") +
                      u" (" + name + u")";
            return ZEM_E_PENDING;
        }
    }
    const XdaEcsPair deflate{XDA_ECS_DEFLATE, nullptr};
    for (auto& cluster : parts.clusters)
        if ((result = target.AddItemFromStream(cluster.path.c_str(), cluster.stream.get(), &deflate, 1, 0)) != 0)
            return result;
    return 0;
}

// The password security a caller set on document 0 since it was opened.
CQuirPasswordEdit* SaveAsPasswords(const CQuirFile& file)
{
    CQuirDocument* document = file.GetOpenDocument(0);
    CQuirDocumentEdit* editor = document ? document->GetEditor() : nullptr;
    return editor ? editor->GetPasswordEdit() : nullptr;
}

// The main header in full form for the target but without revision track:
// the documents keep their DocIDs and security parts (a DocID keys the
// values of its document's security part).
int32_t SaveAsHeaderKeepingIds(CQuirMainHeader& header, CQuirFileContext& context, IXdaPackage& target,
                               int32_t subset, int32_t version)
{
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0 || !raw)
        return 8;
    std::unique_ptr<IEosStream> stream(raw);
    auto track = std::move(header.RevisionTrack);
    header.RevisionTrack.clear();
    result = WriteMainHeader(stream.get(), header, version, subset, false);
    header.RevisionTrack = std::move(track);
    if (result == 0) {
        context.SetInnerPackage(&target);
        result = context.WriteItemStream(2, QuirKeyInfo(), kSaveAsMainHeader, stream.get());
        context.SetInnerPackage(nullptr);
    }
    return result;
}

// The security part of document 0 into the new package (deflated, never
// enciphered), then the main header naming it: the copy's new DocID, which
// keys the security, and no revision track. The open book's header is
// restored afterwards.
int32_t SaveAsSecuredHeader(CQuirPasswordEdit& passwords, CQuirMainHeader& header, CQuirFileContext& context,
                            IXdaPackage& target, int32_t subset, int32_t version, std::u16string& folder)
{
    CQuirDocBody* body = header.DocBody.empty() ? nullptr : header.DocBody.front().get();
    if (!body || !body->DocInfo || body->DocRoot.IsEmpty())
        return 1;
    CWideString docId;
    if (!NewDocIdText(docId))
        return 1;
    const std::u16string root(body->DocRoot.GetText(), static_cast<size_t>(body->DocRoot.GetLength()));
    folder = root.substr(0, root.find_last_of(u'/') + 1);
    if (folder.empty() || folder[0] != u'/')
        folder.insert(0, u"/");
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0 || !raw)
        return 8;
    std::unique_ptr<IEosStream> stream(raw);
    if ((result = passwords.WriteSecurityPart(stream.get(), 1, docId, subset, version)) != 0)
        return result;
    const std::u16string path = folder + u"Sec.xml";
    const XdaEcsPair deflate[1] = {{XDA_ECS_DEFLATE, nullptr}};
    if ((result = target.AddItemFromStream(path.c_str(), stream.get(), deflate, 1, 0)) != 0)
        return result;

    CWideString oldId = body->DocInfo->DocID, oldDescription = body->SecDescription;
    body->DocInfo->DocID = docId;
    body->SecDescription = CWideString(path.c_str());
    result = SaveAsHeaderKeepingIds(header, context, target, subset, version);
    body->DocInfo->DocID = oldId;
    body->SecDescription = oldDescription;
    return result;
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
    m_missing.clear();
    const bool converting = version != sourceVersion || subset != sourceSubset;
    // A secured document keeps its security part, its DocID (which keys it)
    // and its items' ciphers; only its owner writes it into a new file.
    const CQuirFileContext* secured = nullptr;
    for (int32_t index = 0; index < documents; ++index) {
        if (!m_file->IsDocumentSecured(index))
            continue;
        CQuirDocument* document = m_file->GetOpenDocument(index);
        if (!document)
            return 50;
        if (version == 0x100 && m_file->GetDocumentSecurityKind(index) == 1)
            return 53;
        if (document->GetAccessLevel() != 99)
            return 51;
        if (converting) {
            m_missing = u"the enciphering of converted parts";
            return ZEM_E_PENDING;
        }
        if (index == 0)
            secured = document->GetFileContext();
    }
    CQuirPasswordEdit* passwords = SaveAsPasswords(*m_file);
    if (passwords && version == 0x100)
        return 53;
    if (passwords && subset == 1)
        return 23;
    if (passwords && converting) {
        m_missing = u"the enciphering of converted parts";
        return ZEM_E_PENDING;
    }
    // There is no QUIR_M 1.0.
    if (converting && ((version != 0x100 && version != 0x101 && version != 0x102) ||
                       (subset != 1 && subset != 8 && subset != 16) || (subset == 8 && version == 0x100)))
        return 5;
    SaveAsWrittenParts written;
    for (int32_t index = 0; converting && index < documents; ++index) {
        const bool held = m_file->HasOpenDocument(index);
        IQuirDocument* opened = nullptr;
        int32_t result = m_file->GetDocument(&opened, index, nullptr);
        if (result == 0 && opened)
            result = SaveAsWriteDocument(*static_cast<CQuirDocument*>(opened), subset, version, written, m_missing);
        if (opened && !held)
            m_file->ReleaseDocument(opened);
        if (result != 0)
            return result;
    }

    const std::string target = platform::Utf16ToUtf8(path).value_or("");
    if (target.empty())
        return 5;
    const bool existed = SaveAsPathExists(target);
    SaveAsTarget made;
    int32_t result = made.Make(*m_file);
    IXdaPackage* package = made.Package();
    if (result == 0)
        result = package->Create(path, static_cast<uint32_t>(subset), version, 0, 0);
    std::u16string secretFolder;
    if (result == 0 && passwords) {
        CQuirMainHeader* edited = m_file->GetMainHeaderForEdit();
        result = edited ? SaveAsSecuredHeader(*passwords, *edited, *context, *package, subset, version, secretFolder)
                        : 1;
    } else if (result == 0 && secured) {
        CQuirMainHeader* edited = m_file->GetMainHeaderForEdit();
        result = edited ? SaveAsHeaderKeepingIds(*edited, *context, *package, subset, version) : 1;
    } else if (result == 0) {
        context->SetInnerPackage(package);
        result = SaveMainHeader(*header, *context, true, true, version, subset);
        context->SetInnerPackage(nullptr);
    }
    SaveAsItemKeys keys;
    if (result == 0 && passwords) {
        keys.folder = secretFolder;
        keys.contentKey = passwords->GetDocumentKey();
        result = SaveAsSegmentKeys(*m_file, *passwords, keys);
    }
    for (int32_t index = 0; result == 0 && index < documents; ++index) {
        if (progress)
            progress->BeginDocument(documents, index);
        if (index == 0)
            result = converting ? SaveAsConvertItems(*m_file, made, written, subset, version, m_missing)
                                : SaveAsCarryItems(*m_file, made, passwords ? &keys : nullptr, secured);
        if (result == 0 && progress && progress->IsCancelled())
            result = 11;
        if (result == 0 && progress)
            progress->EndDocument(documents, index);
    }
    if (result == 0) {
        if (progress)
            progress->BeginCommit();
        // A carried book's items were streamed into the new file as they
        // were added: its own save completes that entry in place instead of
        // copying every item once more (a conversion's probes left unused
        // bytes there, which a full save drops).
        result = package->Save(converting ? 0 : 1, 0);
        if (result == 0 && progress)
            progress->EndCommit();
    }
    if (result != 0 && !existed && SaveAsPathExists(target))
        std::remove(target.c_str());
    return result;
}
