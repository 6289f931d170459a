/*
 * Holds what the engines share: reporting through the callback holder, lookups through the
 * document builder, and the lifetime of two FreeType holders. The reporting methods drop their
 * message while no callback holder exists, that is before SetCallbacks and after ReleaseCallbacks,
 * so an engine can report without checking first. The lookups likewise give null without a
 * builder.
 */
#include "core/QUIREngine.h"

#include <cstdio>
#include <new>

#include "core/DocBuilder.h"
#include "core/FreeTypeHolders.h"
#include "mesloc/Mesloc.h"
#include "quircore/ResultCodes.h"

CQUIREngine::CQUIREngine() = default;

CQUIREngine::~CQUIREngine()
{
    // Deleting null does nothing, so this holds whether or not ReleaseCallbacks and DoneFreeType,
    // which reset their pointers, ran before.
    delete callbacks;
    delete fontLibraryA;
    delete fontLibraryB;
}

int32_t CQUIREngine::SetCallbacks(ConvertMessageCallback message, ConvertEventCallback event, int32_t userValue1,
                                  int32_t userValue2)
{
    // A repeated call keeps the existing holder and only replaces its values and callbacks.
    if (callbacks == nullptr) {
        callbacks = new (std::nothrow) ConvertCallbacks;
        if (callbacks == nullptr)
            return QUIR_E_CALLBACKS;
    }
    callbacks->SetUserValues(userValue1, userValue2);
    callbacks->SetCallbacks(message, event);
    return QUIR_OK;
}

void CQUIREngine::ReleaseCallbacks()
{
    delete callbacks;
    callbacks = nullptr;
}

void CQUIREngine::ReportMessage(const char* text, int32_t kind)
{
    if (callbacks != nullptr)
        callbacks->ReportMessage(text, kind, nullptr);
}

void CQUIREngine::ReportTableMessage(int32_t index, int32_t kind)
{
    if (callbacks != nullptr)
        callbacks->ReportTableMessage(index, kind);
}

void CQUIREngine::ReportTableMessage(int32_t index, int32_t kind, int32_t number)
{
    const char* format = LoadMultiLanguageString(index);
    if (!format)
        return;
    char line[512];
    // A line over 511 characters is cut and still terminated. The table text serves as the format,
    // so it may consume no more than one int argument.
    std::snprintf(line, sizeof line, format, number);
    ReportMessage(line, kind);
}

void CQUIREngine::SendPageEvent(int32_t pageNumber)
{
    if (callbacks != nullptr)
        callbacks->SendPageEvent(pageNumber);
}

void CQUIREngine::ReportUnsupportedFeatures()
{
    if (callbacks != nullptr)
        callbacks->ReportUnsupportedFeatures();
}

CZulPageBuilder* CQUIREngine::GetPageBuilder(int32_t pageNumber)
{
    return builder != nullptr ? builder->FindPage(pageNumber) : nullptr;
}

CGLADataPackage* CQUIREngine::GetDataPackage()
{
    return builder != nullptr ? builder->GetDataPackage() : nullptr;
}

bool CQUIREngine::InitFreeType()
{
    if (fontLibraryA == nullptr)
        fontLibraryA = new (std::nothrow) FreeTypeLibraryHolder;
    if (fontLibraryB == nullptr)
        fontLibraryB = new (std::nothrow) FreeTypeLibraryHolder;
    if (fontLibraryA == nullptr || fontLibraryB == nullptr)
        return false;
    // Both are started before the results are combined, so a failure of the first does not skip
    // the second. Holders stay allocated after a failure until DoneFreeType or the destructor
    // frees them.
    bool a = fontLibraryA->Init();
    bool b = fontLibraryB->Init();
    return a && b;
}

void CQUIREngine::DoneFreeType()
{
    if (fontLibraryA != nullptr)
        fontLibraryA->Done();
    if (fontLibraryB != nullptr)
        fontLibraryB->Done();
    delete fontLibraryA;
    delete fontLibraryB;
    fontLibraryA = nullptr;
    fontLibraryB = nullptr;
}
