// Process set-up, the settings record and the queries on finished files.
#include <new>

#include "core/Extensions.h"
#include "platform/ImageLibrary.h"
#include "core/QuirBookQueries.h"
#include "base/WideText.h"
#include "hul/HULKernel.h"
#include "quircore/QUIRCore.h"

namespace {

uint8_t g_printInBackground = 0;

void CopyFace(char16_t (&field)[32], const char16_t* face)
{
    CopyBounded(field, 32, face);
}

// The file callbacks handed to the PDF kernel for a path.
using CAPKFileOP = CHULStdioFileOP;

// Protected older-container sources are opened without asking.
int AnswerZidPassword(void*)
{
    return 1;
}

// Starts and stops the PDF kernel within the one call. Every failure leaves count at 0, so a
// caller cannot tell an unreadable file from one without pages.
int PdfPageCount(const char16_t* path)
{
    // A failed start returns at once, without the HUL_Destroy that ends the other paths.
    if (HUL_Initialize(nullptr, nullptr) != 0)
        return 0;
    CDLDoc* doc = nullptr;
    int count = 0;
    if (HUL_CreateDoc(&doc) == 0 && doc) {
        IHULDoc* document = doc;
        // Declared in the same block as the document's teardown, so the file object outlives both
        // Close and HUL_DestroyDoc.
        CAPKFileOP file(path);
        HUL_SetCheckSecurityZIDPwdCallbackFunc(AnswerZidPassword);
        // Close is paired with a successful OpenDoc only, while HUL_DestroyDoc runs for any
        // document that was created.
        if (file.IsOpen() && document->OpenDoc(&file, 0, 1)) {
            document->SetBlockCallback(nullptr, nullptr);
            count = document->GetPageCount();
            document->Close();
        }
        HUL_DestroyDoc(&doc);
    }
    HUL_Destroy();
    return count;
}

}  // namespace

DRAVO_EXPORT int InitQUIRCoreDLL()
{
    platform::StartImageLibrary();
    return 0;
}

DRAVO_EXPORT int DestroyQUIRCoreDLL()
{
    platform::StopImageLibrary();
    return 0;
}

DRAVO_EXPORT int SetPrintInBackGround(int flag)
{
    g_printInBackground = static_cast<uint8_t>(flag);
    return 0;
}

DRAVO_EXPORT CZulEnvironment* CreateEnvironmentEx(ENVIRONMENTTYPE type)
{
    // Running out of memory yields null instead of an exception crossing the exported function.
    // The caller gives the record back through DeleteEnvironmentEx.
    auto* environment = new (std::nothrow) CZulEnvironment{};
    if (environment == nullptr)
        return nullptr;
    // Any type other than ENVIRONMENT_TYPE_1 takes the second value of each choice below.
    const bool first = type == ENVIRONMENT_TYPE_1;
    environment->Type = type;
    environment->Version = 1;
    environment->Flag8 = first ? 0 : 1;
    environment->Flag12 = first ? 0 : 1;
    environment->Flag14 = first ? 0 : 1;
    environment->PageWidth = 148.0;
    environment->PageHeight = 210.0;
    environment->Mode64 = first ? 3 : 1;
    environment->Mode68 = first ? 3 : 1;
    environment->Value72 = 1;
    environment->ResolutionX = 150;
    environment->ResolutionY = 150;
    environment->Resolution84 = 300;
    environment->Switch88 = 0;
    environment->Switch89 = first ? 1 : 0;
    environment->FontSize = 10.5;
    CopyFace(environment->FontFace, u"宋体");
    CopyFace(environment->LatinFontFace, u"Times New Roman");
    environment->Value232 = 2.0f;
    environment->Value236 = 2;
    environment->Value240 = 0.5f;
    return environment;
}

DRAVO_EXPORT void DeleteEnvironmentEx(CZulEnvironment* environment)
{
    // Deleting null does nothing, so a failed CreateEnvironmentEx needs no special case.
    delete environment;
}

// PDF files are counted by the PDF kernel, QUIR files by the document kernel;
// ZID files count 0 pages: no item of the container holds the pages.
DRAVO_EXPORT int GetPageCount(const char16_t* path)
{
    // Tested first because the extension checks below receive the path as it is.
    if (path == nullptr)
        return 0;
    if (HasExtension(path, u"quir"))
        return quircore::QuirBookPageCount(path);
    if (HasExtension(path, u"pdf"))
        return PdfPageCount(path);
    return 0;
}

DRAVO_EXPORT GLA_QUIRFORMAT_TYPE GetQUIRType(const char16_t* path)
{
    int32_t subset = 0;
    // The tests run left to right: the book is opened for its subset only once the path is
    // non-null and has the quir extension. A failed query gives QUIR_TYPE_NONE too.
    if (path == nullptr || !HasExtension(path, u"quir") || !quircore::QuirBookSubset(path, &subset))
        return QUIR_TYPE_NONE;
    if (subset == 1)
        return QUIR_TYPE_A;
    if (subset == 8)
        return QUIR_TYPE_M;
    // Every subset value other than 1 and 8 ends here, 0 included.
    return QUIR_TYPE_FULL;
}
