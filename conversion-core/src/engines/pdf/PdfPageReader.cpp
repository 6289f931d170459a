#include "engines/pdf/PdfPageReader.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "hul/HULDoc.h"
#include "hul/HULKernel.h"

CPdfPageReader::CPdfPageReader(CDLDoc* document, int32_t first, int32_t last)
    : m_document(document), m_next(first), m_last(last), m_mayParse(first)
{
    if (!document || first > last)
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
    if (m_ready && m_ready->page)
        m_released.push_back(m_ready->page);
    ReleaseNow(m_released);
}

void CPdfPageReader::ReleaseNow(const std::vector<CDLPage*>& pages)
{
    if (pages.empty())
        return;
    std::lock_guard kernel(m_kernel);
    for (CDLPage* page : pages)
        HUL_ReleasePageData(page);
}

void CPdfPageReader::MayReadOn()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_mayParse = std::max(m_mayParse, m_next);
    }
    m_changed.notify_all();
}

void CPdfPageReader::Release(CDLPage* page)
{
    if (m_thread.joinable()) {
        {
            std::lock_guard guard(m_lock);
            if (!m_done) {
                if (page)
                    m_released.push_back(page);
                // m_next is the page after the one drawn.
                m_mayParse = std::max(m_mayParse, m_next);
                page = nullptr;
            }
        }
        m_changed.notify_all();
    }
    if (page)
        ReleaseNow({page});
}

PdfPageData CPdfPageReader::Read(int32_t number)
{
    PdfPageData data;
    data.number = number;
    std::lock_guard kernel(m_kernel);
    try {
        IHULDoc* document = m_document;
        data.page = document->GetPage(number);
        data.parsed = data.page && HUL_GetPageData(data.page, &data.objects, &data.fonts, nullptr) != 0;
        if (const auto* fonts = data.fonts.GetMap()) {
            for (const auto& [objectNumber, font] : *fonts)
                if (objectNumber > 0)
                    data.registered[objectNumber] = HUL_GetEmbedGlyphCount(m_document, objectNumber);
        }
    } catch (...) {
        // A page the kernel could not parse (no memory) is drawn as far as it got.
        data.parsed = false;
    }
    return data;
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
            m_changed.wait(guard, [this, number] { return m_stop || (!m_ready && number <= m_mayParse); });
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
            m_ready = std::move(data);
        }
        m_changed.notify_all();
    }
}

bool CPdfPageReader::Next(PdfPageData& out)
{
    if (!m_document || m_next > m_last)
        return false;
    if (!m_thread.joinable()) {
        out = Read(m_next++);
        return true;
    }
    {
        std::unique_lock guard(m_lock);
        // A page asked for may be parsed whether or not the last was handed back.
        if (m_mayParse < m_next) {
            m_mayParse = m_next;
            m_changed.notify_all();
        }
        m_changed.wait(guard, [this] { return m_ready.has_value(); });
        out = std::move(*m_ready);
        m_ready.reset();
    }
    m_changed.notify_all();
    ++m_next;
    return true;
}
