#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "base/EosStream.h"
#include "kernel/ItemStore.h"
#include "objects/FontObject.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kEmptyPackage = 4203;

}  // namespace

int32_t CQOBFontPackage::AddFontData(const QOBNamedBuffer* data, int32_t* index)
{
    if (data == nullptr || index == nullptr || (data->count > 0 && data->data == nullptr) ||
        data->count > static_cast<uint32_t>(INT32_MAX))
        return QOB_E_INVALID_INPUT;
    return m_store.AddFontData(data->data, static_cast<int32_t>(data->count), index);
}

int32_t CQOBFontPackage::AddMapTable(const FontMapTableRecord* table, int32_t* index)
{
    if (table == nullptr || index == nullptr || table->count < 1 || table->entries == nullptr)
        return QOB_E_INVALID_INPUT;
    std::vector<std::pair<int32_t, int32_t>> entries;
    try {
        entries.reserve(static_cast<size_t>(table->count));
        for (int32_t i = 0; i < table->count; ++i)
            entries.emplace_back(table->entries[i].key, table->entries[i].value);
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    return m_store.AddMapTable(entries.data(), table->count, table->keyKind, table->valueWidth, index);
}

int32_t CQOBFontPackage::AddFont(int32_t fontIndex, int32_t tableIndex, int32_t* count)
{
    if (count == nullptr)
        return QOB_E_INVALID_INPUT;
    return m_store.AddDirEntry(fontIndex, tableIndex, count);
}

void CQOBFontPackage::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Fonts";
    element = u"EmbeddedFontCluster";
}

int32_t CQOBFontPackage::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteFontPackageElement(writer, this);
}

int32_t WriteFontPackageElement(IXmlWriter* writer, CQOBFontPackage* package)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (package == nullptr)
        return QOB_E_FAIL;
    int32_t code = package->m_identity.WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    if (package->IsEmpty())
        return kEmptyPackage;
    IEosStream* stream = nullptr;
    code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CREATE_RW, &stream);
    if (code != QOB_OK)
        return code;
    code = package->m_store.Write(stream);
    CWideString name;
    name.Format(u"EmbeddedFontCluster_%d.efc", package->GetID());
    if (code == QOB_OK && WriteAttributeString(writer, u"BaseLoc", name) != 0)
        code = QOB_E_FAIL;
    if (code == QOB_OK)
        code = StoreStreamForDocument(name.GetText(), package->GetDocumentKey(), stream);
    delete stream;
    return code;
}
