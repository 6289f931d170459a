// The rows of a page's kept images read beside its data run.
#include "content/PageImageDecodes.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "content/ContentResources.h"
#include "content/Image.h"
#include "hul/HULDataObjs.h"
#include "platform/PictureCoders.h"

struct CPdfPageImageDecodes::Decode {
    std::shared_ptr<CPdfDecodedImage> entry;
    std::unique_ptr<CSLDeferredRows> image, mask;
    HUL_DATA_IMAGE_OBJ* record = nullptr;
    const void* collector = nullptr;
    CPdfDecodedImages* store = nullptr;
    int32_t number = 0, generation = 0;
    size_t ticket = 0, maskTicket = 0;
    bool waited = false;
};

namespace {

thread_local CPdfPageImageDecodes* t_currentDecodes = nullptr;
std::atomic<size_t> g_decodeThreads{0};
std::atomic<size_t> g_decodesStarted{0};

// Rows read from the deferred data into an entry's header and rows (the
// image's or its mask's); rows that cannot be held leave both empty, as a
// parse out of memory copies none.
void ReadEntryRows(CSLDeferredRows* rows, std::vector<uint8_t>* header, std::vector<uint8_t>* bits)
{
    if (rows != nullptr)
        PdfReadDeferredRows(*rows, header, bits);
}

size_t RowsBytes(const CSLDeferredRows* rows)
{
    // The rows read and the copy turned for the store, each at once.
    return rows != nullptr ? 2 * size_t(rows->stride) * size_t(rows->height > 0 ? rows->height : 0) : 0;
}

}  // namespace

CPdfPageImageDecodes::CPdfPageImageDecodes() = default;

CPdfPageImageDecodes::~CPdfPageImageDecodes()
{
    m_pool.reset();
}

CPdfPageImageDecodes* CPdfPageImageDecodes::Current()
{
    return t_currentDecodes;
}

CPdfPageImageDecodes::Scope::Scope(CPdfPageImageDecodes* decodes) : m_previous(t_currentDecodes)
{
    t_currentDecodes = decodes;
}

CPdfPageImageDecodes::Scope::~Scope()
{
    t_currentDecodes = m_previous;
}

size_t CPdfPageImageDecodes::Threads()
{
    const size_t set = g_decodeThreads.load(std::memory_order_relaxed);
    if (set != 0)
        return set;
    static const size_t pool = platform::CPictureCoders::DefaultThreads();
    return pool;
}

size_t CPdfPageImageDecodes::StartedInProcess()
{
    return g_decodesStarted.load(std::memory_order_relaxed);
}

void CPdfPageImageDecodes::SetThreads(size_t threads)
{
    g_decodeThreads.store(threads, std::memory_order_relaxed);
}

void CPdfPageImageDecodes::Start(std::shared_ptr<CPdfDecodedImage> entry, std::unique_ptr<CSLDeferredRows> image,
                                 std::unique_ptr<CSLDeferredRows> mask, HUL_DATA_IMAGE_OBJ* record,
                                 const void* collector, CPdfDecodedImages* store, int32_t number, int32_t generation)
{
    g_decodesStarted.fetch_add(1, std::memory_order_relaxed);
    auto decode = std::make_unique<Decode>();
    decode->entry = std::move(entry);
    decode->image = std::move(image);
    decode->mask = std::move(mask);
    decode->record = record;
    decode->collector = collector;
    decode->store = store;
    decode->number = number;
    decode->generation = generation;
    Decode* job = decode.get();
    m_decodes.push_back(std::move(decode));
    CPdfDecodedImage& made = *job->entry;
    bool imageQueued = false;
    try {
        if (!m_pool)
            m_pool = std::make_unique<platform::CPictureCoders>(Threads());
        // The image and its mask are two jobs, read side by side.
        job->ticket = m_pool->Submit([job, &made] { ReadEntryRows(job->image.get(), &made.header, &made.bits); },
                                     RowsBytes(job->image.get()));
        imageQueued = true;
        job->maskTicket = job->ticket;
        if (job->mask != nullptr)
            job->maskTicket = m_pool->Submit(
                [job, &made] { ReadEntryRows(job->mask.get(), &made.maskHeader, &made.maskBits); },
                RowsBytes(job->mask.get()));
    } catch (...) {
        // No pool or no room for a job: what is not queued is read here.
        if (imageQueued) {
            m_pool->Wait(job->ticket);
        } else {
            ReadEntryRows(job->image.get(), &made.header, &made.bits);
        }
        ReadEntryRows(job->mask.get(), &made.maskHeader, &made.maskBits);
        job->waited = true;
    }
}

void CPdfPageImageDecodes::Wait(Decode& decode, bool helpAll)
{
    if (decode.waited)
        return;
    // At the end, this thread reads later rows while the awaited ones are
    // read elsewhere; in the run, only those it waits for.
    m_pool->Wait(decode.ticket, helpAll ? SIZE_MAX : decode.maskTicket);
    m_pool->Wait(decode.maskTicket, helpAll ? SIZE_MAX : decode.maskTicket);
    decode.waited = true;
    decode.image.reset();
    decode.mask.reset();
}

void CPdfPageImageDecodes::Forget(const void* collector)
{
    for (auto& decode : m_decodes)
        if (decode->collector == collector)
            decode->record = nullptr;
}

std::shared_ptr<const CPdfDecodedImage> CPdfPageImageDecodes::Find(int32_t number, int32_t generation)
{
    for (auto& decode : m_decodes) {
        if (decode->number == number && decode->generation == generation) {
            Wait(*decode, false);
            return decode->entry;
        }
    }
    return nullptr;
}

void CPdfPageImageDecodes::Finish()
{
    for (; m_finished < m_decodes.size(); ++m_finished) {
        Decode& decode = *m_decodes[m_finished];
        Wait(decode, true);
        if (decode.record != nullptr)
            CPdfContentResources::CopyRecordMask(decode.record, *decode.entry);
        if (decode.store != nullptr)
            decode.store->Keep(decode.number, decode.generation, decode.entry);
    }
}
