/*
 * Runs the page that edits the text options of QUIR templates: it shows a record in the controls,
 * checks typed text and writes the controls back into a record. SetData keeps a copy in m_loaded,
 * Init fills the lists and calls UpdateControls, the event handlers set the modified flag, and
 * GetData reads the controls. Since m_loaded changes only in SetData, the values the handlers put
 * back are the loaded ones, not the last typed. While m_filling is set, the indent and
 * line-spacing handlers do nothing.
 */
#include "QuirAdvancedPage.h"

#include <cmath>

#include "Helpers.h"
#include "NumericEdit.h"
#include "Strings.h"
#include "base/WideText.h"
#include "dravoui/DravoUITypes.h"
#include "settings/FontNameTable.h"
#include "settings/FontSizeTable.h"
#include "settings/NameOrder.h"
#include "settings_env/DataFolders.h"

namespace dravoui {

namespace {

constexpr const char16_t* kPointSizes[21] = {u"5", u"5.5", u"6.5", u"7.5", u"8", u"9", u"10", u"10.5", u"11", u"12",
                                             u"14", u"16", u"18", u"20", u"22", u"24", u"26", u"28", u"36", u"48",
                                             u"72"};
constexpr std::size_t kMaxRuleText = 255;
constexpr std::size_t kMaxCallerFonts = 1u << 20;  // a caller's list that never ends
constexpr std::size_t kAdvancedPathKeep = 259;
constexpr std::size_t kAdvancedPathBrowse = 255;

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

bool IsAdvDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// With the unit "x", "2.5 x" becomes "2.5". The result is a view into the caller's text, which
// must outlive it. An empty unit has to be skipped, since find would match it at 0 and cut
// everything.
std::u16string_view BeforeUnit(std::u16string_view text, std::u16string_view unit)
{
    if (!unit.empty()) {
        std::size_t at = text.find(unit);
        if (at != std::u16string_view::npos)
            text = text.substr(0, at);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\u3000'))
        text.remove_suffix(1);
    return text;
}

// First character a digit, '.' or '-', then digits and at most one '.'.
bool IsPlainNumber(std::u16string_view t)
{
    // Looks at the characters, not at whether the number is complete: "-", "." and an empty text
    // pass too.
    int points = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'.')
            ++points;
        else if (!IsAdvDigit(t[i]) && !(i == 0 && t[i] == u'-'))
            return false;
    }
    return points <= 1;
}

bool IsLineEntry(std::u16string_view text)
{
    for (int id = kStrLineEntry0; id < kStrLineEntry0 + 5; ++id)
        if (SameNoCase(text, Str(id)))
            return true;
    return false;
}

std::vector<std::u16string> InstalledFontKeys()
{
    std::vector<std::u16string> keys;
    for (const auto& [ps, full] : GetPSToFullNameMap())
        keys.push_back(ps);
    // Rebuilt on next use, so that fonts installed meanwhile are seen.
    ResetFontNameMaps();
    return keys;
}

}  // namespace

std::u16string FontSizeRestoreText(float value)
{
    double whole = std::trunc(static_cast<double>(value));
    return FormatFloat(std::abs(value - whole) <= 0.00001 ? u"%.0f" : u"%.1f", value);
}

// The position in this list is what the record stores as FontSizeIndex, so the order matters. Size
// "5" is entry 16 after the named sizes, but entry 0 in the English list.
std::vector<std::u16string> FontSizeEntries(int language)
{
    std::vector<std::u16string> entries;
    if (language != 1)
        for (int id : kNamedSizeStrings)
            entries.push_back(Str(id));
    for (const char16_t* size : kPointSizes)
        entries.emplace_back(size);
    return entries;
}

// Empty text and the named sizes pass. Other text starts with 1 to 9, has at most 5 characters and
// at most one decimal, 0 or 5: "10.5" and "12." pass, "10.3" and "0.5" do not. The upper limit is
// 200.
bool FontSizeTextPasses(std::u16string_view text)
{
    if (text.empty())
        return true;
    if (text.size() > kMaxRuleText)
        return false;
    for (int id : kNamedSizeStrings)
        if (SameNoCase(text, Str(id)))
            return true;
    if (text[0] < u'1' || text[0] > u'9' || text.size() > 5)
        return false;
    std::size_t point = std::u16string_view::npos;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == u'.') {
            if (point != std::u16string_view::npos)
                return false;
            point = i;
        } else if (!IsAdvDigit(text[i])) {
            return false;
        }
    }
    if (point != std::u16string_view::npos) {
        std::u16string_view decimals = text.substr(point + 1);
        if (decimals.size() > 1 || (decimals.size() == 1 && decimals[0] != u'0' && decimals[0] != u'5'))
            return false;
    }
    return TextToFloat(text) <= 200.00001f;
}

