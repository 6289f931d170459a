// CZemFontManager: the lookups over the face tables that LoadFonts fills.
#include "fonts/FontManager.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <cstdlib>
#include <mutex>

#include "zem/ZEMKernel.h"

namespace {

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// Spaces inside either name are skipped; a trailing one makes them differ.
bool FaceNameEquals(const std::u16string& stored, const std::u16string& requested)
{
    size_t s = 0, r = 0;
    for (;;) {
        // The end tests come before the space skips, so a space left over at the end of one name
        // makes the names differ. "MS Mincho" equals "msmincho", but "Arial " does not equal
        // "Arial".
        if (s == stored.size())
            return r == requested.size();
        if (r == requested.size())
            return false;
        if (stored[s] == u' ') {
            ++s;
        } else if (requested[r] == u' ') {
            ++r;
        } else {
            if (FoldAscii(stored[s]) != FoldAscii(requested[r]))
                return false;
            ++s;
            ++r;
        }
    }
}

std::u16string TextOf(const char16_t* text)
{
    // Null becomes an empty string here, because a std::u16string must not be built from a null
    // pointer.
    return text ? std::u16string(text) : std::u16string();
}

bool Contains(const std::u16string& text, const std::u16string& part)
{
    // find reports an empty part at position 0 of every text, so an empty name is ruled out first.
    return !part.empty() && text.find(part) != std::u16string::npos;
}

// Copies at most units - 1 code units and a terminator.
void CopyField(char16_t* field, size_t units, const std::u16string& text)
{
    // units must be at least 1. A 40-unit name in a 32-unit field keeps its first 31 units, and
    // the fill below zeroes the rest of the field.
    size_t n = std::min(text.size(), units - 1);
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), field);
    std::fill(field + n, field + units, u'\0');
}

}  // namespace

// Orders the file maps so that "Arial" and "ARIAL" are one key. Spaces still count here, unlike in
// FaceNameEquals.
bool CZemFontManager::NoCaseLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}

CZemFontManager::CZemFontManager()
{
    // Both arrays follow the slot numbers of SlotOf and must be kept in step with it. The entries
    // hold until ChooseDefaults or SetDefaultFace replaces them.
    static const char16_t* const kNames[5] = {u"Arial", u"SimSun", u"MingLiu", u"Batang", u"MS Mincho"};
    static const char16_t* const kFiles[5] = {u"ARIAL.TTF", u"simsun.TTF", u"mingliu.TTF", u"batang.ttc",
                                              u"msmincho.ttc"};
    for (int i = 0; i < 5; ++i) {
        m_defaultFaceName[i] = kNames[i];
        m_defaultFaceFile[i] = kFiles[i];
    }
}

CZemFontManager::~CZemFontManager() = default;

// Gives the index into the default-face arrays, or -1 for a charset without a slot, which callers
// must test before indexing.
int CZemFontManager::SlotOf(int32_t charset) const
{
    switch (charset) {
    case 0: return 0;
    case 134: return 1;
    case 136: return 2;
    case 130: return 3;
    case 128: return 4;
    default: return -1;
    }
}

// The caller holds m_lock. Walks the names in key order and takes the first entry whose key or
// alternative matches. canonical is set either way: on a miss it is the name itself, which
// ChooseDefaults and FindStyledLocked build on.
bool CZemFontManager::ResolveLocked(const std::u16string& name, std::u16string& canonical) const
{
    for (const auto& [key, alternatives] : m_faceNames) {
        bool match = FaceNameEquals(key, name);
        for (auto it = alternatives.begin(); !match && it != alternatives.end(); ++it)
            match = FaceNameEquals(*it, name);
        if (match) {
            canonical = key;
            return true;
        }
    }
    canonical = name;
    return false;
}

