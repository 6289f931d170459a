#ifndef DRAVOUI_DRAVOUI_H
#define DRAVOUI_DRAVOUI_H
/* The settings-dialog library libDravoUI.so: its eleven C exports. The
 * records and dialog interfaces they exchange are in DravoUITypes.h.
 *
 * When the language library (libLangEng.so / libLangChs.so beside this
 * library) cannot be loaded, every export does nothing and returns null;
 * null records, arrays and names do nothing either. */
#include "dravoui/DravoUITypes.h"

#ifdef __cplusplus
extern "C" {
#endif
CDlgAutoConvertCfg* CreateBatchCvtCfgDLG(const DravoStringArray* fileTypes, int quirFlag,
                                         int moveDefault);
CDlgSettings* CreateQUIRTemplateManageDLG_EX(const char16_t* name, int quirFlag, int kind,
                                             FontNamePair* list1, FontNamePair* list2);
CSecuritySetupSheet* CreateSecurityDlg(void);
CDlgSettings* CreateTemplateManageDLG(const char16_t* name, FontNamePair* list1);
CDlgSettings* CreateTemplateManageDLG_EX(const char16_t* name, int quirFlag,
                                         FontNamePair* list1, FontNamePair* list2);
void PopOfficeParameterSheet(OfficeParameterBlock* block);
void PopWordOptionSheet(WordOptionBlock* block);
void ReleaseBatchCvtCfgDLG(CDlgAutoConvertCfg* dialog);
void ReleaseSecurityDlg(CSecuritySetupSheet* sheet);
void ReleaseTemplateManageDLG(CDlgSettings* dialog);
void SetTPMMessageBoxTitle(const char16_t* title);
#ifdef __cplusplus
}
#endif

#endif