// Checks the form only: "2.5" and "-3" pass, "2.3" does not. TextChanged tests the range.
bool IndentTextPasses(std::u16string_view text)
{
    if (text.size() > kMaxRuleText)
        return false;
    std::u16string unit = Str(kStrIndentUnit);
    std::u16string_view t = BeforeUnit(text, unit);
    if (t.empty())
        return true;
    if (!IsPlainNumber(t))
        return false;
    std::size_t point = t.find(u'.');
    if (point != std::u16string_view::npos) {
        std::u16string_view decimals = t.substr(point + 1);
        if (decimals.size() > 1 || (decimals.size() == 1 && decimals[0] != u'0' && decimals[0] != u'5'))
            return false;
    }
    return true;
}

// Unlike an indent, a spacing may have more than one decimal. The entries are tested before the
// unit is cut off, since their texts need not be numbers.
bool LineSpacingTextPasses(std::u16string_view text)
{
    if (text.size() > kMaxRuleText)
        return false;
    if (IsLineEntry(text))
        return true;
    std::u16string unit = Str(kStrLineUnit);
    std::u16string_view t = BeforeUnit(text, unit);
    return t.empty() || IsPlainNumber(t);
}

CDlgQUIRAdvance::CDlgQUIRAdvance(int language, FontKeys installed)
    : m_language(language < 0 ? GetUILanguage() : language),
      m_installed(installed ? std::move(installed) : FontKeys(InstalledFontKeys))
{
}

// Call this before Init, where BuildFontNames reads the map; a map that is not empty replaces the
// installed fonts altogether. Nodes whose key is empty or does not convert are skipped.
void CDlgQUIRAdvance::LoadCallerFonts(const FontNamePair* head)
{
    std::size_t n = 0;
    for (const FontNamePair* p = head; p && n < kMaxCallerFonts; p = p->next, ++n) {
        auto name = AnsiToUnicode(p->key);
        if (!name || name->empty())
            continue;
        std::u16string value = AnsiToUnicode(p->value).value_or(std::u16string());
        auto it = m_mapCallerFonts.find(*name);
        if (it == m_mapCallerFonts.end()) {
            m_mapCallerFonts.emplace(*name, value);
            continue;
        }
        // For a repeated key the old value stays only if it is shorter and names no Bold or
        // Italic. "Foo" stays when "Foo Bold" follows, but "Foo Bold" gives way to "Foo Regular".
        const std::u16string& old = it->second;
        bool keep = old.size() < value.size() && old.find(u"Bold") == std::u16string::npos &&
                    old.find(u"Italic") == std::u16string::npos;
        if (!keep)
            it->second = value;
    }
}

// Only stores the record; UpdateControls shows it. In English the fallback font takes its Latin
// name, the only form BuildFontNames lists then, so that SelectFont finds it. GetData turns it
// back.
void CDlgQUIRAdvance::SetData(const QuirAdvancedOptions& record)
{
    m_loaded = record;
    if (English()) {
        if (SameNoCase(FieldText(record.FONTNAME), kFallbackFontChinese))
            CopyText(m_loaded.FONTNAME, kFallbackFontLatin);
        if (SameNoCase(FieldText(record.ENGLISHFONTNAME), kFallbackFontChinese))
            CopyText(m_loaded.ENGLISHFONTNAME, kFallbackFontLatin);
    }
}

void CDlgQUIRAdvance::BuildFontNames()
{
    m_astrFontNames.clear();
    std::vector<std::u16string> keys;
    if (!m_mapCallerFonts.empty())
        for (const auto& [name, value] : m_mapCallerFonts)
            keys.push_back(name);
    else
        keys = m_installed();
    // The Chinese fallback name is skipped here and the fallback added afterwards in the form the
    // language shows, so the list has it even when no other font was found.
    for (const auto& key : keys)
        if (!key.empty() && key != kFallbackFontChinese)
            InsertSortedName(m_astrFontNames, key);
    InsertSortedName(m_astrFontNames, English() ? kFallbackFontLatin : kFallbackFontChinese);
}

