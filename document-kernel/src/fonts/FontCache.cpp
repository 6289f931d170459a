// CZemFontCache: lifetime, registration, face loading, selection, character
// mapping and face-level metrics over FreeType's cache manager.
#include <ft2build.h>
#include FT_LCD_FILTER_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "fonts/FontCacheState.h"
#include "fonts/FontManager.h"
#include "fonts/FontResources.h"
#include "fonts/GsubVertCollector.h"
#include "platform/CodePage.h"
#include "zem/ZemResult.h"

namespace {

using FaceList = std::vector<std::unique_ptr<CZemCachedFace>>;

char16_t CacheFoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool CacheNameEqualsNoCase(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return false;
    // The loop stops at the end of the shorter name, so the last comparison is true only if both
    // ended together: "Arial" and "Arial Black" differ. A null name equals nothing, not even
    // another null.
    for (; *a && *b; ++a, ++b)
        if (CacheFoldAscii(*a) != CacheFoldAscii(*b))
            return false;
    return *a == *b;
}

std::string CacheUtf8(const char16_t* text)
{
    return text ? platform::Utf16ToUtf8(text).value_or(std::string()) : std::string();
}

CWideString CacheWide(const char* text)
{
    if (!text)
        return CWideString();
    std::u16string wide = platform::Utf8ToUtf16(text).value_or(std::u16string());
    return CWideString(wide.c_str());
}

// The encoding of a character-map type: 0 symbol, 1 Unicode, 2 Shift-JIS,
// 3 GB2312, 4 Big5; any other selects none.
FT_Encoding EncodingOfCharmapType(int32_t type)
{
    switch (type) {
    case 0: return FT_ENCODING_MS_SYMBOL;
    case 1: return FT_ENCODING_UNICODE;
    case 2: return FT_ENCODING_SJIS;
    case 3: return FT_ENCODING_PRC;
    case 4: return FT_ENCODING_BIG5;
    default: return FT_ENCODING_NONE;
    }
}

// Faces whose hinting is their own although FreeType does not know them.
bool HasTrickyName(const char16_t* name)
{
    // Matched as case-sensitive parts of the name, so "PMingLiU-ExtB" counts through "MingLiU".
    static const char16_t* const kNames[] = {u"DFKaiShu", u"DFKaiSho-SB", u"DFKai-SB", u"HuaTianSongTi?",
                                             u"MingLiU",  u"PMingLiU",    u"MingLi43", u"\u7D30\u660E\u9AD4",
                                             u"\u707F\uE80B\u7830"};
    if (!name)
        return false;
    std::u16string text(name);
    for (const char16_t* part : kNames)
        if (text.find(part) != std::u16string::npos)
            return true;
    return false;
}

// The process-wide default faces, under their own lock.
struct DefaultFaceRecord {
    int32_t id;
    char16_t name[260];
};
std::shared_mutex g_defaultFaceLock;
DefaultFaceRecord g_defaultFaces[3] = {
    {kZemDefaultAnsiId, u"Arial"}, {kZemDefaultGbId, u"SimSun"}, {kZemDefaultBig5Id, u"MingLiu"}};

int32_t DefaultSlotOfCharset(int32_t charset)
{
    // The slot indexes g_defaultFaces and is also subtracted from kZemDefaultAnsiId in
    // SetDefaultFaceForCharset, so the order of the slots and the values of the three default IDs
    // have to stay in step.
    return charset == 0 ? 0 : charset == 134 ? 1 : charset == 136 ? 2 : -1;
}

CWideString DefaultFaceNameOfId(int32_t id)
{
    std::shared_lock<std::shared_mutex> lock(g_defaultFaceLock);
    for (const DefaultFaceRecord& record : g_defaultFaces)
        if (record.id == id)
            return CWideString(record.name);
    return CWideString(u"Arial");
}

}  // namespace

// FreeType's face requester: reopens a face record's face.
static FT_Error ZemRequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    // The face ID is the address of the record itself. A record must therefore stay at that
    // address, with its path or data intact, until FTC_Manager_RemoveFaceID or FTC_Manager_Done
    // has run, because the manager may close a face and ask for it again at any lookup.
    auto* record = static_cast<CZemCachedFace*>(faceId);
    FT_Error error = record->fromFile
                         ? FT_New_Face(library, record->path.c_str(), record->faceIndex, face)
                         : FT_New_Memory_Face(library, record->data, FT_Long(record->size), record->faceIndex, face);
    if (error)
        return error;
    // A reopened face starts with FreeType's default character map, so the recorded one is set
    // again here. A failure to set it does not fail the request.
    if (record->charmapIndex >= 0 && record->charmapIndex < (*face)->num_charmaps)
        FT_Set_Charmap(*face, (*face)->charmaps[record->charmapIndex]);
    return 0;
}

