#pragma once
// CReflowPageProducer: the paragraphs of a document's pages, page by page as
// far as they are asked for. Every page object whose boundary meets the
// page's visible area goes to a CReflowAssembler; the fonts met become piece
// styles of the style table it is given.
#include <cstdint>
#include <memory>
#include <vector>

#include "reflow/ReflowAssembler.h"

class CQuirDocument;
class CQuirPage;
class CQuirPageAccessScope;

class CReflowPageProducer final {
public:
    // The table (not owned) receives the piece styles; it may be null.
    explicit CReflowPageProducer(CQuirStyleTable* styles);
    ~CReflowPageProducer();
    CReflowPageProducer(const CReflowPageProducer&) = delete;
    CReflowPageProducer& operator=(const CReflowPageProducer&) = delete;

    // Binds the producer to a document and resets it: 0, 5 for none, 8.
    int32_t Begin(CQuirDocument* document);
    bool IsFinished() const { return m_finished; }
    // 0 once paragraph `index` exists, 1 when the pages ended before it.
    // Pages that may not be viewed give nothing.
    int32_t ProduceUpTo(uint32_t index, CQuirPageAccessScope* pages);
    int32_t Count() const { return static_cast<int32_t>(m_paragraphs.size()); }
    // Null beyond the count.
    IQuirStoryUnit* GetAt(int32_t index) const;
    // Drops the paragraphs and the table's styles and starts at page 1
    // again: 0, 1 when not bound.
    int32_t Reset();

    // The paragraphs of one page appended to `out`.
    static void CollectPage(CQuirPage& page, int32_t pageNumber, CReflowFontResolver* resolver,
                            std::vector<IQuirStoryUnit*>& out);

private:
    void Clear();

    CQuirStyleTable* m_styles;
    CQuirDocument* m_document = nullptr;
    std::unique_ptr<CReflowFontResolver> m_resolver;
    std::vector<IQuirStoryUnit*> m_paragraphs;
    int32_t m_nextPage = 1;
    bool m_finished = false;
};