void CDlgQUIRAdvance::Init(ControlHost& host)
{
    m_filling = true;
    for (int id : kQuirAdvancedHidden)
        host.Show(id, false);
    host.ListClear(kIdALineSpacing);
    for (int id = kStrLineEntry0; id < kStrLineEntry0 + 5; ++id)
        host.ListAppend(kIdALineSpacing, Str(id));
    host.ListClear(kIdAFontSize);
    for (const auto& entry : FontSizeEntries(m_language))
        host.ListAppend(kIdAFontSize, entry);
    // The hidden indent edit is still filled by UpdateControls and read by GetData, so the indent
    // keeps passing through it.
    if (English())
        for (int id : {11174, int{kIdAIndent}, int{kIdAIndentSpin}})
            host.Show(id, false);
    // The lists must be filled before UpdateControls, which tests indexes against their counts.
    // Both font lists follow the order of m_astrFontNames, because SelectFont uses an index into
    // it as the list index.
    BuildFontNames();
    for (int id : {kIdAFontName, kIdAEnglishFont}) {
        host.ListClear(id);
        for (const auto& name : m_astrFontNames)
            host.ListAppend(id, name);
    }
    UpdateControls(host);
    m_filling = false;
}

// Tries the name, then the given fallbacks in order, then the page's own fallback font. Among
// names equal but for case, the last one is selected.
void CDlgQUIRAdvance::SelectFont(ControlHost& host, int id, std::u16string name,
                                 std::initializer_list<const char16_t*> fallbacks)
{
    auto find = [&](std::u16string_view n) {
        int found = -1;
        for (std::size_t i = 0; i < m_astrFontNames.size(); ++i)
            if (SameNoCase(m_astrFontNames[i], n))
                found = static_cast<int>(i);
        return found;
    };
    int at = find(name);
    for (const char16_t* next : fallbacks) {
        if (at >= 0)
            break;
        at = find(next);
    }
    if (at < 0)
        at = find(English() ? kFallbackFontLatin : kFallbackFontChinese);
    host.ListSelect(id, at);
}

// The record holds the multiple minus 1. Entries 0 to 4 stand for 0 to 2 in steps of 0.5: a value
// of 1.5 selects entry 3, while 3 matches none and is shown as the multiple 4.
void CDlgQUIRAdvance::ShowLineValue(ControlHost& host, float value)
{
    for (int i = 0; i < 5; ++i)
        if (std::abs(static_cast<double>(value) - 0.5 * i) <= 0.00001) {
            host.ListSelect(kIdALineSpacing, i);
            return;
        }
    host.ListSelect(kIdALineSpacing, -1);
    host.SetText(kIdALineSpacing, FormatFloat(Str(kStrLineFormat), static_cast<double>(value) + 1.0, "%.1f"));
}