CZemFontCache::CZemFontCache() : m_state(new State)
{
    RWLock_Create(&m_state->lock);
    // The allocation may yield null; users of the converter test for that, and without it no face
    // is marked as an EU font.
    m_state->converter.reset(new (std::nothrow) CZemEUConverter);
}

CZemFontCache::~CZemFontCache()
{
    Release();
    RWLock_Destroy(m_state->lock);
}

void CZemFontCache::SetResourceDir(const char16_t* folder)
{
    if (m_state->converter && folder)
        m_state->converter->SetResourceDir(folder);
}

RWLock* CZemFontCache::GetLock() { return m_state->lock; }

int32_t CZemFontCache::Init()
{
    RWLockScope scope(m_state->lock, RWLockExclusive);
    State& s = *m_state;
    if (s.initialised)
        return 0;
    if (FT_Init_FreeType(&s.library) != 0)
        return 1;
    // The manager keeps at most 6 faces and 15 sizes open and about 2,000,000 bytes of cached
    // data. The three caches belong to it and are created after it.
    if (FTC_Manager_New(s.library, 6, 15, 2000000, ZemRequestFace, nullptr, &s.manager) != 0 ||
        FTC_CMapCache_New(s.manager, &s.cmapCache) != 0 || FTC_ImageCache_New(s.manager, &s.imageCache) != 0 ||
        FTC_SBitCache_New(s.manager, &s.sbitCache) != 0)
        return 1;
    // FreeType reports an error here when it was built without LCD filtering, so the result tells
    // whether the filter can be used; it does not fail Init.
    s.lcdAvailable = FT_Library_SetLcdFilter(s.library, FT_LCD_FILTER_LIGHT) == 0;
    s.encoding = FT_ENCODING_UNICODE;
    s.hinting = 1;
    s.antialias = 1;
    s.embeddedBitmaps = 0;
    s.scaled = 1;
    s.forceAutohint = 0;
    s.lcdMode = 0;
    s.initialised = true;
    return 0;
}

int32_t CZemFontCache::Release()
{
    RWLockScope scope(m_state->lock, RWLockExclusive);
    State& s = *m_state;
    if (!s.library)
        return 1;
    // The order matters: the manager closes its faces while the records they were opened from, and
    // the font data these keep alive, still exist. Its caches go with it, so their pointers are
    // only reset below. The library goes last.
    if (s.manager)
        FTC_Manager_Done(s.manager);
    s.faces.clear();
    FT_Done_FreeType(s.library);
    s.manager = nullptr;
    s.cmapCache = nullptr;
    s.imageCache = nullptr;
    s.sbitCache = nullptr;
    s.library = nullptr;
    s.current = nullptr;
    s.currentId = -1;
    s.initialised = false;
    return 0;
}

void CZemFontCache::RegisterFontResource(int32_t fontId, CQuirFont* font)
{
    std::lock_guard<std::mutex> guard(m_state->resourceGuard);
    // emplace keeps an earlier entry, so a second Font under the same ID is ignored until the
    // first one is forgotten.
    if (font)
        m_state->fontResources.emplace(fontId, font);
}

CQuirFont* CZemFontCache::FindFontResource(int32_t fontId) const
{
    std::lock_guard<std::mutex> guard(m_state->resourceGuard);
    auto found = m_state->fontResources.find(fontId);
    return found == m_state->fontResources.end() ? nullptr : found->second;
}

// Drops a face record and its face in the cache manager.
static void ZemDropFace(CZemFontCache::State& s, int32_t fontId)
{
    auto found = s.faces.find(fontId);
    if (found != s.faces.end()) {
        // The manager knows the face by the record's address and may still read the record's data,
        // so it has to let go before the record is erased.
        if (s.manager)
            FTC_Manager_RemoveFaceID(s.manager, found->second.get());
        if (s.current == found->second.get())
            s.current = nullptr;
        s.faces.erase(found);
    }
    // Forgetting that the ID was missing lets the next SelectFont try to load it again.
    s.missingIds.erase(fontId);
    if (s.currentId == fontId)
        s.currentId = -1;
}

void CZemFontCache::RemoveFont(int32_t fontId)
{
    RWLockScope scope(m_state->lock, RWLockExclusive);
    ZemDropFace(*m_state, fontId);
}

void CZemFontCache::RemoveFontResource(int32_t fontId) { ForgetFontResource(fontId, nullptr); }