// Takes name as a family and swaps in the face stored for that family and style. On return style
// holds the bits the chosen face does not supply; when nothing fits, both arguments stay as they
// were.
void CZemFontManager::ApplyStyle(std::u16string& name, int32_t& style) const
{
    auto find = [&](int32_t bits) {
        auto it = m_styledFaces.find({name, bits});
        return it == m_styledFaces.end() ? nullptr : &it->second;
    };
    if (const std::u16string* face = find(style)) {
        name = *face;
        style = 0;
        return;
    }
    // Only a pair of bits can be split. For style 3 a bold face is tried first and leaves 2 to be
    // added; failing that, an italic face leaves 1. Style 0x12 works alike with 0x10 in place of
    // 1.
    const int32_t firstTry = style == 3 ? 1 : style == 0x12 ? 0x10 : 0;
    if (!firstTry)
        return;
    if (const std::u16string* face = find(firstTry)) {
        name = *face;
        style = 2;
    } else if (const std::u16string* other = find(2)) {
        name = *other;
        style = firstTry;
    }
}

bool CZemFontManager::ResolveStyledFaceName(const char16_t* name, int32_t& style, CWideString& face)
{
    std::shared_lock lock(m_lock);
    std::u16string requested = TextOf(name), canonical;
    if (requested.empty()) {
        face = u"";
        return false;
    }
    if (!ResolveLocked(requested, canonical)) {
        // An unknown name is still handed back as requested, with style untouched, so the caller
        // has a face name even when the result is false.
        face = requested.c_str();
        return false;
    }
    if (style)
        ApplyStyle(canonical, style);
    face = canonical.c_str();
    return true;
}

bool CZemFontManager::ResolveFaceName(const char16_t* name, CWideString& face)
{
    int32_t style = 0;
    // The lock is taken in the called method and not here, since a thread must not lock a
    // shared_mutex it already holds.
    return ResolveStyledFaceName(name, style, face);
}

bool CZemFontManager::IsPreferredFace(const char16_t* name)
{
    std::shared_lock lock(m_lock);
    return std::find(m_preferredFaces.begin(), m_preferredFaces.end(), TextOf(name)) != m_preferredFaces.end();
}

void CZemFontManager::AddSubstitute(const char16_t* from, const char16_t* to)
{
    std::unique_lock lock(m_lock);
    // The two vectors grow together, and equal indexes form a pair. When a name is added twice,
    // GetSubstitute finds the earlier pair.
    m_substituteFrom.push_back(TextOf(from));
    m_substituteTo.push_back(TextOf(to));
}

bool CZemFontManager::GetSubstitute(const char16_t* name, CWideString& substitute)
{
    std::shared_lock lock(m_lock);
    substitute.Empty();
    for (size_t i = 0; i < m_substituteFrom.size(); ++i) {
        if (m_substituteFrom[i] == TextOf(name)) {
            substitute = m_substituteTo[i].c_str();
            return true;
        }
    }
    return false;
}

bool CZemFontManager::FindFaceInText(const char16_t* text, CWideString& face)
{
    std::shared_lock lock(m_lock);
    std::u16string haystack = TextOf(text);
    // Each list is walked from its end, so the face listed last is tried first. A face in these
    // lists wins over a match in m_faceNames, where a hit on an alternative returns its key.
    for (const auto* list : {&m_gb2312Faces, &m_big5Faces, &m_ansiFaces})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (Contains(haystack, *it)) {
                face = it->c_str();
                return true;
            }
    for (const auto& [key, alternatives] : m_faceNames) {
        // An alternative of an empty key could still occur in the text and would hand back an
        // empty face name.
        if (key.empty())
            continue;
        bool found = Contains(haystack, key);
        for (auto it = alternatives.rbegin(); !found && it != alternatives.rend(); ++it)
            found = Contains(haystack, *it);
        if (found) {
            face = key.c_str();
            return true;
        }
    }
    return false;
}

int32_t CZemFontManager::GetFaceCharset(const char16_t* name)
{
    std::shared_lock lock(m_lock);
    std::u16string requested = TextOf(name), canonical;
    if (requested.empty() || !ResolveLocked(requested, canonical)) {
        // A name that does not resolve is judged by its characters: one code unit above 0x4DFF,
        // such as U+5B8B, is enough for 134. An empty name runs through no turn and gives 0.
        for (char16_t c : requested)
            if (c > 0x4DFF)
                return 134;
        return 0;
    }
    auto listed = [&](const std::list<std::u16string>& list) {
        return std::find(list.begin(), list.end(), canonical) != list.end();
    };
    // A face in both lists counts as 134, because this list is asked first.
    if (listed(m_gb2312Faces))
        return 134;
    if (listed(m_big5Faces))
        return 136;
    return 0;
}

