/*
 * Builds a font package in a store and writes it as a single item of the document. The item is
 * coded either ahead of time by PrepareItem on its own thread or by WriteFontPackageElement
 * itself. That thread reads the store without a lock, so each method that changes the store calls
 * TakePrepared first, which joins the thread. A new method that touches the store must do the
 * same.
 */
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/EosStream.h"
#include "kernel/ItemStore.h"
#include "objects/FontObject.h"
#include "objects/ObjectXml.h"
#include "package/XdaPackage.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kEmptyPackage = 4203;

// The store's "!EFC" stream into `plain`, deflated into `deflated` when given.
int32_t CodeClusterItem(CFontClusterStore& store, IEosStream* plain, IEosStream* deflated)
{
    // The deflating step reads what the store has just written, so it runs only after that
    // succeeded.
    int32_t code = store.Write(plain);
    if (code == QOB_OK && deflated != nullptr)
        code = XdaDeflateAsItem(plain, deflated);
    return code;
}

}  // namespace

// The item a thread codes beside the save: the streams are made before the
// thread starts and read only once it is joined.
struct CQOBFontPackage::PreparedItem {
    std::thread thread;
    std::unique_ptr<IEosStream> plain;
    std::unique_ptr<IEosStream> deflated;
    // Starts as a failure, so the result counts only if the thread has really stored a success.
    int32_t code = QOB_E_FAIL;
};

CQOBFontPackage::CQOBFontPackage() : m_identity(QOB_KIND_FONT_PACKAGE) {}

CQOBFontPackage::~CQOBFontPackage()
{
    // Destroying a std::thread that is still joinable ends the program, and the thread also reads
    // m_store, so it must be joined before the members go.
    TakePrepared();
}

void CQOBFontPackage::PrepareItem()
{
    // A store with optionA and optionB both 1 is also left to the write.
    if (m_prepared != nullptr || IsEmpty() || (m_store.optionA == 1 && m_store.optionB == 1))
        return;
    auto item = std::unique_ptr<PreparedItem>(new (std::nothrow) PreparedItem);
    if (item == nullptr)
        return;
    IEosStream* plain = nullptr;
    IEosStream* deflated = nullptr;
    // Each stream passes to the item as soon as it is made, so the early returns below free it.
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &plain) != QOB_OK)
        return;
    item->plain.reset(plain);
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &deflated) != QOB_OK)
        return;
    item->deflated.reset(deflated);
    PreparedItem* work = item.get();
    CFontClusterStore* store = &m_store;
    try {
        // The thread gets raw pointers. The work item lives on the heap and keeps its address when
        // its owner moves into m_prepared, and m_store stays put because the package cannot be
        // copied.
        item->thread = std::thread(
            [work, store] { work->code = CodeClusterItem(*store, work->plain.get(), work->deflated.get()); });
    } catch (const std::system_error&) {
        return;  // the write codes the item itself
    }
    // Set only once the thread has started, so a non-null m_prepared means there is one to join.
    m_prepared = std::move(item);
}

// After the join the streams and the code can be read without a lock. Moving the pointer out
// leaves m_prepared null, so a second call returns null at once.
std::unique_ptr<CQOBFontPackage::PreparedItem> CQOBFontPackage::TakePrepared()
{
    std::unique_ptr<PreparedItem> item = std::move(m_prepared);
    if (item != nullptr && item->thread.joinable())
        item->thread.join();
    return item;
}

int32_t CQOBFontPackage::AddFontData(const QOBNamedBuffer* data, int32_t* index)
{
    TakePrepared();  // coded from the store as it was
    // Null data is accepted when the count is 0. The upper limit is there because the store takes
    // a signed count: 2147483648 would not fit. A rejected call has still dropped the prepared
    // item.
    if (data == nullptr || index == nullptr || (data->count > 0 && data->data == nullptr) ||
        data->count > static_cast<uint32_t>(INT32_MAX))
        return QOB_E_INVALID_INPUT;
    return m_store.AddFontData(data->data, static_cast<int32_t>(data->count), index);
}

int32_t CQOBFontPackage::AddMapTable(const FontMapTableRecord* table, int32_t* index)
{
    TakePrepared();  // coded from the store as it was
    // A count below 1 must be stopped here, since the cast to size_t below would turn -1 into a
    // huge reservation.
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
    TakePrepared();  // coded from the store as it was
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
    // Font data and map tables alone do not count; until AddFont has added a directory entry the
    // package is refused.
    if (package->IsEmpty())
        return kEmptyPackage;
    CWideString name;
    // Package 7 is stored as "EmbeddedFontCluster_7.efc", whichever of the two ways below is
    // taken.
    name.Format(u"EmbeddedFontCluster_%d.efc", package->GetID());
    // An item prepared beside the save is stored as its thread coded it; one
    // that failed there is coded here again, as it would have been. The
    // pages' parts still being coded are stored first, while it is coded.
    if (package->ItemPrepared()) {
        if (int32_t settled = SettleDocumentParts(package->GetDocumentKey())) {
            package->TakePrepared();
            return settled;
        }
    }
    if (std::unique_ptr<CQOBFontPackage::PreparedItem> prepared = package->TakePrepared();
        prepared != nullptr && prepared->code == QOB_OK) {
        if (WriteAttributeString(writer, u"BaseLoc", name) != 0)
            return QOB_E_FAIL;
        // The stream still belongs to the prepared item and is freed with it on return.
        return StoreDeflatedStreamForDocument(name.GetText(), package->GetDocumentKey(), prepared->deflated.get());
    }
    IEosStream* stream = nullptr;
    code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CREATE_RW, &stream);
    if (code != QOB_OK)
        return code;
    // Each step runs only if the one before succeeded, so the first error is the one returned and
    // the stream is deleted on every way out from here.
    code = package->m_store.Write(stream);
    if (code == QOB_OK && WriteAttributeString(writer, u"BaseLoc", name) != 0)
        code = QOB_E_FAIL;
    if (code == QOB_OK)
        code = StoreStreamForDocument(name.GetText(), package->GetDocumentKey(), stream);
    delete stream;
    return code;
}
