// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "epub/EPubHelper.h"
#include "epub/PageEnumerators.h"
#include "zem/ZemResult.h"

CZemEPubHelper::CZemEPubHelper(IQuirDocument* document) {}
CZemEPubHelper::~CZemEPubHelper() {}
ostral::IHTMLBlockProcessor* CZemEPubHelper::CreateHTMLProcessor(void* userData, HtmlPullCallback pull)
{
    return nullptr;
}
void CZemEPubHelper::DestroyHTMLProcessor(ostral::IHTMLBlockProcessor* processor) {}
CZemFontEngine* CZemEPubHelper::GetFontEngine() { return nullptr; }
void CZemEPubHelper::ReleasePage(IQuirPage* page) {}
int32_t CZemEPubHelper::Export(const EPubExportRequest* request, EPubExportResult** result) { return ZEM_E_PENDING; }
void CZemEPubHelper::FreeResult(EPubExportResult* result) {}
const char16_t* CZemEPubHelper::ChooseFace(const char16_t* const* faceNames, int32_t count, int32_t charset)
{
    return nullptr;
}
int32_t CZemEPubHelper::GetImageSize(IEosStream* image, int32_t* width, int32_t* height) { return ZEM_E_PENDING; }
