// The font manager over the suite's fontconfig lookup.
#include <atomic>

#include "hul/PdfFontManager.h"
#include "hul/PdfFontTables.h"
#include "platform/SystemFonts.h"

namespace {

// Holds a plain pointer: setting a new manager does not delete the one it replaces, so its
// lifetime is up to the caller.
std::atomic<CPdfFontManager*> g_fontManager{nullptr};

// Finds the word anywhere in the text, so "SemiBold" contains "bold". Setting bit 0x20 lowers
// ASCII letters of the text only, so the word must be given in lower case.
bool HasWordNoCase(std::string_view text, std::string_view word)
{
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && (text[i + k] | 0x20) == word[k])
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// A family that is nothing but the suffix stays as it is, so the result never becomes empty here.
void DropSuffix(std::string& family, std::string_view suffix)
{
    if (family.size() > suffix.size() && family.ends_with(suffix))
        family.erase(family.size() - suffix.size());
}

std::optional<PdfFontFace> FaceOf(const std::optional<platform::SystemFace>& found)
{
    if (!found)
        return std::nullopt;
    return PdfFontFace{found->file, found->index, found->family, found->bold, found->italic};
}

}  // namespace

CPdfFontManager* PdfGetFontManager() { return g_fontManager.load(); }

void PdfSetFontManager(CPdfFontManager* manager) { g_fontManager.store(manager); }

PdfFontStyle CPdfFontManager::StripStyle(std::string_view name)
{
    std::string text(name);
    StripSubsetTag(text);
    // A comma wins over a hyphen: "Foo-Bar,Bold" keeps "Foo-Bar" as its family, while "Foo-Bold"
    // splits at the hyphen.
    size_t split = text.find(',');
    if (split == std::string::npos)
        split = text.find('-');
    PdfFontStyle style;
    style.family = text.substr(0, split);
    const std::string_view suffix =
        split == std::string::npos ? std::string_view() : std::string_view(text).substr(split + 1);
    // MT has to go before PS: "TimesNewRomanPSMT" becomes "TimesNewRomanPS", then "TimesNewRoman".
    // In the other order PS would remain.
    DropSuffix(style.family, "MT");
    DropSuffix(style.family, "PS");
    for (std::string_view word : {"bold", "black", "heavy", "demi"})
        style.bold = style.bold || HasWordNoCase(suffix, word);
    style.italic = HasWordNoCase(suffix, "italic") || HasWordNoCase(suffix, "oblique");
    return style;
}

std::optional<PdfFontFace> CPdfFontManager::FindFace(std::string_view family, bool bold, bool italic)
{
    return Match(family, bold, italic, true);
}

// Answers are kept for each combination of family, style and exactness, misses included, so a face
// installed later is not seen for a key already asked. The lock is held through the system lookup,
// so threads asking for the same key look it up once.
std::optional<PdfFontFace> CPdfFontManager::Match(std::string_view family, bool bold, bool italic, bool exact)
{
    auto key = std::make_tuple(std::string(family), bold, italic, exact);
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_faces.find(key);
    if (found == m_faces.end())
        found = m_faces.emplace(std::move(key), FaceOf(platform::MatchSystemFace(family, bold, italic, exact))).first;
    return found->second;
}

int32_t CPdfFontManager::CharsetOfCollection(std::string_view collection)
{
    if (collection == "Adobe-GB1")
        return PDFCHARSET_GB2312;
    if (collection == "Adobe-CNS1")
        return PDFCHARSET_CHINESEBIG5;
    if (collection == "Adobe-Japan1")
        return PDFCHARSET_SHIFTJIS;
    if (collection == "Adobe-Korea1")
        return PDFCHARSET_HANGEUL;
    return PDFCHARSET_ANSI;
}

// Asks with exact off, unlike FindFace, and always for the regular style; a charset without a case
// of its own gets Arial.
std::optional<PdfFontFace> CPdfFontManager::DefaultFace(int32_t charset)
{
    const char* face = "Arial";
    switch (charset) {
    case PDFCHARSET_GB2312: face = "SimSun"; break;
    case PDFCHARSET_CHINESEBIG5: face = "MingLiU"; break;
    case PDFCHARSET_SHIFTJIS: face = "MS Mincho"; break;
    case PDFCHARSET_HANGEUL: face = "Batang"; break;
    case PDFCHARSET_SYMBOL: face = "Symbol"; break;
    default: break;
    }
    return Match(face, false, false, false);
}

// Tries the full name, then the name without its style words, then the charset's default. The flag
// is true once the default is used, even if that finds no face either.
std::optional<PdfFontFace> CPdfFontManager::Substitute(std::string_view name, int32_t charset, bool bold, bool italic,
                                                       bool* substituted)
{
    if (substituted)
        *substituted = false;
    if (!name.empty()) {
        if (auto face = FindFace(name, bold, italic))
            return face;
        const PdfFontStyle style = StripStyle(name);
        // When stripping changed nothing, the same family is not looked up a second time. Styles
        // read from the name add to those requested and never remove them.
        if (!style.family.empty() && style.family != name)
            if (auto face = FindFace(style.family, bold || style.bold, italic || style.italic))
                return face;
    }
    if (substituted)
        *substituted = true;
    return DefaultFace(charset);
}
