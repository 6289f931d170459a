/* Opens the template manager of libDravoUI.so through its exports, as a C
 * caller does, and prints what the caller reads back:
 *   dravoui_manager_harness <lib> quir <kind> <name> | tpl <name>
 * prints "manager <DoModal result> <IsChanged> [<selected name>]". The
 * dialog's operations are called through its table of virtual functions
 * (slot 2 DoModal, 3 IsChanged, 4 GetSelectedTemplateName, after the two
 * destructor slots), as a C caller of the C++ interface must. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dravoui/DravoUI.h"

typedef CDlgSettings* (*CreateQuir)(const char16_t*, int, int, FontNamePair*, FontNamePair*);
typedef CDlgSettings* (*CreateTpl)(const char16_t*, FontNamePair*);
typedef void (*Release)(CDlgSettings*);
typedef int (*IntMethod)(void*);
typedef const char16_t* (*NameMethod)(void*);

static void Widen(const char* text, char16_t* out, size_t size)
{
    size_t i = 0;
    for (; text[i] && i + 1 < size; ++i)
        out[i] = (char16_t)(unsigned char)text[i];
    out[i] = 0;
}

static void* Slot(CDlgSettings* dialog, int index)
{
    void** table = *(void***)dialog;
    return table[index];
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    CreateQuir createQuir = (CreateQuir)dlsym(library, "CreateQUIRTemplateManageDLG_EX");
    CreateTpl createTpl = (CreateTpl)dlsym(library, "CreateTemplateManageDLG");
    Release release = (Release)dlsym(library, "ReleaseTemplateManageDLG");
    if (!createQuir || !createTpl || !release)
        return 3;
    char16_t name[260];
    CDlgSettings* dialog = NULL;
    if (strcmp(argv[2], "quir") == 0 && argc >= 5) {
        Widen(argv[4], name, 260);
        dialog = createQuir(name, 1, atoi(argv[3]), NULL, NULL);
    } else {
        Widen(argv[3], name, 260);
        dialog = createTpl(name, NULL);
    }
    if (!dialog) {
        printf("manager none\n");
        release(NULL);
        return 0;
    }
    int result = ((IntMethod)Slot(dialog, 2))(dialog);
    int changed = ((IntMethod)Slot(dialog, 3))(dialog);
    const char16_t* selected = ((NameMethod)Slot(dialog, 4))(dialog);
    printf("manager %d %d [", result, changed);
    for (; selected && *selected; ++selected)
        putchar(*selected < 0x80 ? (char)*selected : '?');
    printf("]\n");
    fflush(stdout);
    release(dialog);
    return 0;
}
