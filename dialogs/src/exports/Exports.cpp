// The eleven C exports of libDravoUI.so.
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "ManagerDialog.h"
#include "ManagerStart.h"
#include "LibraryFrame.h"
#include "Title.h"
#include "TemplateLists.h"
#include "dravoui/DravoUI.h"
#include "platform/Export.h"

// extern "C" keeps the plain symbol names that callers look up, and default visibility exports
// them even if the library is built with hidden symbols.
#define DRAVOUI_API extern "C" __attribute__((visibility("default")))

DRAVOUI_API CDlgAutoConvertCfg* CreateBatchCvtCfgDLG(const DravoStringArray* fileTypes, int quirFlag,
                                                     int moveDefault)
{
    // An empty array may come with a null items pointer; a negative count, or a positive one
    // without items, is refused.
    if (!dravoui::LanguageLoaded() || !fileTypes || fileTypes->count < 0 ||
        (fileTypes->count > 0 && !fileTypes->items))
        return nullptr;
    std::vector<std::u16string> offered;
    // Null entries are skipped, and the rest are copied, so the caller may free its array once
    // this returns.
    for (int i = 0; i < fileTypes->count; ++i)
        if (const char16_t* type = fileTypes->items[i])
            offered.emplace_back(type);
    dravoui::LoadDefaultTitle();
    return dravoui::NewAutoConvertDialog(quirFlag != 0, moveDefault != 0, std::move(offered));
}

// The template manager of the three exports: the templates of the kind are
// listed first (warning of repeated names, before the default title is set),
// then the first template is chosen and the caller's font lists handed on.
static CDlgSettings* TemplateManagerFor(dravoui::ManagerExport which, const char16_t* name, int quirFlag, int kind,
                                        const FontNamePair* list1, const FontNamePair* list2)
{
    if (!dravoui::LanguageLoaded() || !name)
        return nullptr;
    dravoui::ManagerListing listing = dravoui::ListingFor(which, quirFlag, kind);
    dravoui::NameList names, files;
    if (listing.quir)
        dravoui::ListQuirTemplates(names, files, listing.kind, true);
    else
        dravoui::ListTplTemplates(names, files, true);
    dravoui::LoadDefaultTitle();
    // Works on the names listed above, so the listing has to come first. Without a template to
    // start on, no manager is created.
    std::optional<dravoui::ManagerStart> start = dravoui::InitialTemplate(which, name, quirFlag, kind, names);
    if (!start)
        return nullptr;
    dravoui::ManagerFontLists lists = dravoui::FontListsFor(which, list1, list2);
    return dravoui::NewTemplateManager(start->name, start->quirFlag, start->quirKind, lists.first, lists.second);
}

DRAVOUI_API CDlgSettings* CreateQUIRTemplateManageDLG_EX(const char16_t* name, int quirFlag, int kind,
                                                         FontNamePair* list1, FontNamePair* list2)
{
    return TemplateManagerFor(dravoui::ManagerExport::QuirEx, name, quirFlag, kind, list1, list2);
}

DRAVOUI_API CSecuritySetupSheet* CreateSecurityDlg(void)
{
    if (!dravoui::LanguageLoaded())
        return nullptr;
    return dravoui::NewSecuritySheet();
}

// Has no QUIR side: flag and kind are passed as 0 and the second font list as null.
DRAVOUI_API CDlgSettings* CreateTemplateManageDLG(const char16_t* name, FontNamePair* list1)
{
    return TemplateManagerFor(dravoui::ManagerExport::Tpl, name, 0, 0, list1, nullptr);
}

DRAVOUI_API CDlgSettings* CreateTemplateManageDLG_EX(const char16_t* name, int quirFlag, FontNamePair* list1,
                                                     FontNamePair* list2)
{
    return TemplateManagerFor(dravoui::ManagerExport::TplEx, name, quirFlag, 0, list1, list2);
}

// A null block or a missing language library makes the call return without showing anything, and
// the caller gets no sign of it.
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

// The dialog comes from new, so callers must hand it back here and not free it themselves. Null is
// allowed, since delete ignores it.
DRAVOUI_API void ReleaseBatchCvtCfgDLG(CDlgAutoConvertCfg* dialog) { delete dialog; }

DRAVOUI_API void ReleaseSecurityDlg(CSecuritySetupSheet* sheet) { delete sheet; }

DRAVOUI_API void ReleaseTemplateManageDLG(CDlgSettings* dialog)
{
    // A manager is created only with the language loaded, and LibraryFrame.cpp does not clear that
    // state again, so this early return leaves no dialog behind.
    if (!dravoui::LanguageLoaded())
        return;
    // Runs on every release, also after a cancelled dialog or with a null pointer.
    dravoui::RebuildQuirTemplateMap();
    delete dialog;
}

// A title set here before a dialog is created stays, because LoadDefaultTitle fills in only an
// empty one. Without the language library the call has no effect.
DRAVOUI_API void SetTPMMessageBoxTitle(const char16_t* title)
{
    if (dravoui::LanguageLoaded())
        dravoui::SetTitle(title);
}