void CZemFontCache::ForgetFontResource(int32_t fontId, const CQuirFont* font)
{
    // A Font may go while a drawing thread holds the lock (its part unloaded
    // under a page fetch): its face is dropped at the next selection.
    std::lock_guard<std::mutex> guard(m_state->resourceGuard);
    auto found = m_state->fontResources.find(fontId);
    const bool registered = found != m_state->fontResources.end();
    // A Font that names itself may only remove its own entry; if another Font now holds the ID,
    // nothing changes. With a null font the ID is dropped whoever holds it, and a face drop is
    // queued even if no resource was registered.
    if (font && (!registered || found->second != font))
        return;
    if (registered)
        m_state->fontResources.erase(found);
    m_state->pendingDrops.insert(fontId);
    m_state->dropsPending.store(true);
}

// Drops the faces of destroyed Font resources; the caller holds the lock.
static void ZemDropPendingFaces(CZemFontCache::State& s)
{
    // The flag spares the mutex on the common path, as this runs at every selection.
    if (!s.dropsPending.load())
        return;
    std::set<int32_t> drops;
    {
        std::lock_guard<std::mutex> guard(s.resourceGuard);
        // The set is taken and the flag cleared under one guard, so an ID queued afterwards raises
        // the flag again and is handled at the next selection. The faces are then dropped without
        // holding the guard.
        drops.swap(s.pendingDrops);
        s.dropsPending.store(false);
    }
    for (int32_t id : drops)
        ZemDropFace(s, id);
}

// Registers the face of a new list: in a collection the one whose name the
// font manager maps the requested name to, else the first.
static int32_t ZemRegisterFaces(CZemFontCache::State& s, FaceList& list, int32_t fontId, const char16_t* requested)
{
    if (list.empty())
        return 1;
    size_t chosen = 0;
    if (list.size() >= 2) {
        CWideString mapped;
        CZemFontManager* manager = ZemFontManager();
        if (manager && requested && manager->ResolveFaceName(requested, mapped))
            for (size_t i = 0; i < list.size(); ++i)
                if (CacheNameEqualsNoCase(list[i]->name.GetText(), mapped.GetText())) {
                    chosen = i;
                    break;
                }
    }
    // Only the chosen face is kept; the records of the other faces in the collection are destroyed
    // with the list.
    std::unique_ptr<CZemCachedFace> record = std::move(list[chosen]);
    list.clear();
    record->fontId = fontId;
    // Read from the encoding in force during the load, so callers have to set s.encoding before
    // loading and may reset it only afterwards.
    record->symbol = s.encoding == FT_ENCODING_MS_SYMBOL;
    // Decided by the requested name, not by the family name in the file; a load without a name
    // gives no EU font.
    record->euFont = s.converter && CZemEUConverter::IsEUFontName(requested);
    // Any face already under this ID leaves the manager before the assignment below destroys its
    // record. It also clears the ID's missing mark.
    ZemDropFace(s, fontId);
    s.faces[fontId] = std::move(record);
    return 0;
}

// Fills a record from an opened face: names, character map, hinting.
static bool ZemDescribeFace(CZemFontCache::State& s, FT_Face face, CZemCachedFace& record, const char16_t* name,
                            bool needEncoding)
{
    // FT_ENCODING_NONE leaves the map FreeType chose on opening. Otherwise the wanted encoding
    // must exist when needEncoding is set, as for font files; embedded data goes on without it and
    // records -1.
    if (s.encoding != FT_ENCODING_NONE && FT_Select_Charmap(face, s.encoding) != 0) {
        if (needEncoding)
            return false;
        record.charmapIndex = -1;
    } else {
        record.charmapIndex = face->charmap ? FT_Get_Charmap_Index(face->charmap) : -1;
    }
    // FreeType recognises tricky faces by family name among other things, so the name list is
    // consulted only for a face that has none, using the requested name instead.
    record.tricky = FT_IS_TRICKY(face) || (!face->family_name && HasTrickyName(name));
    if (face->family_name) {
        CWideString family = CacheWide(face->family_name);
        CWideString resolved;
        CZemFontManager* manager = ZemFontManager();
        // The family name is stored as the font manager resolves it, so that later comparisons
        // with resolved names, as in FindSystemFont, can match.
        record.name = manager && manager->ResolveFaceName(family.GetText(), resolved) ? resolved : family;
    } else {
        record.name = CWideString(name ? name : u"");
    }
    return true;
}

// A face drawn heavier than regular: its weight class, else its style flag.
static bool ZemFaceIsBold(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. Weight classes under 100 are not
    // taken at face value: 700 is bold, 500 is not, and 5 leaves the decision to the style flag.
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 100)
        return os2->usWeightClass >= 600;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

