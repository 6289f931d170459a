// The EPUB helper: HTML block processors on the document's fonts, face
// choice, image sizes, and the export of XHTML, CSS and object IDs.
#include "epub/EPubHelper.h"

#include <cairo.h>

#include <cstring>
#include <exception>
#include <new>
#include <set>

#include "epub/ExportStory.h"
#include "epub/ReflowExportStory.h"
#include "fonts/FontCache.h"
#include "fonts/FontEngine.h"
#include "fonts/FontManager.h"
#include "model/QuirStructure.h"
#include "ostral/OstralProcessor.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "reflow/PageContext.h"
#include "render/KitImages.h"
#include "zem/QuirPage.h"
#include "zem/ZemResult.h"

// The cast gives null for a null document or one of another class. The helper can still be built
// then: it has no font engine, and the methods that need the document test the pointer first.
CZemEPubHelper::CZemEPubHelper(IQuirDocument* document) : m_document(dynamic_cast<CQuirDocument*>(document))
{
    m_context = m_document ? m_document->GetFileContext() : nullptr;
    if (m_context && m_context->GetFontCache())
        m_fontEngine.reset(new (std::nothrow) CZemFontEngine(m_context->GetFontCache()));
}

CZemEPubHelper::~CZemEPubHelper() = default;

// The processor works on the helper's own font engine, passed as a plain pointer while the helper
// keeps ownership. The rectangle and the two numbers after it are all zero. Without an engine
// there is no processor.
ostral::IHTMLBlockProcessor* CZemEPubHelper::CreateHTMLProcessor(void* userData, HtmlPullCallback pull)
{
    if (!m_fontEngine)
        return nullptr;
    const double rect[4] = {0, 0, 0, 0};
    return CreateHTMLBlockProcessor(rect, 0, 0, userData, pull, m_fontEngine.get());
}

void CZemEPubHelper::DestroyHTMLProcessor(ostral::IHTMLBlockProcessor* processor)
{
    if (processor)
        DestroyHTMLBlockProcessor(processor);
}

CZemFontEngine* CZemEPubHelper::GetFontEngine() { return m_fontEngine.get(); }

void CZemEPubHelper::ReleasePage(IQuirPage* page)
{
    if (page && m_document)
        m_document->ReleasePageObject(page);
}

// Tries the caller's names in order of preference, then falls back to a default for the charset. A
// match returns the caller's own pointer, not a copy, so it is valid only as long as the caller's
// array entry.
const char16_t* CZemEPubHelper::ChooseFace(const char16_t* const* faceNames, int32_t count, int32_t charset)
{
    CZemFontManager* manager = ZemFontManager();
    if (faceNames && count > 0 && manager) {
        CWideString path;
        for (int32_t i = 0; i < count; ++i)
            if (faceNames[i] && *faceNames[i] && manager->FindFaceFile(faceNames[i], path))
                return faceNames[i];
        // The second pass runs only when no name led directly to a font file. A later name with a
        // direct match therefore wins over an earlier one that FindFaceInText would have to
        // resolve.
        CWideString face;
        for (int32_t i = 0; i < count; ++i)
            if (faceNames[i] && *faceNames[i] && manager->FindFaceInText(faceNames[i], face) && !face.IsEmpty() &&
                manager->FindFaceFile(face.GetText(), path))
                return faceNames[i];
    }
    // These three charsets, and any charset when there is no font manager, take the fixed default;
    // the others ask the manager.
    if (charset == 0 || charset == 134 || charset == 136 || !manager)
        return DefaultFaceForCharset(charset);
    return manager->GetDefaultFaceName(charset);
}

int32_t CZemEPubHelper::GetImageSize(IEosStream* image, int32_t* width, int32_t* height)
{
    if (!image || !width || !height)
        return 1;
    // The size comes from decoding the image, not from reading a header, so the call costs a full
    // decode. The outputs are written only on success.
    cairo_surface_t* surface = DecodeImageStream(image);
    if (!surface)
        return 1;
    *width = cairo_image_surface_get_width(surface);
    *height = cairo_image_surface_get_height(surface);
    cairo_surface_destroy(surface);
    return 0;
}

// Releases the arrays made by CopyText and CopyIds, then the record. Deleting a null array does
// nothing, so a partly filled result can be passed too, as Export does after a failure.
void CZemEPubHelper::FreeResult(EPubExportResult* result)
{
    if (!result)
        return;
    delete[] result->text;
    delete[] result->ids;
    delete result;
}

// Each story is made once and kept by the helper, so later exports reuse its loaded content and
// its load result.
IZemExportStory* CZemEPubHelper::FindStory(int32_t selector)
{
    if (!m_document)
        return nullptr;
    if (selector == 0) {
        if (!m_story)
            m_story = std::make_unique<CZemExportStory>(m_document);
        return m_story.get();
    }
    if (selector == 1) {
        if (!m_reflowStory)
            m_reflowStory = std::make_unique<CZemReflowExportStory>(m_document);
        return m_reflowStory.get();
    }
    return nullptr;
}

