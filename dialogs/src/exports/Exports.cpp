// The eleven C exports of libDravoUI.so.
#include <new>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "LibraryFrame.h"
#include "Title.h"
#include "TemplateLists.h"
#include "dravoui/DravoUI.h"
#include "platform/Export.h"

#define DRAVOUI_API extern "C" __attribute__((visibility("default")))

DRAVOUI_API CDlgAutoConvertCfg* CreateBatchCvtCfgDLG(const DravoStringArray* fileTypes, int quirFlag,
                                                     int moveDefault)
{
    if (!dravoui::LanguageLoaded() || !fileTypes || fileTypes->count < 0 ||
        (fileTypes->count > 0 && !fileTypes->items))
        return nullptr;
    std::vector<std::u16string> offered;
    for (int i = 0; i < fileTypes->count; ++i)
        if (const char16_t* type = fileTypes->items[i])
            offered.emplace_back(type);
    dravoui::LoadDefaultTitle();
    return dravoui::NewAutoConvertDialog(quirFlag != 0, moveDefault != 0, std::move(offered));
}

// The template manager comes with a later part of the library; its exports
// already take the default message-box title as the manager's creation does.
static CDlgSettings* TemplateManagerFor(const char16_t* name)
{
    if (!dravoui::LanguageLoaded() || !name)
        return nullptr;
    dravoui::LoadDefaultTitle();
    return nullptr;
}

DRAVOUI_API CDlgSettings* CreateQUIRTemplateManageDLG_EX(const char16_t* name, int, int, FontNamePair*,
                                                         FontNamePair*)
{
    return TemplateManagerFor(name);
}

DRAVOUI_API CSecuritySetupSheet* CreateSecurityDlg(void)
{
    if (!dravoui::LanguageLoaded())
        return nullptr;
    return dravoui::NewSecuritySheet();
}

DRAVOUI_API CDlgSettings* CreateTemplateManageDLG(const char16_t* name, FontNamePair*)
{
    return TemplateManagerFor(name);
}

DRAVOUI_API CDlgSettings* CreateTemplateManageDLG_EX(const char16_t* name, int, FontNamePair*, FontNamePair*)
{
    return TemplateManagerFor(name);
}

DRAVOUI_API void PopOfficeParameterSheet(OfficeParameterBlock* block)
{
    if (block && dravoui::LanguageLoaded())
        dravoui::RunOfficeParameterSheet(*block);
}

DRAVOUI_API void PopWordOptionSheet(WordOptionBlock* block)
{
    if (block && dravoui::LanguageLoaded())
        dravoui::RunWordOptionSheet(*block);
}

DRAVOUI_API void ReleaseBatchCvtCfgDLG(CDlgAutoConvertCfg* dialog) { delete dialog; }

DRAVOUI_API void ReleaseSecurityDlg(CSecuritySetupSheet* sheet) { delete sheet; }

DRAVOUI_API void ReleaseTemplateManageDLG(CDlgSettings* dialog)
{
    if (!dravoui::LanguageLoaded())
        return;
    dravoui::RebuildQuirTemplateMap();
    delete dialog;
}

DRAVOUI_API void SetTPMMessageBoxTitle(const char16_t* title)
{
    if (dravoui::LanguageLoaded())
        dravoui::SetTitle(title);
}