static int32_t ZemLoadFaceFile(CZemFontCache::State& s, const char16_t* name, const char16_t* altName,
                               int32_t fontId, const char16_t* path, int32_t faceIndex)
{
    if (!s.initialised || !path || !*path)
        return 1;
    const std::string file = CacheUtf8(path);
    FT_Face face = nullptr;
    if (FT_New_Face(s.library, file.c_str(), faceIndex >= 0 ? faceIndex : 0, &face) != 0)
        return 1;
    // A negative index asks for all faces of the file, and the probe above tells how many there
    // are. With -1 and a collection of three, indexes 0, 1 and 2 are described; with index 2, only
    // that one.
    const FT_Long count = faceIndex >= 0 ? 1 : face->num_faces;
    FT_Done_Face(face);
    FaceList list;
    try {
        for (FT_Long index = 0; index < count; ++index) {
            const FT_Long at = faceIndex >= 0 ? faceIndex : index;
            if (FT_New_Face(s.library, file.c_str(), at, &face) != 0)
                return 1;
            auto record = std::make_unique<CZemCachedFace>();
            bool described = ZemDescribeFace(s, face, *record, name, true);
            FT_Done_Face(face);
            // Leaving before ZemRegisterFaces keeps whatever face the ID already had, since the
            // old record is dropped only there. One unusable face in a collection fails the whole
            // load.
            if (!described)
                return 1;
            record->altName = CWideString(altName ? altName : u"");
            record->path = file;
            record->widePath = CWideString(path);
            record->faceIndex = int32_t(at);
            record->fromFile = true;
            list.push_back(std::move(record));
        }
        return ZemRegisterFaces(s, list, fontId, name);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
}

int32_t CZemFontCache::LoadFaceFile(int32_t fontId, const char16_t* path, int32_t faceIndex)
{
    // No name is passed, so a collection yields its first face and the record takes its name from
    // the file.
    return ZemLoadFaceFile(*m_state, nullptr, nullptr, fontId, path, faceIndex);
}

int32_t CZemFontCache::LoadFaceMemory(int32_t fontId, const char16_t* name, std::shared_ptr<const void> keepAlive,
                                      const uint8_t* data, size_t size,
                                      const std::vector<std::pair<int32_t, int32_t>>* codeMap)
{
    State& s = *m_state;
    // The upper bound keeps the size within FT_Long where that type has 32 bits.
    if (!s.initialised || !data || size == 0 || size > size_t(0x7FFFFFFF))
        return 1;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s.library, data, FT_Long(size), 0, &face) != 0)
        return 1;
    const FT_Long count = face->num_faces;
    FT_Done_Face(face);
    FaceList list;
    try {
        for (FT_Long index = 0; index < count; ++index) {
            if (FT_New_Memory_Face(s.library, data, FT_Long(size), index, &face) != 0)
                return 1;
            auto record = std::make_unique<CZemCachedFace>();
            ZemDescribeFace(s, face, *record, name, false);
            record->embedded = true;
            // Taken while the face is open; ZemStripEmbeddedStyle later needs these flags without
            // opening it again.
            record->ownBold = ZemFaceIsBold(face);
            record->ownItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            FT_Done_Face(face);
            // With no code map to go by, glyphs are looked up through a character map, so the
            // first one stands in when the wanted encoding is absent.
            if (!codeMap && record->charmapIndex < 0)
                record->charmapIndex = 0;
            // FreeType reads memory faces in place and does not copy them. The record therefore
            // shares ownership of the bytes for as long as the face can be reopened.
            record->keepAlive = keepAlive;
            record->data = data;
            record->size = size;
            record->faceIndex = int32_t(index);
            record->fromFile = false;
            // The caller's name replaces the one found inside the font data.
            if (name && *name)
                record->name = CWideString(name);
            if (codeMap) {
                record->hasCodeMap = true;
                record->codeMap = *codeMap;
                // CharToGlyph searches the map with lower_bound, which requires this order.
                std::sort(record->codeMap.begin(), record->codeMap.end());
            }
            list.push_back(std::move(record));
        }
        return ZemRegisterFaces(s, list, fontId, name);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
}

// An embedded program draws its own glyphs: what its weight and slant
// already give is not simulated again (a bold subset under a resource that
// asks for bold, or for an explicit weight, is drawn as it is), and a
// program is never thinned below its weight. Only what it lacks (a regular
// program asked to be bold or slanted) stays to simulate.
static void ZemStripEmbeddedStyle(const CZemCachedFace& face, ZemFontRequest& request)
{
    // With a bold program, style 0x31 and weight 700 become 0x20 and 400. The last test below then
    // also clears 0x20 if no slant angle remains, since nothing explicit is left to draw.
    if (face.ownBold || request.weight < 400) {
        request.style &= ~0x11;
        request.weight = 400;
    }
    if (face.ownItalic) {
        request.style &= ~2;
        request.italicAngle = 0;
    }
    if ((request.style & 0x20) && request.weight == 400 && request.italicAngle == 0)
        request.style &= ~0x20;
}

