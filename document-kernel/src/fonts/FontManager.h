#pragma once
// CZemFontManager: the process-wide system font manager that ZEM_Initialize
// makes: which face names have a font file, styled faces, substitutions, the
// default face of each character set and the faces registered by callers.
// Strings are UTF-16; out strings are assigned. Face names compare without
// regard to ASCII case.
#include <cstdint>
#include <list>

#include "base/WideString.h"

struct FontFaceRecord;

class CZemFontManager {
public:
    CZemFontManager();
    virtual ~CZemFontManager();
    CZemFontManager(const CZemFontManager&) = delete;
    CZemFontManager& operator=(const CZemFontManager&) = delete;

    // Style bits: 1 bold, 2 italic, 0x10 heavy.
    virtual bool ResolveStyledFaceName(const char16_t* name, int32_t& style, CWideString& face);
    virtual bool ResolveFaceName(const char16_t* name, CWideString& face);
    virtual bool IsPreferredFace(const char16_t* name);
    virtual void AddSubstitute(const char16_t* from, const char16_t* to);
    virtual bool GetSubstitute(const char16_t* name, CWideString& substitute);
    // A known face whose name occurs in the text.
    virtual bool FindFaceInText(const char16_t* text, CWideString& face);
    // 0, 134 or 136.
    virtual int32_t GetFaceCharset(const char16_t* name);
    // The kernel's own fonts below `kernelFolder`, the standard fonts when asked.
    virtual void LoadFonts(const char16_t* kernelFolder, bool withStandardFonts);
    virtual bool FindStyledFaceFile(const char16_t* name, int32_t& style, CWideString& path);
    virtual bool FindFaceFile(const char16_t* name, CWideString& path);
    virtual bool ReadNameMap(const char16_t* faceName, std::list<CWideString>& names);
    // Records of a 32-character face name and a 260-character path; the
    // buffer is the manager's.
    virtual void GetFaceFileList(void*& records, uint16_t& count, int32_t charset, bool enumeratedOnly);
    virtual bool RegisterFaceFile(const char16_t* faceName, const char16_t* filePath);
    virtual bool RegisterFace(const FontFaceRecord* face);
    virtual bool SetDefaultFace(const char16_t* name, int32_t charset);
    virtual const char16_t* GetDefaultFaceName(int32_t charset);
    virtual const char16_t* GetDefaultFaceFile(int32_t charset);
    virtual void ReadFaceNames(const void* enumeratedFace, std::list<CWideString>& names);
};

// The manager ZEM_Initialize made; null outside initialisation.
CZemFontManager* ZemFontManager();
