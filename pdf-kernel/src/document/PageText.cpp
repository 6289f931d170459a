// The page's text object and the queries forwarded to it; the document's
// search over its pages.
#include "content/ContentStream.h"
#include "content/TextPage.h"
#include "hul/Document.h"

// Builds a page's text object on first use and answers text queries through it; the document
// search walks the pages and uses the same objects. GetTextPage runs the page content into a
// collector and keeps the finished result in m_textPage, so whichever query comes first pays for
// the run and later ones reuse it. m_textLock covers the lookup and the build, not the queries
// made afterwards on the returned pointer, which the page owns. When the run fails nothing is
// kept: the string queries give an empty string, the others null, and the next call tries again.
CHULTextPage* CDLPage::GetTextPage()
{
    std::lock_guard text(m_textLock);
    if (m_textPage == nullptr) {
        auto page = std::make_unique<CHULTextPage>(this);
        CSLTextCollector* collector = page->GetCollector();
        collector->Clear();
        if (RunContent(RUN_TEXT_CAPTURE, nullptr, nullptr, collector)) {
            collector->Finish();
            m_textPage = std::move(page);
        }
    }
    return m_textPage.get();
}

std::u16string CDLPage::GetPageText(bool withBreaks)
{
    CHULTextPage* page = GetTextPage();
    return page != nullptr ? page->GetCollector()->GetPageText(withBreaks) : std::u16string();
}

std::u16string CDLPage::GetTextInRect(double left, double lowY, double right, double highY)
{
    CHULTextPage* page = GetTextPage();
    return page != nullptr ? page->GetCollector()->GetTextInRect(left, lowY, right, highY) : std::u16string();
}

CHULTextRects* CDLPage::Select(double x0, double y0, double x1, double y1, int32_t mode)
{
    CHULTextPage* page = GetTextPage();
    return page != nullptr ? page->GetCollector()->Select(x0, y0, x1, y1, mode) : nullptr;
}

CHULTextRects* CDLPage::FindText(std::u16string_view pattern, bool matchCase, bool wholeWord, bool anyWord,
                                 int32_t startLine, int32_t startChar, int32_t context, int32_t variantMode)
{
    CHULTextPage* page = GetTextPage();
    return page != nullptr
               ? page->FindText(pattern, matchCase, wholeWord, anyWord, startLine, startChar, context, variantMode)
               : nullptr;
}

// Image objects are not kept by the page yet.
bool CDLPage::FindImageAt(int32_t, int32_t, CDLPageImageHit*) { return false; }

int32_t CDLDoc::FindTextInPages(std::u16string_view pattern, int32_t firstPage, bool matchCase, bool wholeWord,
                                int32_t variantMode, HULSearchProgress progress, void* user,
                                std::vector<CHULTextRect>* out)
{
    if (out != nullptr)
        out->clear();
    const int32_t count = GetPageCount();
    // Pages count from 1: a firstPage of 0 or less starts at page 1, and one past the count skips
    // the loop and returns 0.
    for (int32_t number = firstPage < 1 ? 1 : firstPage; number <= count; ++number) {
        // A callback that returns false ends the search with 0, the same result as no match.
        if (progress != nullptr && !progress(user, number, count))
            return 0;
        CDLPage* page = GetPage(number);
        CHULTextPage* text = page != nullptr ? page->GetTextPage() : nullptr;
        if (text == nullptr)
            continue;
        const CHULTextRects* rects =
            text->FindTextInRegion(pattern, true, true, false, matchCase, wholeWord, 0, 0, 0, 0, 10, variantMode);
        // Null ends the whole search, while an empty list only moves on to the next page.
        if (rects == nullptr)
            return 0;
        if (rects->GetCount() == 0)
            continue;
        if (out != nullptr)
            for (int32_t i = 0; i < rects->GetCount(); ++i)
                out->push_back(*rects->GetAt(i));
        return number;
    }
    return 0;
}
