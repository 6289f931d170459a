// CZemFontManager::LoadFonts: the kernel's own font table and the installed
// faces of fontconfig's font list.
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "fonts/FontManager.h"
#include "platform/CodePage.h"
#include "platform/SystemFonts.h"

namespace {

struct OwnFont {
    const char16_t* face;
    const char16_t* file;
    // What fontconfig is asked for when the kernel folder lacks the file.
    const char* family;
    bool bold, italic;
};

// The installation's Chinese faces.
const OwnFont kChineseFonts[] = {
    {u"SimSun", u"simsun.ttc", "SimSun", false, false},       {u"NSimSun", u"simsun.ttc", "NSimSun", false, false},
    {u"SimHei", u"simhei.ttf", "SimHei", false, false},       {u"KaiTi_GB2312", u"simkai.ttf", "KaiTi", false, false},
    {u"FangSong_GB2312", u"simfang.ttf", "SimSun", false, false}, {u"MingLiU", u"mingliu.ttc", "MingLiU", false, false},
};

// The spellings with a hyphen and with a space are separate rows, because m_faceFiles tells them
// apart. "Courier-Bold" and "Courier Bold" lead to the same file.
const OwnFont kStandardFonts[] = {
    {u"Courier", u"kvcom.ttf", "Courier", false, false},
    {u"Courier-Bold", u"kvcob.ttf", "Courier", true, false},
    {u"Courier Bold", u"kvcob.ttf", "Courier", true, false},
    {u"Courier-BoldOblique", u"kvcobo.ttf", "Courier", true, true},
    {u"Courier BoldOblique", u"kvcobo.ttf", "Courier", true, true},
    {u"Courier-Oblique", u"kvcoo.ttf", "Courier", false, true},
    {u"Courier Oblique", u"kvcoo.ttf", "Courier", false, true},
    {u"Helvetica", u"kvhv.ttf", "Helvetica", false, false},
    {u"Helvetica-Bold", u"kvhvb.ttf", "Helvetica", true, false},
    {u"Helvetica Bold", u"kvhvb.ttf", "Helvetica", true, false},
    {u"Helvetica-BoldOblique", u"kvhvbo.ttf", "Helvetica", true, true},
    {u"Helvetica BoldOblique", u"kvhvbo.ttf", "Helvetica", true, true},
    {u"Helvetica-Oblique", u"kvhvo.ttf", "Helvetica", false, true},
    {u"Helvetica Oblique", u"kvhvo.ttf", "Helvetica", false, true},
    {u"Times-Bold", u"kvtib.ttf", "Times", true, false},
    {u"Times Bold", u"kvtib.ttf", "Times", true, false},
    {u"Times-BoldItalic", u"kvtibi.ttf", "Times", true, true},
    {u"Times BoldItalic", u"kvtibi.ttf", "Times", true, true},
    {u"Times Bold Italic", u"kvtibi.ttf", "Times", true, true},
    {u"Times-Italic", u"kvtii.ttf", "Times", false, true},
    {u"Times Italic", u"kvtii.ttf", "Times", false, true},
    {u"Times-Roman", u"kvtir.ttf", "Times", false, false},
    {u"Times Roman", u"kvtir.ttf", "Times", false, false},
    {u"Symbol", u"kvsy.ttf", "Symbol", false, false},
    {u"ZapfDingbats", u"kvzd.ttf", "ZapfDingbats", false, false},
};

std::u16string Wide(const std::string& text)
{
    // Text that does not convert becomes empty, and LoadFonts leaves out empty names and empty own
    // or family files.
    return platform::Utf8ToUtf16(text).value_or(std::u16string());
}

bool FileExists(const std::u16string& path)
{
    std::string narrow = platform::Utf16ToUtf8(path).value_or(std::string());
    struct stat st {};
    // A path that does not convert counts as absent, and so does a folder. stat follows links, so
    // a link to a regular file is accepted.
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of an own font: in the kernel folder, else the installed face
// fontconfig matches.
std::u16string OwnFontFile(const std::u16string& base, const OwnFont& font)
{
    std::u16string path = base + font.file;
    if (FileExists(path))
        return path;
    auto face = platform::MatchSystemFace(font.family, font.bold, font.italic, false);
    // An empty result means that neither source has the font; LoadFonts then adds no entry for it.
    return face ? Wide(face->file) : std::u16string();
}

// Style bits of a face: 2 italic, 1 weight 700, 0x10 weight 900.
int32_t StyleBits(const platform::SystemFaceEntry& face)
{
    // Only these exact weights set a bit. 700 with italic gives 3 and 900 with italic gives 0x12,
    // the two pairs ApplyStyle can split; 600 gives none.
    return (face.italic ? 2 : 0) | (face.weight == 700 ? 1 : face.weight == 900 ? 0x10 : 0);
}

bool EndsWithTtc(const std::u16string& path)
{
    // size() is unsigned, so for a shorter path the subtraction below would wrap to a huge
    // position.
    if (path.size() < 4)
        return false;
    std::u16string tail = path.substr(path.size() - 4);
    for (char16_t& c : tail)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return tail == u".ttc";
}

}  // namespace

// The caller holds m_lock exclusively. The alternatives replace those of an earlier load under the
// same key, so names that must last have to be appended after this call.
void CZemFontManager::AddFace(const std::u16string& key, std::list<std::u16string> alternatives, int32_t style,
                              const std::u16string& family, bool gb2312, bool big5, bool ansi)
{
    m_faceNames[key] = std::move(alternatives);
    // insert keeps the first face of a family and style; later faces with the same pair do not
    // displace it.
    if (style)
        m_styledFaces.insert({{family, style}, key});
    auto relist = [&](std::list<std::u16string>& list) {
        // Removing before appending keeps each face in the list once and moves it to the end,
        // where FindFaceInText looks first.
        list.remove(key);
        list.push_back(key);
    };
    if (ansi)
        relist(m_ansiFaces);
    if (gb2312)
        relist(m_gb2312Faces);
    if (big5)
        relist(m_big5Faces);
}

void CZemFontManager::LoadFonts(const char16_t* kernelFolder, bool withStandardFonts)
{
    std::u16string base = kernelFolder ? kernelFolder : u"";
    // "/opt/kernel" and "/opt/kernel/" both become "/opt/kernel/Resource/Font/". A null or empty
    // folder gives a path relative to the working directory.
    if (!base.empty() && base.back() != u'/')
        base += u'/';
    base += u"Resource/Font/";
    // fontconfig is asked outside the lock.
    std::vector<std::pair<std::u16string, std::u16string>> own;
    for (const OwnFont& font : kChineseFonts)
        own.emplace_back(font.face, OwnFontFile(base, font));
    if (withStandardFonts)
        for (const OwnFont& font : kStandardFonts)
            own.emplace_back(font.face, OwnFontFile(base, font));
    std::vector<platform::SystemFaceEntry> faces = platform::ListSystemFaces();
    // Each family's file is the one fontconfig matches for it.
    std::map<std::string, std::u16string> familyFiles;
    for (const platform::SystemFaceEntry& face : faces)
        if (!familyFiles.count(face.families.front())) {
            auto match = platform::MatchSystemFace(face.families.front(), false, false, true);
            // A family without a match is stored with an empty file, so that its other faces do
            // not ask again.
            familyFiles[face.families.front()] = match ? Wide(match->file) : std::u16string();
        }
    // The default faces that no installed font names: their stand-ins.
    std::vector<std::pair<std::u16string, std::u16string>> standIns;
    for (const char* name : {"Arial", "SimSun", "MingLiu", "Batang", "MS Mincho"})
        if (auto match = platform::MatchSystemFace(name, false, false, true))
            standIns.emplace_back(Wide(name), Wide(match->family));

    std::unique_lock lock(m_lock);
    // insert never replaces an entry, so the order sets the priority: names already present, own
    // fonts, family files, then single faces.
    for (const auto& [face, file] : own)
        if (!file.empty())
            m_faceFiles.insert({face, file});
    for (const auto& [family, file] : familyFiles)
        if (!file.empty())
            m_faceFiles.insert({Wide(family), file});
    for (const platform::SystemFaceEntry& face : faces) {
        std::u16string family = Wide(face.families.front());
        // The full name is the key, so a bold face of family "Arial" with full name "Arial Bold"
        // is stored under that name and found through the pair "Arial" and 1.
        std::u16string name = face.fullNames.empty() ? family : Wide(face.fullNames.front());
        int32_t style = StyleBits(face);
        if (name.empty())
            continue;
        m_faceFiles.insert({name, Wide(face.file)});
        std::list<CWideString> names;
        ReadFaceNames(&face, names);
        std::list<std::u16string> alternatives;
        // Starts at 1 because the first family goes to AddFace as the key for styles. As an
        // alternative it would make the family name resolve to whichever of its faces comes first.
        for (size_t i = 1; i < face.families.size(); ++i)
            alternatives.push_back(Wide(face.families[i]));
        // Full names may repeat a family or the key itself. The key is left out because
        // ResolveLocked compares it anyway.
        for (const CWideString& other : names)
            if (std::find(alternatives.begin(), alternatives.end(), other.GetText()) == alternatives.end() &&
                name != other.GetText())
                alternatives.push_back(other.GetText());
        AddFace(name, std::move(alternatives), style, family, face.simplifiedChinese, face.traditionalChinese,
                face.latin);
    }
    // This must follow the loop above, since AddFace overwrites the alternatives, and precede
    // ChooseDefaults. If "Arial" has no file, it becomes another name of the matched family, and
    // ResolveLocked then leads from "Arial" to that family.
    for (const auto& [name, family] : standIns)
        if (!m_faceFiles.count(name))
            m_faceNames[family].push_back(name);
    ChooseDefaults();
    // Rebuilt from the whole of m_faceFiles, so it also covers collection files of faces that were
    // registered before this load.
    m_collectionFaceFiles.clear();
    for (const auto& [face, file] : m_faceFiles)
        if (EndsWithTtc(file))
            m_collectionFaceFiles.insert({face, file});
    // These lists were made from the earlier tables. Once emptied, they are built anew by the next
    // GetFaceFileList call.
    for (std::vector<FaceFileRecord>& list : m_faceList)
        list.clear();
}

// Runs under the exclusive lock of LoadFonts and uses only the methods that take no lock
// themselves.
void CZemFontManager::ChooseDefaults()
{
    auto resolved = [&](const std::u16string& name) {
        std::u16string canonical;
        // The result can be ignored, because canonical is the name itself when nothing matches.
        ResolveLocked(name, canonical);
        return canonical;
    };
    // Keeps the current name if it resolves to a face with a file. Otherwise it takes the first
    // preferred face, then the standard one if that has a file, then the first listed. With both
    // lists empty the name stays.
    auto chooseChinese = [&](int slot, const std::list<std::u16string>& preferred,
                             const std::list<std::u16string>& listed, const char16_t* standard) {
        std::u16string& name = m_defaultFaceName[slot];
        if (!name.empty())
            name = resolved(name);
        if (!name.empty() && m_faceFiles.count(name))
            return;
        if (!preferred.empty()) {
            name = preferred.front();
        } else if (!listed.empty()) {
            std::u16string fallback = resolved(standard);
            name = m_faceFiles.count(fallback) ? fallback : listed.front();
        }
    };
    chooseChinese(1, m_preferredGb2312Faces, m_gb2312Faces, u"SimSun");
    chooseChinese(2, m_preferredBig5Faces, m_big5Faces, u"MingLiu");
    std::u16string& ansi = m_defaultFaceName[0];
    ansi = resolved(ansi);
    // Without any listed face the name becomes empty, and the loop below then leaves the file of
    // slot 0 as it was.
    if (!m_faceFiles.count(ansi))
        ansi = m_ansiFaces.empty() ? std::u16string() : m_ansiFaces.front();
    // Slots 3 and 4 keep their names and only have their files looked up. A file that is not found
    // leaves the earlier value in place.
    for (int slot = 0; slot < 5; ++slot) {
        std::u16string path;
        int32_t style = 0;
        if (!m_defaultFaceName[slot].empty() && FindStyledLocked(m_defaultFaceName[slot], style, path))
            m_defaultFaceFile[slot] = path;
    }
}

void CZemFontManager::ReadFaceNames(const void* enumeratedFace, std::list<CWideString>& names)
{
    if (!enumeratedFace)
        return;
    const auto& face = *static_cast<const platform::SystemFaceEntry*>(enumeratedFace);
    std::vector<std::string> found = face.fullNames;
    // The PostScript name goes last, so the full names come first in the list.
    found.push_back(face.postscriptName);
    std::set<std::u16string> seen;
    // Names the caller already holds count as seen, so the method appends only new ones.
    for (const CWideString& name : names)
        seen.insert(name.GetText());
    for (const std::string& text : found) {
        std::u16string name = Wide(text);
        bool onlyQuestionMarks = std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'?'; });
        // The insert stands last so that it runs only for usable names; its second member is false
        // for a repeated one.
        if (name.empty() || onlyQuestionMarks || !seen.insert(name).second)
            continue;
        names.push_back(CWideString(name.c_str()));
    }
}