namespace {

// Copies the text into a new array with one extra unit for the terminator: a text of 3 units takes
// 4. An empty text still gives an array, holding just the terminator.
int32_t CopyText(const CWideString& text, EPubExportResult& result)
{
    const int32_t length = text.GetLength();
    result.text = new (std::nothrow) char16_t[size_t(length) + 1];
    if (!result.text)
        return ZEM_E_NO_MEMORY;
    if (length > 0)
        std::memcpy(result.text, text.GetText(), size_t(length) * sizeof(char16_t));
    result.text[length] = 0;
    return ZEM_OK;
}

// The set hands over the IDs in ascending order without duplicates. With no IDs the count is 0 and
// the array stays null, which counts as success.
int32_t CopyIds(const std::set<int32_t>& ids, EPubExportResult& result)
{
    result.count = int32_t(ids.size());
    if (ids.empty())
        return ZEM_OK;
    result.ids = new (std::nothrow) int32_t[ids.size()];
    if (!result.ids)
        return ZEM_E_NO_MEMORY;
    int32_t* at = result.ids;
    for (int32_t id : ids)
        *at++ = id;
    return ZEM_OK;
}

}  // namespace

// Works in two steps: the first switch checks the request and settles the paragraph range, the
// second produces the text or the IDs. The code returned is passed on by Export, which frees the
// result when it is not 0.
int32_t CZemEPubHelper::ExportInto(const EPubExportRequest& request, EPubExportResult& result)
{
    IZemExportStory* story = FindStory(request.story);
    if (!story)
        return 1;
    // Loading must come before the range is worked out, because the paragraph count is 0 until the
    // story is loaded.
    if (int32_t loaded = story->EnsureLoaded(); loaded != 0)
        return loaded;
    // An end of -1 means up to the last paragraph: with 12 paragraphs it becomes 12, as the end is
    // exclusive.
    const int32_t end = request.endParagraph == -1 ? story->ParagraphCount() : request.endParagraph;
    int32_t first = request.firstParagraph;
    int32_t last = end;
    CWideString text;
    std::set<int32_t> ids;
    switch (request.kind) {
    case EPUB_EXPORT_NODE_XHTML:
    case EPUB_EXPORT_NODE_IDS:
        if (request.kind == EPUB_EXPORT_NODE_XHTML && !request.sink)
            return 1;
        // For the node kinds the node's own range replaces the paragraphs named in the request.
        // Only a story of kind 0 has nodes.
        if (story->GetKind() != 0 || !story->FindNodeRange(request.nodeId, &first, &last))
            return 1;
        break;
    case EPUB_EXPORT_RANGE_XHTML:
    case EPUB_EXPORT_CSS:
        if (!request.sink)
            return 1;
        break;
    case EPUB_EXPORT_RANGE_IDS:
        if (story->GetKind() != 0 && story->GetKind() != 1)
            return ZEM_E_INVALID_ARG;
        break;
    default:
        return ZEM_E_INVALID_ARG;
    }
    switch (request.kind) {
    case EPUB_EXPORT_NODE_XHTML:
    case EPUB_EXPORT_RANGE_XHTML: {
        CQuirPageContext pages(m_document);
        if (int32_t written = WriteParagraphs(first, story, &pages, last, text, request.sink); written != 0)
            return written;
        return CopyText(text, result);
    }
    case EPUB_EXPORT_CSS: {
        const CQuirStyleTable* styles = story->GetStyleTable();
        if (!styles)
            return 1;
        // The style table gets the length of one document unit in millimetres as its scale.
        if (int32_t built = styles->BuildCSS(text, m_document->UnitsToMm(1.0)); built != 0)
            return built;
        return CopyText(text, result);
    }
    // Only the two ID kinds arrive here, since the first switch has turned away unknown ones.
    default:
        story->CollectObjectIds(first, last, ids);
        return CopyIds(ids, result);
    }
}

// Hands the caller a result only on success, to be given back through FreeResult; on failure the
// caller's pointer is left as it was.
int32_t CZemEPubHelper::Export(const EPubExportRequest* request, EPubExportResult** result)
{
    if (!request || !result)
        return ZEM_E_INVALID_ARG;
    if (request->kind < EPUB_EXPORT_NODE_XHTML || request->kind > EPUB_EXPORT_CSS)
        return ZEM_E_INVALID_ARG;
    // The braces zero the record, so its arrays are null and FreeResult can run at whatever point
    // the export stops.
    auto* made = new (std::nothrow) EPubExportResult{};
    if (!made)
        return ZEM_E_NO_MEMORY;
    int32_t code = 1;
    // Exceptions end here and become codes, so that the record is freed and no standard exception
    // passes through the interface.
    try {
        code = ExportInto(*request, *made);
    } catch (const std::bad_alloc&) {
        code = ZEM_E_NO_MEMORY;
    } catch (const std::exception&) {
        code = 1;
    }
    if (code != 0) {
        FreeResult(made);
        return code;
    }
    *result = made;
    return ZEM_OK;
}
