/*
 * Puts parts and items into the package in the order given, although coded parts are finished
 * later. WriteCodedPart queues a part in m_waiting and submits its job; placeholders and data
 * items join the queue only when something already waits there. SettleOldest takes entries off the
 * front and stores them, and operations that act on the package directly, such as stream writes,
 * closing and saving, empty the queue first through SettleParts. The first storing failure stays
 * in m_settleError: entries still queued are then dropped, and later writes answer with it.
 */
#include "kernel/PackageWriter.h"

#include <new>
#include <utility>

#include "base/EosStream.h"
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
    m_coder.reset();  // parts still waiting are dropped with the package
    m_waiting.clear();
    m_codedWaiting = 0;
    m_itemBytesWaiting = 0;
    delete m_package;
}

void CPackageWriter::SetPackage(IXdaPackage* package)
{
    // Waiting parts belong to the old package and must reach it before it is deleted. A failure is
    // not returned here but stays in m_settleError.
    SettleParts();
    // Setting the same package again must not delete it.
    if (package != m_package)
        delete m_package;
    m_package = package;
}

int32_t CPackageWriter::StartPackage(int32_t version, int32_t subset, const char16_t* path)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    // On a failure here the former subset and version stay in place.
    if (int32_t settled = SettleParts())
        return settled;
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
    // The closing slash lets ItemPath append a name directly: from "/", the folder "Res" gives
    // "/Res/", and the name "a" then gives "/Res/a". The slash counts towards the length limit.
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
    // The path holds at least the name by now, so an empty one is answered as lack of memory.
    return path.IsEmpty() ? QOB_E_NO_MEMORY : QOB_OK;
}

int32_t CPackageWriter::ReserveItem(const char16_t* name)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    if (m_settleError != QOB_OK)
        return m_settleError;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;
    // With nothing waiting, storing at once keeps the order; otherwise the placeholder would
    // overtake the entries before it.
    if (m_waiting.empty())
        return StorePlaceholder(path);
    // Queued: a page's first reservation would otherwise wait for the last page's parts.
    try {
        // No job and item left false: this is how SettleOldest recognises a placeholder.
        WaitingPart part;
        part.path = path;
        m_waiting.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    return QOB_OK;
}

int32_t CPackageWriter::StorePlaceholder(const CWideString& path)
{
    const uint8_t placeholder = 0;
    // The list holds only its end mark, so the byte is neither deflated nor ciphered, even with a
    // key source set.
    const XdaEcsPair ecs[] = {{XDA_ECS_END, nullptr}};
    return m_package->AddItemFromMemory(path.GetText(), &placeholder, 1, ecs, 1, 0);
}