void CDlgQUIRAdvance::UpdateControls(ControlHost& host)
{
    // The earlier value is put back at the end, because Init calls this with the flag already set
    // and still needs it.
    bool filling = m_filling;
    m_filling = true;
    const QuirAdvancedOptions& v = m_loaded;
    for (int id : {kIdAFilter, kIdAOcrTiff, kIdAOcrDjvu, kIdAOcrEmbFont, kIdAAutoJust, kIdAFontWinPrior, kIdAOutline})
        host.SetCheck(id, false);
    host.SetCheck(kIdAFilter, v.FILTER != 0);
    if (v.FontSizeIndex >= 0 && v.FontSizeIndex < host.ListCount(kIdAFontSize)) {
        host.ListSelect(kIdAFontSize, v.FontSizeIndex);
    } else {
        // The selection has to be cleared as well, since GetData takes a selected entry before any
        // typed size.
        host.ListSelect(kIdAFontSize, -1);
        host.SetText(kIdAFontSize, FormatFloat(u"%.1f", v.FontSizeValue));
    }
    host.SetCheck(kIdAOutline, v.OutlineAnalyse != 0);
    host.SetCheck(kIdAOcrTiff, v.OCRTiff != 0);
    host.SetCheck(kIdAOcrDjvu, v.OCRDJVU != 0);
    host.SetCheck(kIdAOcrEmbFont, v.OCREMBFONT != 0);
    // AutoJust depends on the OCR switches: with all three off it is unchecked and disabled
    // whatever the record says. Clicked and GetData keep the same rule.
    bool ocr = v.OCRTiff || v.OCRDJVU || v.OCREMBFONT;
    host.Enable(kIdAAutoJust, ocr);
    host.SetCheck(kIdAAutoJust, ocr && v.AutoJust);
    host.SetCheck(kIdAFontWinPrior, v.FontWinPrior != 0);
    host.SetText(kIdAImagePath, std::u16string(FieldText(v.ImageScanPath)));
    host.SetText(kIdAFontPath, std::u16string(FieldText(v.FontScanPath)));
    SelectFont(host, kIdAFontName, std::u16string(FieldText(v.FONTNAME)), {u"宋体"});
    SelectFont(host, kIdAEnglishFont, std::u16string(FieldText(v.ENGLISHFONTNAME)), {u"Times New Roman", u"Arial"});
    host.SetText(kIdAIndent, FormatFloat(Str(kStrIndentFormat), v.IndentCharSize, "%.1f"));
    host.ListSelect(kIdAParaDistance, v.ParaDistance >= 0 && v.ParaDistance < host.ListCount(kIdAParaDistance)
                                          ? v.ParaDistance : -1);
    ShowLineValue(host, v.LineValue);
    m_filling = filling;
}

// Leaves the refused text in the field and lets the caller decide what follows: TextChanged goes
// on, GetData stops.
bool CDlgQUIRAdvance::CheckText(ControlHost& host, int id, bool (*rule)(std::u16string_view))
{
    if (rule(host.GetText(id)))
        return true;
    Warn(host, kStrInvalidInput);
    host.SetFocus(id);
    return false;
}

void CDlgQUIRAdvance::TextChanged(ControlHost& host, int id)
{
    switch (id) {
    case kIdAFontSize:
        Changed();
        break;
    case kIdAIndent: {
        if (m_filling)
            return;
        // Form and range are separate tests. "-3" passes the first and fails the second, which
        // puts the loaded indent back. An empty field reads as 0 and is in range.
        CheckText(host, id, IndentTextPasses);
        float value = TextToFloat(host.GetText(id));
        if (value < 0 || value > 10) {
            Warn(host, kStrIndentRange);
            host.SetText(id, FormatFloat(Str(kStrIndentFormat), m_loaded.IndentCharSize, "%.1f"));
        }
        Changed();
        break;
    }
    case kIdALineSpacing: {
        if (m_filling)
            return;
        std::u16string text = host.GetText(id);
        CheckText(host, id, LineSpacingTextPasses);
        // An entry's own text and an emptied field hold no multiple to check.
        auto number = LeadingNumber(text);
        // The typed number is the multiple itself, from 1 to 10, not the stored value, which is 1
        // less.
        if (!IsLineEntry(text) && number && (*number < 1 || *number > 10)) {
            Warn(host, kStrLineRange);
            ShowLineValue(host, m_loaded.LineValue);
        }
        Changed();
        break;
    }
    case kIdAFontPath: case kIdAImagePath: {
        std::u16string loaded(FieldText(id == kIdAFontPath ? m_loaded.FontScanPath : m_loaded.ImageScanPath));
        std::u16string text = host.GetText(id);
        if (text == loaded)
            return;
        // A text that the cut brings back to the loaded list is no change. With a loaded list of
        // 250 characters ending in ';', 20 more without a ';' make 270, are cut back to 250 and
        // set no flag.
        std::u16string taken = CutPathList(text, kAdvancedPathKeep);
        if (taken != text)
            host.SetText(id, taken);
        if (taken != loaded)
            Changed();
        break;
    }
    default:
        break;
    }
}

void CDlgQUIRAdvance::SelectionChanged(ControlHost&, int id)
{
    if (id == kIdAFontName || id == kIdAEnglishFont || id == kIdAFontSize || id == kIdAParaDistance ||
        id == kIdALineSpacing)
        Changed();
}

