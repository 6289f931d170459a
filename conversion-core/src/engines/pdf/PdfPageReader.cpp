#include "engines/pdf/PdfPageReader.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "hul/HULDoc.h"
#include "hul/HULKernel.h"
#include "hul/PdfAnnot.h"

CPdfPageReader::CPdfPageReader(CDLDoc* document, int32_t first, int32_t last, size_t firstFontBytes,
                               KeptImageHandler onKept)
    : m_document(document), m_first(first), m_next(first), m_last(last), m_firstFontBudget(firstFontBytes),
      m_onKept(std::move(onKept))
{
    if (document && m_onKept)
        HUL_SetKeptImageListener(document, &CPdfPageReader::HearKept, this);
    // A short range is parsed in Next: a thread costs more than the overlap
    // of so few pages gains.
    if (!document || last - first + 1 < kThreadFrom)
        return;
    try {
        m_thread = std::thread([this, first] { Run(first); });
    } catch (const std::system_error&) {
        // Next parses each page itself.
    }
}

CPdfPageReader::~CPdfPageReader()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_document && m_onKept)
        HUL_SetKeptImageListener(m_document, nullptr, nullptr);
    for (const PdfPageData& data : m_ready)
        if (data.page)
            m_released.push_back(data.page);
    ReleaseNow(m_released);
}

void CPdfPageReader::ReleaseNow(const std::vector<CDLPage*>& pages)
{
    if (pages.empty())
        return;
    std::lock_guard kernel(m_kernel);
    for (CDLPage* page : pages)
        HUL_ReleaseReadPage(page);
}

void CPdfPageReader::HearKept(void* context, int32_t objectNumber, int32_t maskKind, const HULKeptPageImage& kept)
{
    auto* reader = static_cast<CPdfPageReader*>(context);
    if (reader->m_parsing > 0)
        reader->m_onKept(reader->m_parsing, objectNumber, maskKind, kept);
}

void CPdfPageReader::Release(CDLPage* page)
{
    if (!page)
        return;
    if (m_thread.joinable()) {
        std::lock_guard guard(m_lock);
        if (!m_done) {
            m_released.push_back(page);
            return;
        }
    }
    ReleaseNow({page});
}

namespace {

// The kept bitmaps of the image objects among the records (those of forms
// too) that are not passed through as JPEG, under the kernel lock.
void ReadKeptImages(CDLDoc* document, const CHULDataObjs& objects, int32_t depth,
                    std::map<int32_t, HULKeptPageImage>& kept)
{
    constexpr int32_t kMaxFormNesting = 32;
    if (depth > kMaxFormNesting)
        return;
    for (int32_t k = 0; k < objects.GetCount(); ++k) {
        const HUL_DATA_OBJ* object = objects.GetAt(k);
        if (object && object->kind == HUL_DATA_FORM) {
            ReadKeptImages(document, static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, depth + 1, kept);
            continue;
        }
        if (!object || object->kind != HUL_DATA_IMAGE)
            continue;
        // A masked image (soft, colour-key and explicit masks: 2 to 4) is
        // never passed through as JPEG; others when they cannot be.
        const auto& image = *static_cast<const HUL_DATA_IMAGE_OBJ*>(object);
        if (image.objectNumber <= 0 || kept.count(image.objectNumber) ||
            ((image.maskKind < 2 || image.maskKind > 4) && HUL_MayPassJpegImage(document, image.objectNumber)))
            continue;
        HULKeptPageImage bitmaps;
        if (HUL_GetKeptPageImage(document, image.objectNumber, &bitmaps))
            kept.emplace(image.objectNumber, std::move(bitmaps));
    }
}

}  // namespace