// Makes the record of an ID current: its face and a size of the scaler.
static bool ZemMakeCurrent(CZemFontCache::State& s, int32_t fontId)
{
    auto found = s.faces.find(fontId);
    if (found == s.faces.end())
        return false;
    CZemCachedFace* record = found->second.get();
    // The record's address serves as the key for both lookups, matching the face ID that
    // ZemRequestFace receives.
    s.scaler.face_id = record;
    FT_Face face = nullptr;
    if (FTC_Manager_LookupFace(s.manager, record, &face) != 0)
        return false;
    // Before any size is set the scaler has zero dimensions, and only the face is looked up, which
    // is enough for character mapping and face-level metrics.
    if (s.scaler.width > 0 && s.scaler.height > 0) {
        FT_Size size = nullptr;
        if (FTC_Manager_LookupSize(s.manager, &s.scaler, &size) != 0)
            return false;
    }
    // Reached only when every lookup succeeded, so after a failure the previous current face and
    // ID remain.
    s.current = record;
    s.currentId = fontId;
    return true;
}

bool CZemFontCache::SelectFontById(int32_t fontId)
{
    State& s = *m_state;
    if (!s.initialised)
        return false;
    // This comes before the shortcut below, which could otherwise go on using the face of a
    // destroyed Font. The caller holds the lock, as this function takes none itself.
    ZemDropPendingFaces(s);
    if (fontId == s.currentId && s.current)
        return true;
    // A known missing font is replaced by a default face according to the character being drawn:
    // below 128 the ANSI default, otherwise the GB one. The function then returns true with a
    // current ID that differs from the one requested, so callers that care compare
    // current->fontId.
    if (s.missingIds.count(fontId)) {
        fontId = s.currentChar < 128 ? kZemDefaultAnsiId : kZemDefaultGbId;
        if (fontId == s.currentId && s.current)
            return true;
    }
    // IDs below -9999 are the default faces, loaded at first use from the name recorded for them.
    // If that name has no usable file, the font manager's default file for charset 134 is loaded
    // under the same ID.
    if (!s.faces.count(fontId) && fontId < -9999) {
        CWideString name = DefaultFaceNameOfId(fontId);
        CZemFontManager* manager = ZemFontManager();
        s.encoding = FT_ENCODING_UNICODE;
        CWideString path;
        bool loaded = manager && manager->FindFaceFile(name.GetText(), path) &&
                      ZemLoadFaceFile(s, name.GetText(), nullptr, fontId, path.GetText(), -1) == 0;
        if (!loaded && manager) {
            const char16_t* fallback = manager->GetDefaultFaceFile(134);
            if (fallback)
                ZemLoadFaceFile(s, name.GetText(), nullptr, fontId, fallback, -1);
        }
    }
    return ZemMakeCurrent(s, fontId);
}

int32_t CZemFontCache::SelectFont(ZemFontRequest& request)
{
    State& s = *m_state;
    if (!s.initialised)
        return 1;
    // Fonts that are already loaded, and those known to be missing, end here. The style is
    // adjusted only if the font's own face was selected, not a default standing in for it.
    if (SelectFontById(request.fontId)) {
        if (s.current && s.current->fontId == request.fontId) {
            // Style bits the file itself supplies were recorded at its first load; they are
            // removed so that they are not simulated on top.
            request.style &= ~s.current->providedStyle;
            if (s.current->embedded)
                ZemStripEmbeddedStyle(*s.current, request);
        }
        return 0;
    }
    CQuirFont* resource = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.resourceGuard);
        auto found = s.fontResources.find(request.fontId);
        resource = found == s.fontResources.end() ? nullptr : found->second;
    }
    if (resource) {
        // Loading reads s.encoding for the character map and the symbol flag, so it is set first.
        // Each way out below puts it back to Unicode.
        s.encoding = EncodingOfCharmapType(request.charmapType);
        if (request.hasResource) {
            ZemEmbeddedFace face;
            if (LoadEmbeddedFace(resource, face) == 0 &&
                LoadFaceMemory(request.fontId, request.name.GetText(), face.keepAlive, face.data, face.size,
                               face.hasCodeMap ? &face.codeMap : nullptr) == 0 &&
                SelectFontById(request.fontId)) {
                ZemStripEmbeddedStyle(*s.current, request);
                s.encoding = FT_ENCODING_UNICODE;
                return 0;
            }
        } else if (CZemFontManager* manager = ZemFontManager()) {
            // With an explicit weight or angle (0x20) the file is looked up as a plain one,
            // leaving the weight and slant to be drawn.
            const int32_t style = (request.style & 0x20) ? 0 : request.style;
            int32_t simulate = style;
            CWideString path;
            bool found = manager->FindStyledFaceFile(request.name.GetText(), simulate, path);
            if (!found) {
                CWideString inner;
                // The failed search may have altered simulate, so the second one, with a face name
                // found inside the requested text, starts from the original style.
                simulate = style;
                found = manager->FindFaceInText(request.name.GetText(), inner) &&
                        manager->FindStyledFaceFile(inner.GetText(), simulate, path);
            }
            if (found &&
                ZemLoadFaceFile(s, request.name.GetText(), request.altName.GetText(), request.fontId,
                                path.GetText(), -1) == 0 &&
                SelectFontById(request.fontId)) {
                // A face that is bold itself (a name the font list maps onto
                // a bold file) is not emboldened again.
                FT_Face face = nullptr;
                if ((simulate & 0x11) && FTC_Manager_LookupFace(s.manager, s.current, &face) == 0 &&
                    ZemFaceIsBold(face))
                    simulate &= ~0x11;
                // The bits asked for but no longer to be simulated. If style is 1 and a bold file
                // leaves simulate at 0, providedStyle is 1 ^ 0 = 1, and later selections clear
                // that bit.
                s.current->providedStyle = style ^ simulate;
                // An explicit angle or weight stays to be drawn, as on later selections.
                request.style = simulate | (request.style & 0x20);
                s.encoding = FT_ENCODING_UNICODE;
                return 0;
            }
        }
    }
    s.encoding = FT_ENCODING_UNICODE;
    // Remembering the ID avoids repeating the file search for each character. It also makes the
    // call below choose a default face, so a result of 0 does not mean that the requested font was
    // found.
    s.missingIds.insert(request.fontId);
    return SelectFontById(request.fontId) ? 0 : 1;
}

