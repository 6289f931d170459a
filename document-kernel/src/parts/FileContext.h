#pragma once
// CQuirFileContext: the state shared by every node of one opened document (or
// of the file-level parts): the packages, version and subset with their
// schema, the security object and key information, the diagnostics log, the
// object-ID counter, the default unit, the font cache, the part namer and
// the set of modified parts (the part nodes the next save writes, in the
// order they were first changed). No lock: callers hold the file's or the
// document's lock.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/WideString.h"

class CQuirDocSecurity;
class CQuirDocument;
class CQuirForms;
class CQuirKind29;
class CQuirNode;
class CQuirPartNameRegistry;
class CQuirReflowStory;
class CQuirSchema;
class CQuirDiagnostics;
class IXdaPackage;
class CXmlDomDocument;
class CZemFontCache;
class IEosStream;
class IXmlSaxHandler;
class CSxcPartReader;

// The key an item is read or written with; empty (null key, length 0, no
// method) reads and writes without one.
struct QuirKeyInfo {
    const uint8_t* keyBytes = nullptr;
    int32_t keyLength = 0;
    CWideString method;  // "AES-128-CTR", ...

    bool HasKey() const { return keyBytes && keyLength != 0; }
};

class CQuirFileContext {
public:
    CQuirFileContext();
    explicit CQuirFileContext(const char16_t* resourceFolder);
    ~CQuirFileContext();
    CQuirFileContext(const CQuirFileContext&) = delete;
    CQuirFileContext& operator=(const CQuirFileContext&) = delete;

    // Adds the part once; a part already in the set keeps its place.
    void AddModifiedPart(CQuirNode* part)
    {
        if (!IsPartModified(part))
            m_modifiedParts.push_back(part);
    }
    void RemoveModifiedPart(CQuirNode* part)
    {
        m_modifiedParts.erase(std::remove(m_modifiedParts.begin(), m_modifiedParts.end(), part),
                              m_modifiedParts.end());
    }
    bool IsPartModified(const CQuirNode* part) const
    {
        return std::find(m_modifiedParts.begin(), m_modifiedParts.end(), part) != m_modifiedParts.end();
    }
    const std::vector<CQuirNode*>& GetModifiedParts() const { return m_modifiedParts; }

    // The highest object ID in use (MaxUnitID), 0 before it is set;
    // temporary IDs of new objects are negative and written as MaxUnitID - ID.
    int32_t GetMaxUnitID() const { return m_maxUnitId; }
    void SetMaxUnitID(int32_t id)
    {
        m_maxUnitId = id;
        m_hasCounter = true;
    }
    // The last temporary ID handed out (0, -1, -2, ...).
    int32_t GetNextTemporaryID() const { return m_nextTemporaryId; }
    // Added to every object ID as it is written (after a temporary ID is
    // mapped past MaxUnitID), while this document's parts are copied into
    // another document.
    int32_t GetCopyIdOffset() const { return m_copyIdOffset; }
    void SetCopyIdOffset(int32_t offset) { m_copyIdOffset = offset; }
    // Every part is written on the next save (the encryption changed).
    bool GetRewriteAll() const { return m_rewriteAll; }
    void SetRewriteAll(bool all) { m_rewriteAll = all; }
    // A save into another package keeps the parts' modified flags.
    bool IsWritingSecondPackage() const { return m_secondPackage; }
    void SetWritingSecondPackage(bool second) { m_secondPackage = second; }

    // Construction and binding.
    int32_t EnsureOpenMarker();
    void ReleaseOpenMarker();
    int32_t AttachPackage(IXdaPackage* package);
    void DestroyPartNamer();
    void SetVersionAndSubset(int32_t version, int32_t subset);
    int32_t GetVersion() const;
    int32_t GetSubset() const;
    CQuirSchema* GetSchema() const;
    bool HasInnerPackage() const;
    void SetInnerPackage(IXdaPackage* package);
    // The inner package while a save into a new file runs, else the outer one.
    IXdaPackage* GetPackage() const;
    CQuirPartNameRegistry* GetPartNamer() const;
    void SetCheckMode(bool check);
    bool GetCheckMode() const;

    // Object IDs: 1.0 documents take temporary IDs -1, -2, ...
    int32_t NextUnitID();
    int32_t NewObjectID();
    void FoldTemporaryIDs();

    // Units: millimetres per coordinate unit (0.1 for 0, tiny or negative values).
    void SetDefaultUnit(double unit);
    double GetDefaultUnit() const;
    double PointsToUnits(double points) const;

    // Key information: readers use the first two, writers the last two.
    QuirKeyInfo GetKeyInfo() const;
    QuirKeyInfo GetItemKeyInfo(const char16_t* itemPath, int32_t segment) const;
    CQuirDocSecurity* GetDefaultSecurity() const;
    QuirKeyInfo GetDefaultKeyInfo() const;
    QuirKeyInfo GetDefaultItemKeyInfo(const char16_t* itemPath, int32_t segment) const;
    CQuirDocSecurity* GetSecurity() const;
    void SetSecurity(CQuirDocSecurity* security);

    // Item I/O: writes go to GetPackage, reads to the outer package. Storage
    // modes 1, 2 or 255 (XML parts 2).
    int32_t WriteItemStream(int32_t mode, const QuirKeyInfo& key, const char16_t* itemPath, IEosStream* stream);
    int32_t WriteItemFromFile(const QuirKeyInfo& key, const char16_t* itemPath, const char16_t* filePath);
    int32_t WriteItemData(int32_t mode, const QuirKeyInfo& key, const char16_t* itemPath, const void* data,
                          int64_t length);
    int32_t WriteItemXml(CXmlDomDocument* dom, const char16_t* itemPath, const QuirKeyInfo& key, int32_t mode);
    int32_t ReadItemStream(const QuirKeyInfo& key, const char16_t* itemPath, IEosStream** stream);
    // A new[] buffer the caller deletes; null and 0 on failure.
    int32_t ReadItem(const QuirKeyInfo& key, const char16_t* itemPath, uint8_t** buffer, int64_t* length);