const SchemaRef* CPackageWriter::PartSchema()
{
    CWideString path;
    if (m_package == nullptr || m_package->GetSchemaPath(path) != XDA_OK)
        return nullptr;
    // A failed load is tried again on the next call, even for the same path. Callers get a pointer
    // to m_schema itself, so loading another path changes what earlier callers point to.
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
    // The stream goes straight to the package, so everything queued before it must be stored
    // first.
    if (int32_t settled = SettleParts())
        return settled;
    if (stream == nullptr)
        return QOB_E_INVALID_INPUT;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;

    // These two blocks are attached only for bytes the caller has encoded already (kSxcCoded,
    // kDeflated); other kinds pass null.
    XdaSxcParams coded{1};
    XdaDeflateParams deflated{1};
    // kSxc and kDeflate are passed on as the encoding type itself, so their values must agree with
    // the package's constants. The other two kinds are replaced below.
    XdaEcsPair ecs[3] = {{plain ? XDA_ECS_DEFLATE : kind, nullptr}, {XDA_ECS_END, nullptr}, {XDA_ECS_END, nullptr}};
    if (!plain && kind == kSxcCoded)
        ecs[0] = {XDA_ECS_SXC, &coded};
    // Applies to plain parts too: their bytes are deflated already and must be marked as such.
    if (kind == kDeflated)
        ecs[0] = {XDA_ECS_DEFLATE, &deflated};
    // The count includes the end mark: encoding and end make 2, encoding, cipher and end make 3.
    // The third entry is an end mark from the start, so putting the cipher in the second keeps the
    // list closed.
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
    if (m_settleError != QOB_OK)
        return m_settleError;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;
    const bool ciphered = !plain && m_keySource != nullptr;
    const uint8_t* key = nullptr;
    int32_t keyLength = 0;
    // The key is fetched now, for the page current at this call, since the item may be stored
    // after the page has changed.
    if (ciphered && !m_keySource->GetPartKey(m_currentPage, &key, &keyLength))
        return QOB_E_FAIL;
    // Storing what is ready costs no waiting and may empty the queue, which spares the copy below.
    if (int32_t settled = SettleFinished())
        return settled;
    // Behind waiting parts a copy of the bytes waits in their order: storing
    // them now would wait for the parts' coding. What cannot be copied (too
    // large, or not plain bytes and a key) waits for the parts before it.
    const bool queued = data != nullptr && length >= 0 && static_cast<uint64_t>(length) <= kWaitingItemBytes &&
                        (!ciphered || (keyLength >= 0 && (key != nullptr || keyLength == 0)));
    const auto bytes = queued ? static_cast<size_t>(length) : size_t(0);
    // An item that cannot be queued empties the whole queue. Otherwise only enough is settled to
    // make room: with 10 MiB waiting and 8 MiB coming, entries are stored until at most 8 MiB
    // wait, keeping the total within 16 MiB.
    while (!m_waiting.empty() && (!queued || m_itemBytesWaiting + bytes > kWaitingItemBytes)) {
        if (int32_t settled = SettleOldest())
            return settled;
    }
    // Nothing is ahead of the item, so it is stored straight from the caller's memory.
    if (m_waiting.empty())
        return StoreItem(path, data, length, ciphered, key, keyLength);
    try {
        WaitingPart part;
        part.path = path;
        part.item = true;
        part.ciphered = ciphered;
        // The source only lends a pointer to its key, so the queued entry keeps its own copy.
        if (ciphered && keyLength > 0)
            part.key.assign(key, key + keyLength);
        const auto* first = static_cast<const uint8_t*>(data);
        part.bytes.assign(first, first + bytes);
        m_waiting.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    // Raised only once the entry is queued, so that running out of memory leaves the total in step
    // with the queue.
    m_itemBytesWaiting += bytes;
    return QOB_OK;
}

int32_t CPackageWriter::StoreItem(const CWideString& path, const void* data, int64_t length, bool ciphered,
                                  const uint8_t* key, int32_t keyLength)
{
    XdaEcsPair ecs[3] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_END, nullptr}, {XDA_ECS_END, nullptr}};
    int32_t count = 2;
    XdaCipherKey cipher{};
    // The key comes from the caller rather than m_keySource, which may have changed while the item
    // waited.
    if (ciphered) {
        cipher.key = key;
        cipher.keyLength = keyLength;
        cipher.method = kCipherMethod;
        ecs[1] = {XDA_ECS_CIPHER, &cipher};
        count = 3;
    }
    return m_package->AddItemFromMemory(path.GetText(), data, length, ecs, count, 0);
}