int32_t CZemFontCache::FindSystemFont(const char16_t* name, int32_t& style, int32_t& fontId)
{
    State& s = *m_state;
    CZemFontManager* manager = ZemFontManager();
    if (!s.initialised || !name || !*name)
        return 1;
    CWideString resolved;
    int32_t resolvedStyle = style;
    if (manager && manager->ResolveStyledFaceName(name, resolvedStyle, resolved))
        for (const auto& [id, record] : s.faces)
            if (id < -1 && CacheNameEqualsNoCase(record->name.GetText(), resolved.GetText())) {
                fontId = id;
                return 0;
            }
    CWideString path;
    bool found = false;
    if (manager) {
        int32_t simulate = style;
        found = manager->FindStyledFaceFile(name, simulate, path);
        if (!found) {
            CWideString inner;
            simulate = style;
            found = manager->FindFaceInText(name, inner) && manager->FindStyledFaceFile(inner.GetText(), simulate, path);
        }
        if (found)
            style = simulate;
    }
    if (found) {
        for (const auto& [id, record] : s.faces)
            if (id < -1 && id > -10000 && CacheNameEqualsNoCase(record->widePath.GetText(), path.GetText())) {
                fontId = id;
                return 0;
            }
        // Automatic IDs are negative and count up towards zero; once zero is reached no more are
        // given. The ID is used up only if the load succeeds.
        if (s.nextAutoId < 0 && ZemLoadFaceFile(s, name, nullptr, s.nextAutoId, path.GetText(), -1) == 0) {
            fontId = s.nextAutoId++;
            return 0;
        }
        return 1;
    }
    // A name with no file still gets an ID, marked as missing, so that selecting it draws with a
    // default face and the caller sees success.
    if (s.nextAutoId < 0) {
        fontId = s.nextAutoId++;
        s.missingIds.insert(fontId);
        return 0;
    }
    return 1;
}

int32_t CZemFontCache::GetFaceFile(const ZemFontRequest& request, CWideString& path, int32_t& faceIndex)
{
    // SelectFont rewrites the style, weight and angle of its request, so it works on a copy here.
    // If the font is missing, the file reported is that of the default face in its place.
    ZemFontRequest copy = request;
    if (SelectFont(copy) != 0)
        return 1;
    return GetCurrentFaceFile(path, faceIndex);
}

int32_t CZemFontCache::GetCurrentFaceFile(CWideString& path, int32_t& faceIndex)
{
    // A face loaded from memory has no file to report.
    if (!m_state->current || !m_state->current->fromFile)
        return 1;
    path = m_state->current->widePath;
    faceIndex = m_state->current->faceIndex;
    return 0;
}

int32_t CZemFontCache::DefaultAnsiFontId() { return kZemDefaultAnsiId; }
int32_t CZemFontCache::DefaultGbFontId() { return kZemDefaultGbId; }