void CDlgQUIRAdvance::Clicked(ControlHost& host, int id)
{
    switch (id) {
    case kIdAFilter: case kIdAAutoJust: case kIdAFontWinPrior: case kIdAOutline:
        Changed();
        break;
    case kIdAOcrTiff: case kIdAOcrDjvu: case kIdAOcrEmbFont:
        Changed();
        if (host.GetCheck(kIdAOcrTiff) || host.GetCheck(kIdAOcrDjvu) || host.GetCheck(kIdAOcrEmbFont)) {
            host.Enable(kIdAAutoJust, true);
        } else {
            host.SetCheck(kIdAAutoJust, false);
            host.Enable(kIdAAutoJust, false);
        }
        break;
    default:
        break;
    }
}

// TextChanged only sets the flag for the font size, so its rule runs here, once the typing is
// over. A refused size gives way to the loaded one, selected by index or written as text.
void CDlgQUIRAdvance::FocusLost(ControlHost& host, int id)
{
    if (id != kIdAFontSize || FontSizeTextPasses(host.GetText(id)))
        return;
    Warn(host, kStrInvalidInput);
    if (m_loaded.FontSizeIndex != kFontSizeCustom && m_loaded.FontSizeIndex < host.ListCount(id)) {
        host.ListSelect(id, m_loaded.FontSizeIndex);
    } else {
        host.ListSelect(id, -1);
        host.SetText(id, FontSizeRestoreText(m_loaded.FontSizeValue));
    }
    host.SetFocus(id);
}

// Writes only the fields this page edits; m_loaded and the modified flag stay as they are.
void CDlgQUIRAdvance::GetData(ControlHost& host, QuirAdvancedOptions* r)
{
    if (!r)
        return;
    CopyText(r->ImageScanPath, host.GetText(kIdAImagePath));
    CopyText(r->FontScanPath, host.GetText(kIdAFontPath));
    r->FontWinPrior = host.GetCheck(kIdAFontWinPrior) ? 1 : 0;
    r->FILTER = host.GetCheck(kIdAFilter) ? 1 : 0;
    r->OCRTiff = host.GetCheck(kIdAOcrTiff) ? 1 : 0;
    r->OCRDJVU = host.GetCheck(kIdAOcrDjvu) ? 1 : 0;
    r->OCREMBFONT = host.GetCheck(kIdAOcrEmbFont) ? 1 : 0;
    r->OutlineAnalyse = host.GetCheck(kIdAOutline) ? 1 : 0;
    r->AutoJust = (r->OCRTiff || r->OCRDJVU || r->OCREMBFONT) && host.GetCheck(kIdAAutoJust) ? 1 : 0;
    // A selected entry is read from the list, otherwise the typed text counts. The fallback font
    // is stored under its Chinese name in either language, so templates do not depend on the
    // interface language.
    auto fontText = [&](int id) {
        int sel = host.ListSelection(id);
        std::u16string name = sel >= 0 && sel < host.ListCount(id) ? host.ListText(id, sel) : host.GetText(id);
        return SameNoCase(name, kFallbackFontLatin) ? std::u16string(kFallbackFontChinese) : name;
    };
    CopyText(r->FONTNAME, fontText(kIdAFontName));
    CopyText(r->ENGLISHFONTNAME, fontText(kIdAEnglishFont));
    r->FontSizeIndex = host.ListSelection(kIdAFontSize);
    // With a list entry selected, the record keeps its earlier FontSizeValue.
    if (r->FontSizeIndex == kFontSizeCustom)
        r->FontSizeValue = TextToFloat(host.GetText(kIdAFontSize));
    // A refused indent ends the method here: the fields above are already written, while indent,
    // paragraph distance and line spacing keep what the record held.
    if (!CheckText(host, kIdAIndent, IndentTextPasses))
        return;
    r->IndentCharSize = TextToFloat(host.GetText(kIdAIndent));
    r->ParaDistance = host.ListSelection(kIdAParaDistance);
    int line = host.ListSelection(kIdALineSpacing);
    if (line >= 0) {
        // Entry 3 is stored as 1.5, just as a typed 2.5 is in the other branch. A refused text
        // leaves LineValue unchanged.
        r->LineValue = 0.5f * static_cast<float>(line);
    } else {
        std::u16string text = host.GetText(kIdALineSpacing);
        if (LineSpacingTextPasses(text))
            r->LineValue = TextToFloat(text) - 1.0f;
    }
}

}  // namespace dravoui