int32_t CPackageWriter::WriteCodedPart(const char16_t* name, std::unique_ptr<IXmlSxcWriter> coder, bool replace)
{
    if (m_package == nullptr || coder == nullptr)
        return QOB_E_INVALID_INPUT;
    if (m_settleError != QOB_OK)
        return m_settleError;
    WaitingPart part;
    if (int32_t code = ItemPath(name, part.path))
        return code;
    part.replace = replace;
    if (m_keySource != nullptr) {
        const uint8_t* key = nullptr;
        int32_t length = 0;
        // The key is copied below, so a null key or a negative length is refused here.
        if (!m_keySource->GetPartKey(m_currentPage, &key, &length) || key == nullptr || length < 0)
            return QOB_E_FAIL;
        part.ciphered = true;
        part.key.assign(key, key + length);
    }
    // With 32 coded parts waiting, one must leave first. Each round takes a single entry of
    // whatever kind, so placeholders and data items at the front take extra rounds.
    while (m_codedWaiting >= kWaitingParts) {
        if (int32_t code = SettleOldest())
            return code;
    }
    try {
        // Fetched before the coder is moved into the job, after which the pointer is empty. A
        // coder without a verdict adds nothing to the list.
        if (std::shared_ptr<const ISxcVerdict> verdict = coder->Verdict())
            m_verdicts.push_back(std::move(verdict));
        if (!m_coder)
            m_coder = std::make_unique<CPartCoder>();
        part.job = std::make_shared<CPartCoder::Job>();
        part.job->coder = std::move(coder);
        m_waiting.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    ++m_codedWaiting;
    // Once set this stays set, so later parts written outside pages (page 0) also go to the
    // coder's threads.
    m_secondPageSeen = m_secondPageSeen || m_currentPage > 1;
    m_coder->Submit(m_waiting.back().job, m_secondPageSeen);
    return QOB_OK;
}

int32_t CPackageWriter::SettleOldest()
{
    // The queue must not be empty. The entry leaves it before anything is stored, so each call
    // shortens the queue even on failure, which the draining loops rely on to end.
    WaitingPart part = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (part.item) {
        // Lowered even when the item is dropped after an earlier failure, so the total keeps
        // matching the queue.
        m_itemBytesWaiting -= part.bytes.size();
        if (m_settleError == QOB_OK) {
            static const uint8_t kNoBytes = 0;
            // An empty item still passes a valid pointer, with length 0.
            const int32_t code = StoreItem(part.path, part.bytes.empty() ? &kNoBytes : part.bytes.data(),
                                           static_cast<int64_t>(part.bytes.size()), part.ciphered,
                                           part.key.empty() ? nullptr : part.key.data(),
                                           static_cast<int32_t>(part.key.size()));
            if (code != QOB_OK)
                m_settleError = code;
        }
        return m_settleError;
    }
    if (!part.job) {
        if (m_settleError == QOB_OK) {
            if (const int32_t code = StorePlaceholder(part.path))
                m_settleError = code;
        }
        return m_settleError;
    }
    --m_codedWaiting;
    // The wait precedes the error check, so a part about to be dropped is waited for as well.
    m_coder->Wait(*part.job);
    if (m_settleError != QOB_OK)
        return m_settleError;
    if (!part.job->coded) {
        m_settleError = EOS_E_ENCODE;
        return m_settleError;
    }
    XdaSxcParams coded{1};
    XdaCipherKey cipher{};
    XdaEcsPair ecs[3] = {{XDA_ECS_SXC, &coded}, {XDA_ECS_END, nullptr}, {XDA_ECS_END, nullptr}};
    int32_t count = 2;
    if (part.ciphered) {
        cipher.key = part.key.data();
        cipher.keyLength = static_cast<int32_t>(part.key.size());
        cipher.method = kCipherMethod;
        ecs[1] = {XDA_ECS_CIPHER, &cipher};
        count = 3;
    }
    static const uint8_t kNothing = 0;
    const std::vector<uint8_t>& bytes = part.job->bytes;
    const uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
    const auto length = static_cast<int64_t>(bytes.size());
    const int32_t code = part.replace
                             ? m_package->ReplaceItemFromMemory(part.path.GetText(), data, length, ecs, count, 0)
                             : m_package->AddItemFromMemory(part.path.GetText(), data, length, ecs, count, 0);
    if (code != QOB_OK)
        m_settleError = code;
    return code;
}

// Stores nothing and leaves the queue alone. With verdicts good, good, refused, good, it sets
// accepted to 2 and returns EOS_E_ENCODE; the fourth is not waited for, yet all four are
// forgotten.
int32_t CPackageWriter::AwaitVerdicts(size_t* accepted)
{
    size_t good = 0;
    int32_t code = QOB_OK;
    for (const auto& verdict : m_verdicts) {
        if (!verdict->Wait()) {
            code = EOS_E_ENCODE;
            break;
        }
        ++good;
    }
    m_verdicts.clear();
    if (accepted != nullptr)
        *accepted = good;
    return code;
}

int32_t CPackageWriter::SettleFinished()
{
    // Entries without a job are ready at once, but none may pass an unfinished part. With a
    // finished part, a placeholder, an unfinished part and a data item queued, the first two are
    // stored and the last two stay.
    while (!m_waiting.empty() && m_settleError == QOB_OK &&
           (!m_waiting.front().job || (m_coder && m_coder->Done(*m_waiting.front().job))))
        SettleOldest();
    return m_settleError;
}

int32_t CPackageWriter::SettleParts()
{
    // Goes on after a failure, so the queue is empty on return whatever the result.
    while (!m_waiting.empty()) {
        // Without a package the entries have nowhere to go, so they are dropped and both counters
        // start again from zero.
        if (m_package == nullptr) {
            m_waiting.clear();
            m_codedWaiting = 0;
            m_itemBytesWaiting = 0;
            break;
        }
        SettleOldest();
    }
    return m_settleError;
}

int32_t CPackageWriter::SelectItemGroup(const char16_t* name)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    // Entries given before the selection must reach the package before it takes effect.
    if (int32_t settled = SettleParts())
        return settled;
    CWideString path;
    int32_t code = ItemPath(name, path);
    if (code != QOB_OK)
        return code;
    return m_package->SelectItemId(path.GetText());
}

void CPackageWriter::ResetItemGroup()
{
    // With no return value here, a failure shows in the next operation that checks m_settleError.
    SettleParts();
    if (m_package != nullptr)
        m_package->ResetItemId();
}

int32_t CPackageWriter::ClosePackage()
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    // After a storing failure, now or earlier, the package is not closed and the kept code is
    // returned.
    if (int32_t settled = SettleParts())
        return settled;
    return m_package->Close();
}

int32_t CPackageWriter::SavePackageAs(const char16_t* path)
{
    if (m_package == nullptr)
        return QOB_E_INVALID_INPUT;
    // A storing failure, now or earlier, ends the call before SaveAs.
    if (int32_t settled = SettleParts())
        return settled;
    // Every part is coded: the coder's threads end while the book is written.
    if (m_coder)
        m_coder->EndThreads();
    return m_package->SaveAs(path, 0, 0);
}