    // Parts through a SAX handler (binary XML decoded, items decrypted).
    int32_t OpenPartStream(const QuirKeyInfo& key, const char16_t* itemPath, IXmlSaxHandler* content,
                           IXmlSaxHandler* errors);
    int32_t ParsePart(const char16_t* itemPath, IXmlSaxHandler* content, IXmlSaxHandler* errors);
    // With `keep`, the page references of every part parsed to its end are
    // kept by path, so that ScanStoredPageRefs need not read it again (a
    // book that is only copied from); a write forgets them.
    void KeepPageRefs(bool keep);
    // The kept references of `itemPath` appended to the lists; false when none are kept.
    bool FindKeptPageRefs(const char16_t* itemPath, std::vector<int32_t>& numbers, std::vector<int32_t>& ids) const;

    // The document's reflow story (not owned; a story binds itself when it
    // loads and unbinds when destroyed). ResetStory has it load its page
    // items again (the access level rose); CompleteStoryLoad has it load
    // every item before it is edited.
    void SetStory(CQuirReflowStory* story) { m_story = story; }
    CQuirReflowStory* GetStory() const { return m_story; }
    void ResetStory();
    void CompleteStoryLoad();

    // Modified nodes (adapters marked modified).
    void MarkModified(CQuirNode* node);
    void UnmarkModified(CQuirNode* node);

    // Font cache (CZemFontCache::EnsureCreated makes it).
    CZemFontCache* GetFontCache() const;
    void SetFontCache(CZemFontCache* cache);
    void DestroyFontCache();

    CQuirDiagnostics* GetDiagnostics();
    CQuirDocument* GetDocument() const;
    void SetDocument(CQuirDocument* document);
    CQuirForms* GetForms() const;
    void SetForms(CQuirForms* forms);
    // The file's form data (values bound to control names); its owner keeps
    // it alive while it is set here. Null without one.
    CQuirKind29* GetFormData() const { return m_formData; }
    void SetFormData(CQuirKind29* data) { m_formData = data; }
    const CWideString& GetResourceFolder() const;

    // Page numbers as the stored parts give them, mapped to the document's
    // numbering after pages were removed: writers that carry stored elements
    // apply it until the parts are stored again. Numbers at or after `from`
    // move by `delta`, in the order the shifts were added.
    void AddPageShift(int32_t from, int32_t delta) { m_pageShifts.push_back({from, delta}); }
    int32_t MapStoredPageNumber(int32_t page) const
    {
        for (const PageShift& shift : m_pageShifts)
            if (page >= shift.from)
                page += shift.delta;
        return page;
    }
    bool HasPageShifts() const { return !m_pageShifts.empty(); }
    void ClearPageShifts()
    {
        m_pageShifts.clear();
        ++m_pageShiftRound;
    }
    // Counts the clears: a model renumbered in a round is not renumbered again.
    int32_t GetPageShiftRound() const { return m_pageShiftRound; }

    // Font ID -> (glyph index -> glyph index written) for the fonts a save
    // embeds as subsets: set while the parts are written, else null. The
    // text unit writer writes glyph indices through it.
    using GlyphRenumbering = std::map<int32_t, std::map<uint32_t, uint32_t>>;
    void SetGlyphRenumbering(const GlyphRenumbering* renumbering) { m_glyphRenumbering = renumbering; }
    const GlyphRenumbering* GetGlyphRenumbering() const { return m_glyphRenumbering; }

private:
    struct PageShift {
        int32_t from;
        int32_t delta;
    };
    std::vector<PageShift> m_pageShifts;
    struct KeptPageRefs {
        std::vector<int32_t> numbers;
        std::vector<int32_t> ids;
    };
    std::map<std::u16string, KeptPageRefs, std::less<>> m_keptPageRefs;
    bool m_keepPageRefs = false;
    int32_t m_pageShiftRound = 0;
    const GlyphRenumbering* m_glyphRenumbering = nullptr;

    // The binary-XML reader of this package's schema, made on first need.
    CSxcPartReader* BinaryReader();

    std::vector<CQuirNode*> m_modifiedParts;
    std::vector<CQuirNode*> m_modifiedNodes;
    CWideString m_resourceFolder;
    CWideString m_schemaPath;
    std::unique_ptr<CSxcPartReader> m_binary;
    IXdaPackage* m_outerPackage = nullptr;
    IXdaPackage* m_innerPackage = nullptr;
    std::unique_ptr<CQuirPartNameRegistry> m_partNamer;
    std::unique_ptr<char> m_openMarker;
    CQuirDocument* m_document = nullptr;
    CQuirReflowStory* m_story = nullptr;
    CQuirForms* m_forms = nullptr;
    CQuirKind29* m_formData = nullptr;
    CZemFontCache* m_fontCache = nullptr;
    CQuirDocSecurity* m_security = nullptr;
    CQuirSchema* m_schema = nullptr;
    std::unique_ptr<CQuirDiagnostics> m_diagnostics;
    double m_defaultUnit = 0.1;
    double m_pointsToUnits = 0.35277777777777775 / 0.1;
    int32_t m_version = 0x100;
    int32_t m_subset = 16;
    int32_t m_nextTemporaryId = 0;
    bool m_checkMode = false;
    bool m_hasCounter = false;
    int32_t m_maxUnitId = 0;
    int32_t m_copyIdOffset = 0;
    bool m_rewriteAll = false;
    bool m_secondPackage = false;
};
