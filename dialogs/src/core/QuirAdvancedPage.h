#pragma once
// The advanced page of QUIR templates: the text plug-in's fonts, font size,
// indent, paragraph distance and line spacing. The TIFF and book plug-in
// controls are hidden; their values pass through (AutoJust follows the OCR
// switches).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OptionPage.h"
#include "settings/TemplateRecords.h"

struct FontNamePair;

namespace dravoui {

enum QuirAdvancedIds : int {
    kTemplateQuirAdvanced = 11031,
    kIdAFontName = 11176,
    kIdAEnglishFont = 11039,
    kIdAFontSize = 11038,
    kIdAFilter = 11035,
    kIdAOutline = 11028,
    kIdAIndentSpin = 11148,
    kIdAIndent = 11149,
    kIdAParaDistance = 11146,
    kIdALineSpacing = 11147,
    kIdAOcrTiff = 11171,
    kIdAAutoJust = 11030,
    kIdAOcrDjvu = 11031,
    kIdAOcrEmbFont = 11032,
    kIdAFontWinPrior = 1012,
    kIdAFontPath = 11164,
    kIdAImagePath = 11165,
    kIdAFontBrowse = 11166,
    kIdAImageBrowse = 11167,
    kStrIndentUnit = 92,
    kStrIndentFormat = 94,
    kStrLineFormat = 96,
    kStrLineUnit = 97,
    kStrIndentRange = 98,
    kStrLineRange = 99,
    kStrLineEntry0 = 20140,  // .. 20144 (140-144 hold other texts)
};

// The controls hidden when the page is made.
inline constexpr int kQuirAdvancedHidden[] = {11170, kIdAOcrTiff, kIdAAutoJust, kIdAOcrDjvu, kIdAOcrEmbFont, 11067,
                                              kIdAFontWinPrior, 11162, 11163, kIdAFontPath, kIdAImagePath,
                                              kIdAFontBrowse, kIdAImageBrowse};
// The string ids of the 16 named sizes (entries 0-15 of the Chinese list).
inline constexpr int kNamedSizeStrings[16] = {63, 93, 120, 121, 122, 123, 124, 125, 126, 127, 131, 132, 133, 134, 135, 136};
// The fallback font: its Chinese face name (stored in templates) and Latin one.
inline constexpr char16_t kFallbackFontChinese[] = u"黑体";
inline constexpr char16_t kFallbackFontLatin[] = u"SimHei";

// The texts of the font-size list for an interface language (1 English).
std::vector<std::u16string> FontSizeEntries(int language);

// Rules of the page's texts (true when the text passes).
bool FontSizeTextPasses(std::u16string_view text);
// A typed size as the font-size check puts it back: "%d" when whole, else "%.1f".
std::u16string FontSizeRestoreText(float value);
bool IndentTextPasses(std::u16string_view text);
bool LineSpacingTextPasses(std::u16string_view text);

class CDlgQUIRAdvance : public OptionPage
{
public:
    // The installed fonts' PostScript names; the default asks the installed-font map.
    using FontKeys = std::function<std::vector<std::u16string>()>;
    explicit CDlgQUIRAdvance(int language = -1, FontKeys installed = {});

    void LoadCallerFonts(const FontNamePair* head);
    void SetData(const QuirAdvancedOptions& record);
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, QuirAdvancedOptions* record);

    void TextChanged(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;
    void FocusLost(ControlHost& host, int id) override;

    const std::vector<std::u16string>& FontNames() const { return m_astrFontNames; }
    const std::map<std::u16string, std::u16string>& CallerFonts() const { return m_mapCallerFonts; }

private:
    bool English() const { return m_language == 1; }
    void BuildFontNames();
    void SelectFont(ControlHost& host, int id, std::u16string name, std::initializer_list<const char16_t*> fallbacks);
    void ShowLineValue(ControlHost& host, float value);
    bool CheckText(ControlHost& host, int id, bool (*rule)(std::u16string_view));

    int m_language;
    FontKeys m_installed;
    QuirAdvancedOptions m_loaded;
    std::map<std::u16string, std::u16string> m_mapCallerFonts;
    std::vector<std::u16string> m_astrFontNames;
    bool m_filling = false;
};

}  // namespace dravoui