PdfPageData CPdfPageReader::Read(int32_t number)
{
    PdfPageData data;
    data.number = number;
    std::lock_guard kernel(m_kernel);
    // Entries kept outside a page's parse are not told.
    m_parsing = number;
    struct ParsingScope {
        int32_t& parsing;
        ~ParsingScope() { parsing = 0; }
    } parsingScope{m_parsing};
    try {
        IHULDoc* document = m_document;
        data.page = document->GetPage(number);
        data.parsed = data.page && HUL_GetPageData(data.page, &data.objects, &data.fonts, nullptr) != 0;
        ReadKeptImages(m_document, data.objects, 0, data.keptImages);
        if (const auto* fonts = data.fonts.GetMap()) {
            for (const auto& [objectNumber, font] : *fonts)
                if (objectNumber > 0)
                    data.registered[objectNumber] = HUL_GetEmbedGlyphCount(m_document, objectNumber);
        }
        // The glyphs each font's list gained with this page; with a font's
        // first glyphs, what its first use reads.
        for (const auto& [objectNumber, count] : data.registered) {
            size_t& read = m_glyphsRead[objectNumber];
            HULEmbedFont registry;
            if (count <= read)
                continue;
            if (read == 0 && ReadFirstFont(objectNumber, count, data))
                registry.glyphs = data.firstFonts[objectNumber].registry.glyphs;
            else if (!HUL_GetEmbedFont(m_document, objectNumber, 0, &registry))
                continue;
            const size_t end = std::min(count, registry.glyphs.size());
            if (end > read) {
                PdfPageData::AddedGlyphs& added = data.addedGlyphs[objectNumber];
                added.first = read;
                added.glyphs.assign(registry.glyphs.begin() + static_cast<std::ptrdiff_t>(read),
                                    registry.glyphs.begin() + static_cast<std::ptrdiff_t>(end));
                read = end;
            }
        }
        // The links and the pages of the range they go to.
        data.linksLoaded = data.page && HUL_GetPageLinks(data.page, &data.links) != 0 && data.linkMap.Load(data.page);
        if (data.linksLoaded) {
            for (const CPdfAnnotEntry* link : data.links) {
                const CPdfDestination* destination = link ? PdfTargetDestination(link->target) : nullptr;
                const int64_t target = destination ? int64_t(destination->pageIndex) + 1 : 0;
                if (target >= m_first && target <= m_last &&
                    data.targets.find(destination->pageIndex) == data.targets.end())
                    data.targets[destination->pageIndex].Load(document->GetPage(static_cast<int32_t>(target)));
            }
        }
    } catch (...) {
        // A page the kernel could not parse (no memory) is drawn as far as it got.
        data.parsed = false;
    }
    return data;
}

bool CPdfPageReader::ReadFirstFont(int32_t objectNumber, size_t count, PdfPageData& data)
{
    PdfPageData::FirstFont first;
    first.found = HUL_GetEmbedFont(m_document, objectNumber, kPdfMaxProgramBytes, &first.registry) != 0;
    const size_t bytes = first.registry.program.size();
    if (m_firstFontBytes.load(std::memory_order_relaxed) + bytes > m_firstFontBudget)
        return false;
    // The glyphs registered up to this page, as the first use sees them.
    if (first.registry.glyphs.size() > count)
        first.registry.glyphs.resize(count);
    if (first.found && first.registry.programKind != 0 && !first.registry.glyphs.empty())
        HUL_ShareFontFace(m_document, objectNumber, &first.face);
    m_firstFontBytes.fetch_add(bytes, std::memory_order_relaxed);
    data.firstFontBytes += bytes;
    data.firstFonts[objectNumber] = std::move(first);
    return data.firstFonts[objectNumber].found;
}

void CPdfPageReader::Run(int32_t first)
{
    std::vector<CDLPage*> released;
    // Once the thread ends, Release frees pages itself.
    struct DoneScope {
        CPdfPageReader& reader;
        std::vector<CDLPage*>& released;
        ~DoneScope()
        {
            {
                std::lock_guard guard(reader.m_lock);
                reader.m_done = true;
                released.swap(reader.m_released);
            }
            reader.ReleaseNow(released);
        }
    } doneScope{*this, released};
    for (int32_t number = first; number <= m_last; ++number) {
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [this] { return m_stop || m_ready.size() < kAhead; });
            if (m_stop)
                return;
            released.swap(m_released);
        }
        // The pages drawn so far go before the next parse.
        ReleaseNow(released);
        released.clear();
        PdfPageData data = Read(number);
        {
            std::lock_guard guard(m_lock);
            m_ready.push_back(std::move(data));
        }
        m_changed.notify_all();
    }
}

std::vector<const PdfPageData*> CPdfPageReader::Ready(size_t count)
{
    std::vector<const PdfPageData*> ready;
    if (!m_thread.joinable())
        return ready;
    // The thread only appends to the queue: the pages in it stay in place
    // until Next takes them.
    std::lock_guard guard(m_lock);
    for (size_t i = 0; i < m_ready.size() && i < count; ++i)
        ready.push_back(&m_ready[i]);
    return ready;
}

bool CPdfPageReader::WouldWait()
{
    if (!m_thread.joinable() || m_next > m_last)
        return false;
    std::lock_guard guard(m_lock);
    return m_ready.empty();
}

bool CPdfPageReader::Next(PdfPageData& out)
{
    if (!m_document || m_next > m_last)
        return false;
    if (!m_thread.joinable()) {
        out = Read(m_next++);
        m_firstFontBytes.fetch_sub(out.firstFontBytes, std::memory_order_relaxed);
        return true;
    }
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return !m_ready.empty(); });
        out = std::move(m_ready.front());
        m_ready.pop_front();
    }
    m_firstFontBytes.fetch_sub(out.firstFontBytes, std::memory_order_relaxed);
    m_changed.notify_all();
    ++m_next;
    return true;
}