// The caller holds m_lock. Tries the resolved and styled name in m_faceFiles, then the collection
// faces, and for names that did not resolve also the file names. The first hit ends the search.
bool CZemFontManager::FindStyledLocked(const std::u16string& name, int32_t& style, std::u16string& path) const
{
    if (name.empty())
        return false;
    std::u16string canonical;
    bool known = ResolveLocked(name, canonical);
    // This runs for unresolved names too. canonical is then the name itself, which may be a family
    // that only m_styledFaces has as a key.
    ApplyStyle(canonical, style);
    if (auto it = m_faceFiles.find(canonical); it != m_faceFiles.end()) {
        path = it->second;
        return true;
    }
    for (const auto& [key, file] : m_collectionFaceFiles)
        if (Contains(key, name)) {
            path = file;
            return true;
        }
    if (known)
        return false;
    for (const auto& [key, file] : m_faceFiles) {
        size_t slash = file.find_last_of(u"/\\");
        size_t begin = slash == std::u16string::npos ? 0 : slash + 1;
        // A dot before the last slash belongs to a folder. For "/a.b/face" begin is 5 and dot is
        // 2, so the stem is the whole rest, "face".
        size_t dot = file.rfind(u'.');
        std::u16string stem = file.substr(begin, dot == std::u16string::npos || dot < begin ? std::u16string::npos
                                                                                            : dot - begin);
        // For "/fonts/arial.ttf" the stem is "arial": the name "arial bold" contains it, and
        // "ARIAL" passes through the comparison without case.
        if (Contains(name, stem) || EqualsNoCase(name, stem)) {
            path = file;
            return true;
        }
    }
    return false;
}

bool CZemFontManager::FindStyledFaceFile(const char16_t* name, int32_t& style, CWideString& path)
{
    std::shared_lock lock(m_lock);
    std::u16string found;
    // On failure path keeps its old value. On success style tells which bits the file itself does
    // not supply.
    if (!FindStyledLocked(TextOf(name), style, found))
        return false;
    path = found.c_str();
    return true;
}

bool CZemFontManager::FindFaceFile(const char16_t* name, CWideString& path)
{
    int32_t style = 0;
    return FindStyledFaceFile(name, style, path);
}

// The name map of the machine settings is not kept: faces take their other
// names from the font list.
bool CZemFontManager::ReadNameMap(const char16_t*, std::list<CWideString>&)
{
    return false;
}

void CZemFontManager::GetFaceFileList(void*& records, uint16_t& count, int32_t charset, bool enumeratedOnly)
{
    count = 0;
    // records must be null on entry; otherwise the call ends with a count of 0.
    if (records)
        return;
    int index = charset == 134 ? 1 : charset == 136 ? 2 : 0;
    if (!index)
        return;
    // An exclusive lock is needed although this is a query, because the first call fills the kept
    // list.
    std::unique_lock lock(m_lock);
    std::vector<FaceFileRecord>& kept = m_faceList[index];
    // A filled list is reused as it is, so the returned pointer holds until LoadFonts clears the
    // lists or the manager is destroyed.
    if (kept.empty()) {
        const std::list<std::u16string>& names = index == 1 ? (enumeratedOnly ? m_gb2312Faces : m_preferredGb2312Faces)
                                                            : (enumeratedOnly ? m_big5Faces : m_preferredBig5Faces);
        for (const std::u16string& name : names) {
            std::u16string path;
            int32_t style = 0;
            if (!FindStyledLocked(name, style, path) || path.empty())
                continue;
            FaceFileRecord record;
            CopyField(record.faceName, kFaceNameUnits, name);
            CopyField(record.filePath, kFacePathUnits, path);
            kept.push_back(record);
        }
        // count has 16 bits: without the cut, 65536 records would be reported as 0.
        if (kept.size() > UINT16_MAX)
            kept.resize(UINT16_MAX);
    }
    if (!kept.empty()) {
        records = kept.data();
        count = uint16_t(kept.size());
    }
}

