// Process set-up, the settings record and the queries on finished files.
#include <new>

#include "core/ImageLibrary.h"
#include "core/WideText.h"
#include "quircore/QUIRCore.h"

namespace {

uint8_t g_printInBackground = 0;

void CopyFace(char16_t (&field)[32], const char16_t* face)
{
    CopyBounded(field, 32, face);
}

}  // namespace

DRAVO_EXPORT int InitQUIRCoreDLL()
{
    StartImageLibrary();
    return 0;
}

DRAVO_EXPORT int DestroyQUIRCoreDLL()
{
    StopImageLibrary();
    return 0;
}

DRAVO_EXPORT int SetPrintInBackGround(int flag)
{
    g_printInBackground = static_cast<uint8_t>(flag);
    return 0;
}

DRAVO_EXPORT CZulEnvironment* CreateEnvironmentEx(ENVIRONMENTTYPE type)
{
    auto* environment = new (std::nothrow) CZulEnvironment{};
    if (environment == nullptr)
        return nullptr;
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
    delete environment;
}

// The page count of QUIR files needs the document kernel, that of ZID and
// PDF files the PDF kernel; until they are part of the suite every file
// counts 0 pages.
DRAVO_EXPORT int GetPageCount(const char16_t* path)
{
    return 0;
}

// The subset is read through the document kernel; until it is part of the
// suite no file is recognised.
DRAVO_EXPORT GLA_QUIRFORMAT_TYPE GetQUIRType(const char16_t* path)
{
    return QUIR_TYPE_NONE;
}
