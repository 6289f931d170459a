#pragma once
// CZemFontManager: the process-wide system font manager that ZEM_Initialize
// makes: which face names have a font file, styled faces, substitutions, the
// default face of each character set and the faces registered by callers.
// Strings are UTF-16; out strings are assigned. Face names compare without
// regard to ASCII case. The installed faces come from fontconfig; the state
// is under a reader-writer lock, so any thread may ask.
#include <cstdint>
#include <list>
#include <map>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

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
    // enumeratedFace: a platform::SystemFaceEntry; its full and PostScript
    // names, without empty, all-'?' and repeated entries.
    virtual void ReadFaceNames(const void* enumeratedFace, std::list<CWideString>& names);

    // The fields of a face-list record, terminator included.
    static constexpr size_t kFaceNameUnits = 32;
    static constexpr size_t kFacePathUnits = 260;
    struct FaceFileRecord {
        char16_t faceName[kFaceNameUnits];
        char16_t filePath[kFacePathUnits];
    };

private:
    // ASCII case ignored.
    struct NoCaseLess {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };
    using FaceFileMap = std::map<std::u16string, std::u16string, NoCaseLess>;

    bool ResolveLocked(const std::u16string& name, std::u16string& canonical) const;
    void ApplyStyle(std::u16string& name, int32_t& style) const;
    bool FindStyledLocked(const std::u16string& name, int32_t& style, std::u16string& path) const;
    void AddFace(const std::u16string& key, std::list<std::u16string> alternatives, int32_t style,
                 const std::u16string& family, bool gb2312, bool big5, bool ansi);
    void ChooseDefaults();
    int SlotOf(int32_t charset) const;

    mutable std::shared_mutex m_lock;
    FaceFileMap m_faceFiles;
    FaceFileMap m_collectionFaceFiles;
    std::vector<std::u16string> m_substituteFrom, m_substituteTo;
    std::list<std::u16string> m_preferredFaces;
    std::map<std::u16string, std::list<std::u16string>> m_faceNames;
    std::map<std::pair<std::u16string, int32_t>, std::u16string> m_styledFaces;
    std::list<std::u16string> m_gb2312Faces, m_big5Faces, m_ansiFaces;
    std::list<std::u16string> m_preferredGb2312Faces, m_preferredBig5Faces;
    std::u16string m_defaultFaceName[5], m_defaultFaceFile[5];
    std::vector<FaceFileRecord> m_faceList[3];
};

// The manager ZEM_Initialize made; null outside initialisation.
CZemFontManager* ZemFontManager();
// Makes the process-wide manager and loads it with the fonts below the
// kernel folder and the standard fonts: 0, or 8 without memory.
int32_t CreateZemFontManager(const char16_t* kernelFolder);
void DestroyZemFontManager();
