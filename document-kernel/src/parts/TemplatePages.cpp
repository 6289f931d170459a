/*
 * Loads a template's content into a page object once and keeps it on the template for the getter.
 */
#include "parts/TemplatePages.h"

#include <new>

#include "model/QuirGraphics.h"
#include "parts/Page.h"

int32_t LoadTemplatePage(CQuirTemplatePage* templatePage, CQuirDocument* document)
{
    if (!templatePage || !document)
        return 5;
    if (templatePage->LoadedPage)
        return 0;
    std::unique_ptr<CQuirPage> page(new (std::nothrow) CQuirPage(document, 0, templatePage->BaseLoc.GetText()));
    if (!page)
        return 8;
    if (int32_t result = page->EnsureLoaded(2); result != 0)
        return result;
    // The page is handed over only after it has loaded, so a failure leaves LoadedPage null and a
    // later call tries again.
    templatePage->LoadedPage = std::move(page);
    return 0;
}

CQuirPage* GetTemplateContentPage(const CQuirTemplatePage* templatePage)
{
    return templatePage ? static_cast<CQuirPage*>(templatePage->LoadedPage.get()) : nullptr;
}