void CZemFontCache::ResolveFaceName(const char16_t* name, CWideString& face)
{
    CZemFontManager* manager = ZemFontManager();
    CWideString path, inner;
    // The name is accepted only if a file exists for it. Next a face name inside the text is
    // tried, and SimSun is the answer when neither has a file.
    if (manager && name && manager->FindFaceFile(name, path)) {
        face = CWideString(name);
        manager->ResolveFaceName(name, face);
        return;
    }
    if (manager && name && manager->FindFaceInText(name, inner) && manager->FindFaceFile(inner.GetText(), path)) {
        face = inner;
        return;
    }
    face = CWideString(u"SimSun");
}

uint32_t CZemFontCache::CharToGlyph(uint32_t code, bool vertical, bool* substituted)
{
    State& s = *m_state;
    if (substituted)
        *substituted = false;
    CZemCachedFace* face = s.current;
    if (!face)
        return 0;
    if (face->hasCodeMap) {
        // INT32_MIN sorts before any glyph, so the search lands on the first pair with this code;
        // of (65, 3) and (65, 7) it gives 3. A code outside the map gives 0, and neither the
        // symbol shift nor vertical substitution applies to such faces.
        auto at = std::lower_bound(face->codeMap.begin(), face->codeMap.end(), std::make_pair(int32_t(code), INT32_MIN));
        return at != face->codeMap.end() && at->first == int32_t(code) ? uint32_t(at->second) : 0;
    }
    if (face->euFont && s.converter && code <= 0xFFFF)
        code = s.converter->ToEUChar(char16_t(code));
    // Symbol fonts keep their characters in a private range, so 0x41 is looked up as 0xF041. Codes
    // already in that range pass unchanged.
    if (face->symbol && code >= 0x20 && code <= 0xFF)
        code += 0xF000;
    // A recorded index of -1 becomes 0, because a negative index would make FreeType use whichever
    // map is active.
    const uint32_t glyph = FTC_CMapCache_Lookup(s.cmapCache, face, std::max(face->charmapIndex, 0), code);
    if (glyph == 0 || !vertical)
        return glyph;
    if (!face->vertTried) {
        // Set before the attempt, so a face without usable vertical data is examined only once.
        // Its map then stays empty and the horizontal glyph is returned.
        face->vertTried = true;
        FT_Face ftFace = nullptr;
        if (FTC_Manager_LookupFace(s.manager, face, &ftFace) == 0) {
            GsubVertCollector collector;
            LoadGsubTable(ftFace, collector);
            CollectVerticalSubstitutions(collector);
            BuildVerticalMap(collector, face->vertMap);
            FreeCollector(collector);
        }
    }
    auto vert = face->vertMap.find(glyph);
    if (vert == face->vertMap.end())
        return glyph;
    if (substituted)
        *substituted = true;
    return vert->second;
}

uint32_t CZemFontCache::CharToGlyphWithFallback(uint32_t code, bool vertical)
{
    uint32_t glyph = CharToGlyph(code, vertical, nullptr);
    // The fallback changes the current face and leaves it changed: the returned glyph index
    // belongs to the face that is current afterwards. Codes below 32 are not looked up again.
    if (glyph == 0 && code >= 32 && SelectFontById(code < 128 ? kZemDefaultAnsiId : kZemDefaultGbId))
        glyph = CharToGlyph(code, vertical, nullptr);
    return glyph;
}

// A face-level value of the current face in font units.
enum class ZemFaceValue { Ascender, Descender, Height, MaxAdvance };

static bool ZemFaceUnits(CZemFontCache::State& s, ZemFaceValue which, double& value)
{
    FT_Face face = nullptr;
    // Bitmap-only faces have no em size, so there is nothing to divide by.
    if (!s.current || FTC_Manager_LookupFace(s.manager, s.current, &face) != 0 || face->units_per_EM == 0)
        return false;
    double units = 0;
    switch (which) {
    case ZemFaceValue::Ascender: units = face->ascender; break;
    case ZemFaceValue::Descender: units = face->descender; break;
    case ZemFaceValue::Height: units = face->height; break;
    case ZemFaceValue::MaxAdvance: units = face->max_advance_width; break;
    }
    // The result is a fraction of the em, not raw units: an ascender of 1800 at 2048 units per em
    // gives about 0.879, which callers multiply by the font size.
    value = units / face->units_per_EM;
    return true;
}

