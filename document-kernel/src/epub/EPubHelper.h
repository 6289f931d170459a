#pragma once
// CZemEPubHelper: IZemEPubHelper bound to an opened document, with a font
// engine over the document's font cache (none without memory). It never owns
// the document's context.
#include <memory>

#include "zem/ZemEPub.h"

class CQuirDocument;
class CQuirFileContext;
class CZemExportStory;
class CZemReflowExportStory;
class IZemExportStory;
class IQuirDocument;

class CZemEPubHelper final : public IZemEPubHelper {
public:
    explicit CZemEPubHelper(IQuirDocument* document);
    ~CZemEPubHelper() override;
    CZemEPubHelper(const CZemEPubHelper&) = delete;
    CZemEPubHelper& operator=(const CZemEPubHelper&) = delete;

    ostral::IHTMLBlockProcessor* CreateHTMLProcessor(void* userData, HtmlPullCallback pull) override;
    void DestroyHTMLProcessor(ostral::IHTMLBlockProcessor* processor) override;
    CZemFontEngine* GetFontEngine() override;
    void ReleasePage(IQuirPage* page) override;
    int32_t Export(const EPubExportRequest* request, EPubExportResult** result) override;
    void FreeResult(EPubExportResult* result) override;
    const char16_t* ChooseFace(const char16_t* const* faceNames, int32_t count, int32_t charset) override;
    int32_t GetImageSize(IEosStream* image, int32_t* width, int32_t* height) override;

private:
    // Story 0 (the structure part's paragraphs by structure node) or story 1
    // (the document's reflow story), made on first use and kept; null for
    // other selectors.
    IZemExportStory* FindStory(int32_t selector);
    int32_t ExportInto(const EPubExportRequest& request, EPubExportResult& result);

    CQuirDocument* m_document;
    CQuirFileContext* m_context = nullptr;
    std::unique_ptr<CZemFontEngine> m_fontEngine;
    std::unique_ptr<CZemExportStory> m_story;
    std::unique_ptr<CZemReflowExportStory> m_reflowStory;
};
