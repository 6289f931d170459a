#ifndef DRAVOUI_DRAVOUITYPES_H
#define DRAVOUI_DRAVOUITYPES_H
/* The records and dialog interfaces of libDravoUI.so (DravoUI.h declares its
 * exports). Records stay the caller's;
 * a dialog made by a Create export is given back to its Release export.
 *
 * Text is UTF-16 (char16_t); narrow passwords are in the ANSI code page.
 * When the language library (libLangEng.so / libLangChs.so beside this
 * library) cannot be loaded, every export does nothing and returns null. */
#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A list of UTF-16 strings (the file types of the automatic conversion). */
typedef struct DravoStringArray {
    const char16_t* const* items; /* count zero-terminated strings */
    int32_t count;
} DravoStringArray;

/* A node of the caller's font-name lists (ANSI texts). */
typedef struct FontNamePair {
    const char* key;
    const char* value;
    struct FontNamePair* next;
} FontNamePair;

/* Word option sheet: check boxes 11028, 11029, 11030; the fourth is kept. */
typedef struct WordOptionBlock {
    int32_t first;
    int32_t second;
    int32_t third;
    int32_t fourth;
} WordOptionBlock;

/* Office parameter sheet: the value is kept; the name is the QUIR template. */
typedef struct OfficeParameterBlock {
    int32_t value;
    char16_t templateName[260];
} OfficeParameterBlock;

/* Passwords handed back by the security sheet are at most this many bytes,
 * terminator included; the caller's buffers must hold that much. Longer
 * passwords given at set-up are cut to it at a character boundary. */
#define DRAVO_PASSWORD_BUFFER_BYTES 64

#ifdef __cplusplus
}
static_assert(sizeof(WordOptionBlock) == 16, "WordOptionBlock is 16 bytes");
static_assert(sizeof(OfficeParameterBlock) == 524, "OfficeParameterBlock is 524 bytes");
#else
_Static_assert(sizeof(WordOptionBlock) == 16, "WordOptionBlock is 16 bytes");
_Static_assert(sizeof(OfficeParameterBlock) == 524, "OfficeParameterBlock is 524 bytes");
#endif

#ifdef __cplusplus
/* The dialogs the Create exports return. */
class IDravoDialog
{
public:
    virtual ~IDravoDialog() = default;
    /* Runs the dialog modally: 1 OK, 2 Cancel, -1 when it cannot be shown. */
    virtual int DoModal() = 0;
};

class CDlgAutoConvertCfg : public IDravoDialog
{
};

class CSecuritySetupSheet : public IDravoDialog
{
public:
    virtual void SetZIDSecurity(const char* user, const char* admin, int p1, int p2, int p3,
                                int p4, int randomFlag) = 0;
    /* Buffers of DRAVO_PASSWORD_BUFFER_BYTES; any pointer may be null. */
    virtual void GetZIDSecurity(char* user, char* admin, int* p1, int* p2, int* p3, int* p4,
                                int* randomFlag) = 0;
    virtual void SetQUIRSecurity(const char* user, const char* admin, int p1, int p2, int p3,
                                 int p4, int p5, int p6, int p7, int p8) = 0;
    virtual void GetQUIRSecurity(char* user, char* admin, int* p1, int* p2, int* p3, int* p4,
                                 int* p5, int* p6, int* p7, int* p8) = 0;
};

/* The template manager (made by a later part of the library). */
class CDlgSettings : public IDravoDialog
{
public:
    virtual int IsChanged() = 0;
    virtual const char16_t* GetSelectedTemplateName() = 0;
};
#else
typedef struct CDlgAutoConvertCfg CDlgAutoConvertCfg;
typedef struct CSecuritySetupSheet CSecuritySetupSheet;
typedef struct CDlgSettings CDlgSettings;
#endif

#endif