static int32_t ZemFaceMetric(CZemFontCache& cache, CZemFontCache::State& s, const ZemFontRequest& request,
                             ZemFaceValue which, double& value)
{
    if (!cache.SelectFontById(request.fontId))
        return 1;
    double unit = 0;
    if (s.current && s.current->fontId == request.fontId) {
        if (!ZemFaceUnits(s, which, unit))
            return 1;
        value = unit * request.size;
        return 0;
    }
    // A default face stands in for the font, and which one depends on the character. The metric
    // therefore covers each default enabled in defaultMask, bit 0 for ANSI and bit 1 for GB.
    bool any = false;
    double best = 0;
    for (int32_t bit = 0; bit < 2; ++bit) {
        if (!(s.defaultMask & (1 << bit)) || !cache.SelectFontById(bit == 0 ? kZemDefaultAnsiId : kZemDefaultGbId) ||
            !ZemFaceUnits(s, which, unit))
            continue;
        // Descenders are normally negative, so the deepest is the minimum: -0.21 and -0.14 at size
        // 10 give -2.1. For the other values the larger one wins. The last default selected stays
        // current.
        best = !any ? unit : which == ZemFaceValue::Descender ? std::min(best, unit) : std::max(best, unit);
        any = true;
    }
    if (!any)
        return 1;
    value = best * request.size;
    return 0;
}

int32_t CZemFontCache::GetAscender(const ZemFontRequest& request, double& value)
{
    return ZemFaceMetric(*this, *m_state, request, ZemFaceValue::Ascender, value);
}

int32_t CZemFontCache::GetDescender(const ZemFontRequest& request, double& value)
{
    return ZemFaceMetric(*this, *m_state, request, ZemFaceValue::Descender, value);
}

int32_t CZemFontCache::GetLineHeight(const ZemFontRequest& request, double& value)
{
    return ZemFaceMetric(*this, *m_state, request, ZemFaceValue::Height, value);
}

int32_t CZemFontCache::GetMaxAdvance(const ZemFontRequest& request, double& value)
{
    return ZemFaceMetric(*this, *m_state, request, ZemFaceValue::MaxAdvance, value);
}

static FT_Face ZemCurrentFace(CZemFontCache::State& s)
{
    // The face belongs to the cache manager, which may close it at a later lookup, so the pointer
    // is for immediate use and must not be kept or freed.
    FT_Face face = nullptr;
    if (!s.current || FTC_Manager_LookupFace(s.manager, s.current, &face) != 0)
        return nullptr;
    return face;
}

bool CZemFontCache::HasVerticalMetrics()
{
    FT_Face face = ZemCurrentFace(*m_state);
    return face && FT_HAS_VERTICAL(face);
}

bool CZemFontCache::HasKerning()
{
    FT_Face face = ZemCurrentFace(*m_state);
    return face && FT_HAS_KERNING(face);
}

// For a missing font this is the ID of the default face that was selected in its place.
int32_t CZemFontCache::GetCurrentFontId() const { return m_state->current ? m_state->currentId : -1; }
bool CZemFontCache::IsMissingFont(int32_t fontId) const { return m_state->missingIds.count(fontId) != 0; }

CWideString CZemFontCache::GetFaceName(int32_t fontId) const
{
    auto found = m_state->faces.find(fontId);
    return found == m_state->faces.end() ? CWideString() : found->second->name;
}

void CZemFontCache::SetDefaultMask(int32_t mask) { m_state->defaultMask = mask; }

const char16_t* DefaultFaceForCharset(int32_t charset)
{
    const int32_t slot = DefaultSlotOfCharset(charset);
    if (slot >= 0) {
        std::shared_lock<std::shared_mutex> lock(g_defaultFaceLock);
        return g_defaultFaces[slot].name;
    }
    // Charsets without a slot of their own are left to the font manager; without one the answer is
    // null.
    CZemFontManager* manager = ZemFontManager();
    return manager ? manager->GetDefaultFaceName(charset) : nullptr;
}

void SetDefaultFaceForCharset(const char16_t* name, CZemFontCache* cache, int32_t charset)
{
    const int32_t slot = DefaultSlotOfCharset(charset);
    CZemFontManager* manager = ZemFontManager();
    if (slot < 0 || !name || !*name || !cache || !manager)
        return;
    CWideString path;
    if (!manager->FindFaceFile(name, path))
        return;
    // Slots 0, 1 and 2 map to descending IDs, so slot 1 gives kZemDefaultAnsiId - 1.
    const int32_t id = kZemDefaultAnsiId - slot;
    cache->m_state->encoding = FT_ENCODING_UNICODE;
    // The recorded name changes only after the face has loaded, so a file that cannot be used
    // leaves both the old face and the old name in place.
    if (cache->LoadFaceFile(id, path.GetText(), -1) != 0)
        return;
    {
        std::unique_lock<std::shared_mutex> lock(g_defaultFaceLock);
        DefaultFaceRecord& record = g_defaultFaces[slot];
        // Longer names are cut to 259 characters, which leaves room for the terminator.
        const size_t n = std::min(std::char_traits<char16_t>::length(name), std::size(record.name) - 1);
        std::copy(name, name + n, record.name);
        record.name[n] = 0;
    }
    // Clearing the current face makes the next SelectFontById look the record up again instead of
    // taking its shortcut.
    cache->m_state->currentId = -1;
    cache->m_state->current = nullptr;
}
