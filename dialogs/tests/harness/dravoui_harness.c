/* Loads libDravoUI.so by the path given, from whatever working folder it is
 * started in, and calls every export with null arguments (and, with "full",
 * the Create/Release pairs). Prints "language: eng|chs|none" from the
 * libraries mapped into the process, then "ok". Exit status 0 on success. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

#include "dravoui/DravoUI.h"

/* Expects a local named library and, for each export, a matching _type typedef and _fn variable.
   It contains a return, so a missing export ends the calling function with 1. It expands to
   several statements and can't serve as the body of an unbraced if. */
#define LOOKUP(name) \
    name##_fn = (name##_type)dlsym(library, #name); \
    if (!name##_fn) { fprintf(stderr, "missing export %s\n", #name); return 1; }

/* The names matter: LOOKUP builds each one from the export name plus _type. The signatures are
   repeated by hand and dlsym checks none of them, so a changed export has to be changed here too. */
typedef CDlgAutoConvertCfg* (*CreateBatchCvtCfgDLG_type)(const DravoStringArray*, int, int);
typedef CDlgSettings* (*CreateQUIRTemplateManageDLG_EX_type)(const char16_t*, int, int, FontNamePair*, FontNamePair*);
typedef CSecuritySetupSheet* (*CreateSecurityDlg_type)(void);
typedef CDlgSettings* (*CreateTemplateManageDLG_type)(const char16_t*, FontNamePair*);
typedef CDlgSettings* (*CreateTemplateManageDLG_EX_type)(const char16_t*, int, FontNamePair*, FontNamePair*);
typedef void (*PopOfficeParameterSheet_type)(OfficeParameterBlock*);
typedef void (*PopWordOptionSheet_type)(WordOptionBlock*);
typedef void (*ReleaseBatchCvtCfgDLG_type)(CDlgAutoConvertCfg*);
typedef void (*ReleaseSecurityDlg_type)(CSecuritySetupSheet*);
typedef void (*ReleaseTemplateManageDLG_type)(CDlgSettings*);
typedef void (*SetTPMMessageBoxTitle_type)(const char16_t*);

/* Reads the kernel's list of files mapped into this process, so it shows which language library
   was really loaded. It has to run after dlopen. "none" means neither library is mapped, "unknown"
   that the list couldn't be opened. */
static const char* MappedLanguage(void)
{
    FILE* maps = fopen("/proc/self/maps", "r");
    char line[4096];
    const char* found = "none";
    if (!maps)
        return "unknown";
    while (fgets(line, sizeof line, maps)) {
        /* The leading slash ties the match to the start of a file name. A library has several
           mappings, so the same answer is set repeatedly; if both were mapped, the later line
           would win. */
        if (strstr(line, "/libLangEng.so"))
            found = "eng";
        else if (strstr(line, "/libLangChs.so"))
            found = "chs";
    }
    fclose(maps);
    return found;
}

int main(int argc, char** argv)
{
    /* Status 2 is kept for wrong usage; the failures below return 1. */
    if (argc < 2) {
        fprintf(stderr, "usage: dravoui_harness <libDravoUI.so> [full]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    /* Each variable is named for its export plus _fn, as LOOKUP needs. */
    CreateBatchCvtCfgDLG_type CreateBatchCvtCfgDLG_fn;
    CreateQUIRTemplateManageDLG_EX_type CreateQUIRTemplateManageDLG_EX_fn;
    CreateSecurityDlg_type CreateSecurityDlg_fn;
    CreateTemplateManageDLG_type CreateTemplateManageDLG_fn;
    CreateTemplateManageDLG_EX_type CreateTemplateManageDLG_EX_fn;
    PopOfficeParameterSheet_type PopOfficeParameterSheet_fn;
    PopWordOptionSheet_type PopWordOptionSheet_fn;
    ReleaseBatchCvtCfgDLG_type ReleaseBatchCvtCfgDLG_fn;
    ReleaseSecurityDlg_type ReleaseSecurityDlg_fn;
    ReleaseTemplateManageDLG_type ReleaseTemplateManageDLG_fn;
    SetTPMMessageBoxTitle_type SetTPMMessageBoxTitle_fn;
    LOOKUP(CreateBatchCvtCfgDLG)
    LOOKUP(CreateQUIRTemplateManageDLG_EX)
    LOOKUP(CreateSecurityDlg)
    LOOKUP(CreateTemplateManageDLG)
    LOOKUP(CreateTemplateManageDLG_EX)
    LOOKUP(PopOfficeParameterSheet)
    LOOKUP(PopWordOptionSheet)
    LOOKUP(ReleaseBatchCvtCfgDLG)
    LOOKUP(ReleaseSecurityDlg)
    LOOKUP(ReleaseTemplateManageDLG)
    LOOKUP(SetTPMMessageBoxTitle)

    printf("language: %s\n", MappedLanguage());

    /* Null records, arrays, names and dialogs. */
    if (CreateBatchCvtCfgDLG_fn(NULL, 0, 0) || CreateBatchCvtCfgDLG_fn(NULL, 1, 1)) {
        fprintf(stderr, "CreateBatchCvtCfgDLG(NULL) gave a dialog\n");
        return 1;
    }
    /* The array itself is valid but claims three items behind a null pointer, a case that a null
       test on the array alone would let through. */
    DravoStringArray broken = {NULL, 3};
    if (CreateBatchCvtCfgDLG_fn(&broken, 0, 0)) {
        fprintf(stderr, "CreateBatchCvtCfgDLG with null items gave a dialog\n");
        return 1;
    }
    /* All three have to return null; the first that gives a dialog stops the run. */
    if (CreateTemplateManageDLG_fn(NULL, NULL) || CreateTemplateManageDLG_EX_fn(NULL, 1, NULL, NULL) ||
        CreateQUIRTemplateManageDLG_EX_fn(NULL, 1, 2, NULL, NULL)) {
        fprintf(stderr, "a template manager export gave a dialog for a null name\n");
        return 1;
    }
    /* These calls return nothing, so the check is that the process survives them and gets as far
       as printing "ok". */
    PopOfficeParameterSheet_fn(NULL);
    PopWordOptionSheet_fn(NULL);
    ReleaseBatchCvtCfgDLG_fn(NULL);
    ReleaseSecurityDlg_fn(NULL);
    ReleaseTemplateManageDLG_fn(NULL);
    SetTPMMessageBoxTitle_fn(NULL);
    /* A real title after the null one exercises the normal path as well. */
    SetTPMMessageBoxTitle_fn(u"Title");

    /* Without a display the sheets do nothing and leave their records. */
    WordOptionBlock word = {0, 1, 0, 7};
    PopWordOptionSheet_fn(&word);
    /* Compares every field with its starting value, since the caller's own record is passed and a
       sheet could write into it. */
    if (word.first != 0 || word.second != 1 || word.third != 0 || word.fourth != 7) {
        fprintf(stderr, "the Word option block changed\n");
        return 1;
    }
    OfficeParameterBlock office = {5, u"QUIR"};
    PopOfficeParameterSheet_fn(&office);
    /* Checks the number and only the first letter of the name, enough to notice a cleared or
       replaced name that starts differently. */
    if (office.value != 5 || office.templateName[0] != u'Q') {
        fprintf(stderr, "the Office parameter block changed\n");
        return 1;
    }

    CSecuritySetupSheet* sheet = CreateSecurityDlg_fn();
    /* The array borrows these strings, and both stay in scope until the dialog is released. */
    const char16_t* types[] = {u"*.pdf", u"*.txt"};
    DravoStringArray offered = {types, 2};
    CDlgAutoConvertCfg* dialog = CreateBatchCvtCfgDLG_fn(&offered, 0, 1);
    /* Null is reported and not treated as a failure, so the reader of the output decides which
       answer fits the run. Either answer can go to the release exports, which were called with
       null above. */
    printf("security sheet: %s\n", sheet ? "made" : "null");
    printf("batch dialog: %s\n", dialog ? "made" : "null");
    ReleaseSecurityDlg_fn(sheet);
    ReleaseBatchCvtCfgDLG_fn(dialog);
    /* Comes after both releases, because the export pointers are invalid once the library is
       unloaded. */
    dlclose(library);
    printf("ok\n");
    return 0;
}