bool CZemFontManager::RegisterFaceFile(const char16_t* faceName, const char16_t* filePath)
{
    // Without other names, family or style bits the face gets entries in m_faceFiles and
    // m_faceNames, but none in m_styledFaces.
    FontFaceRecord record{faceName, nullptr, 0, filePath, nullptr, 0};
    return RegisterFace(&record);
}

bool CZemFontManager::RegisterFace(const FontFaceRecord* face)
{
    if (!face || !face->faceName || !face->faceName[0] || !face->filePath || !face->filePath[0])
        return false;
    std::unique_lock lock(m_lock);
    std::u16string name = face->faceName;
    // Assignment replaces the file of a name that is already present, whereas LoadFonts inserts
    // and keeps the present one.
    m_faceFiles[name] = face->filePath;
    std::list<std::u16string>& names = m_faceNames[name];
    names.push_back(name);
    for (int32_t i = 0; face->otherNames && i < face->otherNameCount; ++i)
        if (face->otherNames[i] && face->otherNames[i][0])
            names.push_back(face->otherNames[i]);
    // ApplyStyle looks faces up by this pair of family and bits. Without a family name the face's
    // own name serves as the family.
    if (face->styleBits)
        m_styledFaces[{face->familyName ? std::u16string(face->familyName) : name, face->styleBits}] = name;
    return true;
}

bool CZemFontManager::SetDefaultFace(const char16_t* name, int32_t charset)
{
    std::unique_lock lock(m_lock);
    std::u16string canonical, path;
    ResolveLocked(TextOf(name), canonical);
    int32_t style = 0;
    int slot = SlotOf(charset);
    // All checks come before the two assignments, so a failed call leaves the name and file of the
    // slot as a matching pair.
    if (slot < 0 || !FindStyledLocked(canonical, style, path) || path.empty())
        return false;
    m_defaultFaceName[slot] = canonical;
    m_defaultFaceFile[slot] = path;
    return true;
}

// The pointer leads into the member string and outlives the lock, so it holds only until
// SetDefaultFace or LoadFonts changes the slot.
const char16_t* CZemFontManager::GetDefaultFaceName(int32_t charset)
{
    std::shared_lock lock(m_lock);
    int slot = SlotOf(charset);
    return slot < 0 ? nullptr : m_defaultFaceName[slot].c_str();
}

const char16_t* CZemFontManager::GetDefaultFaceFile(int32_t charset)
{
    std::shared_lock lock(m_lock);
    int slot = SlotOf(charset);
    return slot < 0 ? nullptr : m_defaultFaceFile[slot].c_str();
}

namespace {
std::atomic<CZemFontManager*> g_fontManager{nullptr};
}

// The acquire load pairs with the exchange in CreateZemFontManager, so a caller that sees the
// pointer also sees the loaded tables.
CZemFontManager* ZemFontManager() { return g_fontManager.load(std::memory_order_acquire); }

int32_t CreateZemFontManager(const char16_t* kernelFolder)
{
    auto* manager = new (std::nothrow) CZemFontManager;
    if (!manager)
        return 8;
    try {
        manager->LoadFonts(kernelFolder, true);
    } catch (const std::bad_alloc&) {
        // The new manager is not published yet, so it can be deleted here, and an earlier one
        // stays in use.
        delete manager;
        return 8;
    }
    // Publishing comes after LoadFonts, so no caller meets empty tables. The earlier manager is
    // deleted at once, so pointers from ZemFontManager must not be kept across this call.
    delete g_fontManager.exchange(manager, std::memory_order_acq_rel);
    return 0;
}

// Deleting null does nothing, so a call without a manager, or a second call, is harmless.
void DestroyZemFontManager() { delete g_fontManager.exchange(nullptr, std::memory_order_acq_rel); }
