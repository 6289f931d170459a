// The template editor's record: reading a template file key by key, writing
// it back in the editor's key order over the file's present text.
#include "EditorTemplate.h"

#include "MainFolders.h"
#include "MainIni.h"
#include "TemplateLists.h"
#include "platform/CLocale.h"
#include "platform/CodePage.h"
#include "settings/FontSizeTable.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tpleditor {
namespace {

// Turns the text of a template file into a CParaTPLX record and back. A load goes from
// LoadFromFile, which finds and reads the file, to LoadFromText, which resets the record and fills
// it through TemplateReader. A save goes from SaveToFile or SaveToFolder to WriteTo, which reads
// the present text, lets SaveText change it through TemplateWriter and replaces the file. Both
// directions number the font keys from 1 and split the font size table at kFontSizeFirstPoint, so
// a change to one side needs the same change to the other.
std::u16string WithoutSpaces(std::u16string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    for (char16_t c : name)
        if (c != u' ')
            out.push_back(c);
    return out;
}

// Only the letters A to Z of the name are folded, so the suffix must be passed in lower case:
// "A.TPLX" matches ".tplx", but nothing matches ".TPLX".
bool EndsWithNoCase(std::u16string_view name, std::u16string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char16_t a = name[name.size() - suffix.size() + i];
        char16_t b = suffix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

// The reading side: one file text, keys looked up by section.
class TemplateReader
{
public:
    // The text is copied because the INI functions take a null-terminated string, which a
    // string_view does not promise.
    explicit TemplateReader(std::string_view text) : m_text(text) {}

    bool Has(const char* section, const char* key) const
    {
        // Two bytes are enough, since the value itself is thrown away and the return value alone
        // tells whether the key is there.
        char probe[2];
        return IniGetString(section, key, probe, sizeof probe, nullptr, m_text.c_str()) == 1;
    }
    int Int(const char* section, const char* key, int fallback) const
    {
        return IniGetInt(section, key, fallback, m_text.c_str());
    }
    bool Bool(const char* section, const char* key, bool fallback) const
    {
        return IniGetBool(section, key, fallback, m_text.c_str());
    }
    // A real that fits a float; a missing, non-finite or huge value keeps the fallback.
    float Real(const char* section, const char* key, float fallback) const
    {
        // Asked first because a missing key and a stored 0 would look the same in the result of
        // IniGetReal.
        if (!Has(section, key))
            return fallback;
        double v = IniGetReal(section, key, 0, m_text.c_str());
        // The bound lies well inside the range of a float, so the cast below is defined;
        // converting a double beyond that range is not.
        if (!std::isfinite(v) || std::fabs(v) > 1.0e30)
            return fallback;
        return static_cast<float>(v);
    }
    // At most `bytes` bytes of the value; GBK (the ANSI code page) to UTF-16.
    bool Text(const char* section, const char* key, std::size_t bytes, std::u16string& out) const
    {
        // One byte more than the limit holds the terminator: a limit of 259 reads into 260 bytes.
        // When the key is missing, `out` is left as it was.
        std::string value(bytes + 1, '\0');
        if (IniGetString(section, key, value.data(), value.size(), nullptr, m_text.c_str()) != 1)
            return false;
        value.resize(std::strlen(value.c_str()));
        // A value that cannot be converted becomes the empty text and still counts as found, so
        // TextOr does not use its fallback for it.
        out = platform::AnsiToUtf16(value).value_or(u"");
        return true;
    }
    std::u16string TextOr(const char* section, const char* key, std::size_t bytes, std::u16string_view fallback) const
    {
        std::u16string out;
        if (!Text(section, key, bytes, out))
            out = fallback;
        return out;
    }

private:
    std::string m_text;
};

// The writing side: the file's text changed key by key in memory.
class TemplateWriter
{
public:
    explicit TemplateWriter(std::string_view old) : m_text(old) {}

    void String(const char* section, const char* key, const std::string& value)
    {
        char probe[2];
        // A present key is replaced where the reader finds it; a new one goes
        // to the end of its section, so the keys keep the order written.
        if (IniGetString(section, key, probe, sizeof probe, nullptr, m_text.c_str()) != 1 &&
            AppendToSection(section, key, value))
            return;
        char* out = nullptr;
        std::size_t length = 0;
        // Reached for a key that is already present, or when AppendToSection could not confirm the
        // new one.
        IniSetInText(m_text.data(), m_text.size(), section, key, value.c_str(), &out, &length);
        // The result is a separate heap buffer, copied before it is freed. If none is returned,
        // the text stays as it was.
        if (out != nullptr) {
            m_text.assign(out, length);
            std::free(out);
        }
    }
    void Text(const char* section, const char* key, std::u16string_view value)
    {
        // Text that the ANSI code page conversion refuses is written as an empty value.
        std::string narrow = platform::Utf16ToAnsi(value).value_or("");
        // A line break would end the value early; the INI writer refuses it.
        for (char& c : narrow)
            if (c == '\r' || c == '\n')
                c = ' ';
        String(section, key, narrow);
    }
    void Int(const char* section, const char* key, int value) { String(section, key, std::to_string(value)); }
    void Bool(const char* section, const char* key, bool value) { String(section, key, value ? "TRUE" : "FALSE"); }
    // The shortest text that reads back as the same float.
    void Real(const char* section, const char* key, float value)
    {
        char buffer[32];
        // The output does not depend on the locale, and 32 characters hold the shortest form of
        // any float: 10.5 gives "10.5" and 210 gives "210".
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        String(section, key, ec == std::errc() ? std::string(buffer, end) : std::string("0"));
    }
    const std::string& Result() const { return m_text; }

private:
    // Only a to z are folded, by subtracting 32 (97 becomes 65); other bytes must be equal.
    static bool SameNoCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
            char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
            if (x != y)
                return false;
        }
        return true;
    }
    // Inserts key=value after the last non-blank line of the first [section],
    // or appends the section; true when the reader then finds the new value.
    bool AppendToSection(const char* section, const char* key, const std::string& value)
    {
        const std::string line = std::string(key) + "=" + value + "\r\n";
        const std::size_t n = m_text.size();
        // Example: adding y=2 to section A of "[A]", "x=1", a blank line and "[B]", each ended by
        // CR LF. insertAt becomes 5 after the header and 10 after x=1, the blank line leaves it
        // there, and "[B]" ends the search. The new line lands right below x=1, and the blank line
        // still separates the sections.
        std::size_t pos = 0, insertAt = std::string::npos;
        bool inSection = false;
        while (pos < n) {
            std::size_t end = pos;
            while (end < n && m_text[end] != '\r' && m_text[end] != '\n')
                ++end;
            std::size_t next = end;
            // CR LF, a single LF and a single CR each count as one line end.
            if (next < n && m_text[next] == '\r')
                ++next;
            if (next < n && m_text[next] == '\n')
                ++next;
            std::string_view entry(m_text.data() + pos, end - pos);
            // A header is recognised only with "[" as the first character of the line; an indented
            // one counts as an ordinary line.
            if (!entry.empty() && entry[0] == '[') {
                if (inSection)
                    break;
                std::size_t close = entry.find(']');
                // Without a closing bracket the rest of the line is the name, so "[AB" and "[AB]"
                // both give AB.
                std::string_view name = entry.substr(1, (close == std::string_view::npos ? entry.size() : close) - 1);
                if (SameNoCase(name, section)) {
                    inSection = true;
                    // Starting right after the header lets a section without keys receive its
                    // first one.
                    insertAt = next;
                }
            } else if (inSection && entry.find_first_not_of(" \t") != std::string_view::npos) {
                insertAt = next;
            }
            pos = next;
        }
        std::string updated;
        // No such section was found, so it is added at the end, after a line break if the last
        // line lacks one.
        if (insertAt == std::string::npos) {
            updated = m_text;
            if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r')
                updated.append("\r\n");
            updated.append("[").append(section).append("]\r\n").append(line);
        } else {
            updated = m_text.substr(0, insertAt);
            // Only an insertion at the very end can follow an unfinished line; any earlier
            // position comes after a line break.
            if (insertAt == n && !updated.empty() && updated.back() != '\n' && updated.back() != '\r')
                updated.append("\r\n");
            updated.append(line).append(m_text, insertAt, std::string::npos);
        }
        // There is room for one character more than the value, so a longer text read back shows up
        // as different instead of being cut to an equal one.
        std::string back(value.size() + 1, '\0');
        // The change is kept only if the reader returns exactly this value. Otherwise m_text is
        // untouched and String falls back to IniSetInText.
        if (IniGetString(section, key, back.data(), back.size() + 1, nullptr, updated.c_str()) != 1 ||
            std::strcmp(back.c_str(), value.c_str()) != 0)
            return false;
        m_text = std::move(updated);
        return true;
    }

    std::string m_text;
};

std::string NumberedKey(const char* prefix, std::size_t n) { return prefix + std::to_string(n); }

// The first entry from `start` within 0.0001 points of `points`; -1 when none.
int MatchFontSize(double points, int start)
{
    for (int k = start; k < static_cast<int>(FontSizeTable.size()); ++k)
        if (std::fabs(static_cast<double>(FontSizeTable[static_cast<std::size_t>(k)]) - points) <= 0.0001)
            return k;
    return -1;
}

// Template files are read up to this size: larger is no template.
constexpr std::size_t kTemplateMaxBytes = 4u * 1024u * 1024u;

}  // namespace

// "Times New Roman" is stored as "TimesNewRoman", so both spellings are one entry; upper and lower
// case stay distinct. EmbeddedTTFFontCount is not changed here and has to be set by the code that
// edits the set.
bool TemplateFontSettings::AddEmbedded(std::u16string_view name)
{
    return Embedded.insert(WithoutSpaces(name)).second;
}

bool TemplateFontSettings::IsEmbedded(std::u16string_view name) const
{
    return Embedded.count(WithoutSpaces(name)) != 0;
}

bool TemplateFontSettings::RemoveEmbedded(std::u16string_view name)
{
    return Embedded.erase(WithoutSpaces(name)) != 0;
}

// SaveToFile writes ".tplx" files to the folder of the second case. A record loaded from a ".tpd"
// is thus saved as a separate file, and the one it came from stays as it is.
std::u16string TemplateFolderFor(std::u16string_view fileName)
{
    if (EndsWithNoCase(fileName, u".tpd") || EndsWithNoCase(fileName, u".tpdx"))
        return GetUserDataFolder() + u"ParamTPL/";
    if (EndsWithNoCase(fileName, u".tpl") || EndsWithNoCase(fileName, u".tplx"))
        return GetRoamingDataFolder() + u"ParamTPL/";
    return u"ParamTPL/";
}

// Copies the name and the carried keys too, so SaveToFile on the copy writes the same file until
// SetTemplateName is called.
void CParaTPLX::CopyFrom(const CParaTPLX& other)
{
    if (&other != this)
        *this = other;
}

void CParaTPLX::LoadFromFile(std::u16string_view fileName)
{
    std::u16string file = TemplateFileStem(fileName);
    std::string text;
    // A refused name, a path that cannot be converted and a failed read all continue with an empty
    // text, so the record ends in the same state in each case.
    if (IsTemplateFileName(file)) {
        if (auto path = ToSystemPath(TemplateFolderFor(file) + file)) {
            // Cleared after a failed read so that no partly read text reaches the parser.
            if (ReadWholeFileBytes(*path, text, kTemplateMaxBytes) != FileReadResult::Ok)
                text.clear();
        }
    }
    LoadFromText(text, EndsWithNoCase(file, u".tplx"), GetUILanguage() == 1);
}

void CParaTPLX::LoadFromText(std::string_view text, bool tplx, bool english)
{
    *this = CParaTPLX();
    // The record has just been reset, so the fields passed as fallbacks below hold their initial
    // values and not those of the template loaded before.
    TemplateReader r(text);

    const char* gi = "GeneralInformation";
    // The name comes from the text and not from the file name, and SaveToFile builds its path from
    // it. To save elsewhere, set the name after the load.
    m_name = r.TextOr(gi, "ParameterTemplateName", 259, u"QUIR\u5168\u96c6");
    m_font.EmbeddedTTFFontCount = r.Int(gi, "EmbeddedTTFFontCount", 0);
    m_font.SubstituteFontCount = r.Int(gi, "SubstituteFontCount", 0);
    m_page.QUIRFileType = r.Int(gi, "QUIRFileType", 1);
    m_carried.OutputMode = r.Int(gi, "OutputMode", m_carried.OutputMode);
    m_carried.PreProcessIsSet = r.Bool(gi, "PreProcessIsSet", m_carried.PreProcessIsSet);

    const char* jg = "JobOptionGeneral";
    m_page.PageMarginTop = r.Real(jg, "PageMarginTop", m_page.PageMarginTop);
    m_page.PageMarginBottom = r.Real(jg, "PageMarginBottom", m_page.PageMarginBottom);
    m_page.PageMarginLeft = r.Real(jg, "PageMarginLeft", m_page.PageMarginLeft);
    m_page.PageMarginRight = r.Real(jg, "PageMarginRight", m_page.PageMarginRight);
    m_page.PageSizeWidth = r.Real(jg, "PageSizeWidth", m_page.PageSizeWidth);
    m_page.PageSizeHeight = r.Real(jg, "PageSizeHeight", m_page.PageSizeHeight);
    m_page.PageSizeIndex = r.Int(jg, "PageSizeIndex", m_page.PageSizeIndex);
    m_page.PageSizeUnitIndex = r.Int(jg, "PageSizeUnitIndex", m_page.PageSizeUnitIndex);
    m_carried.AdjustFuHaoXY = r.Bool(jg, "AdjustFuHaoXY", false);
    m_carried.Compatibility = r.Int(jg, "Compatibility", 0);
    m_carried.PatternType = r.Int(jg, "PatternType", 0);
    m_carried.PatternGray = r.Int(jg, "PatternGray", 0);
    // The colour parts are cut to eight bits, so a stored 300 is kept, and later written, as 44.
    m_carried.R = static_cast<std::uint8_t>(r.Int(jg, "R", 0));
    m_carried.G = static_cast<std::uint8_t>(r.Int(jg, "G", 0));
    m_carried.B = static_cast<std::uint8_t>(r.Int(jg, "B", 0));
    m_carried.SupportSearch = r.Bool(jg, "SupportSearch", false);
    m_carried.FileFormat = r.Bool(jg, "FileFormat", false);

    const char* ji = "JobOptionImage";
    TemplateImageSettings& im = m_image;
    im.ColorImageResolution = r.Int(ji, "ColorImageResolution", im.ColorImageResolution);
    im.ColorImageType = r.Int(ji, "ColorImageType", im.ColorImageType);
    im.ColorImageCompression = r.Bool(ji, "ColorImageCompression", im.ColorImageCompression);
    im.ColorImageCompressionMathod = r.Int(ji, "ColorImageCompressionMathod", im.ColorImageCompressionMathod);
    im.GrayImageResolution = r.Int(ji, "GrayImageResolution", im.GrayImageResolution);
    im.GrayImageType = r.Int(ji, "GrayImageType", im.GrayImageType);
    im.GrayImageCompression = r.Bool(ji, "GrayImageCompression", im.GrayImageCompression);
    im.GrayImageCompressionMathod = r.Int(ji, "GrayImageCompressionMathod", im.GrayImageCompressionMathod);
    im.MonoImageResolution = r.Int(ji, "MonoImageResolution", im.MonoImageResolution);
    im.MonoImageType = r.Int(ji, "MonoImageType", im.MonoImageType);
    im.MonoImageCompression = r.Bool(ji, "MonoImageCompression", im.MonoImageCompression);
    im.MonoImageCompressionMathod = r.Int(ji, "MonoImageCompressionMathod", im.MonoImageCompressionMathod);
    im.NoReCompressLossyImage = r.Bool(ji, "NoReCompressLossyImage", im.NoReCompressLossyImage);
    im.UnchangeImage = r.Bool(ji, "UnchangeImage", false);

    // Counts come from the file; the keys read are bounded by what a file of
    // the size read can hold, so a hostile count costs nothing.
    const std::size_t keyLimit = text.size() / 4 + 1;
    auto bounded = [keyLimit](int count) {
        // Zero and negative counts read nothing; a negative one converted directly to std::size_t
        // would become huge.
        return count <= 0 ? std::size_t{0} : std::min<std::size_t>(static_cast<std::size_t>(count), keyLimit);
    };
    m_font.EmbeddedAllTruetype = r.Bool("EmbeddedTTFFontList", "EmbeddedAllTruetype", false);
    // With all TrueType fonts embedded the single names are not read, and the set stays empty
    // although the count keeps its value.
    if (!m_font.EmbeddedAllTruetype) {
        const std::size_t n = bounded(m_font.EmbeddedTTFFontCount);
        // A missing number is skipped and does not end the list, and names that differ only in
        // spaces collapse into one.
        for (std::size_t i = 1; i <= n; ++i) {
            std::u16string name;
            if (r.Text("EmbeddedTTFFontList", NumberedKey("Font", i).c_str(), 259, name))
                m_font.AddEmbedded(name);
        }
    }
    if (tplx) {
        const std::size_t n = bounded(m_font.SubstituteFontCount);
        for (std::size_t i = 1; i <= n; ++i) {
            std::u16string font, sub;
            r.Text("SubstituteFontList", NumberedKey("Font", i).c_str(), 259, font);
            r.Text("SubstituteFontList", NumberedKey("SubFont", i).c_str(), 259, sub);
            // The marker and all after it are cut off: "Arial(Absent)" becomes "Arial". A marker
            // at position 0 is left alone, since cutting there would leave no name.
            std::size_t cut = font.find(u"(Absent)");
            if (cut != std::u16string::npos && cut > 0)
                font.resize(cut);
            cut = sub.find(u"(TrueType)");
            if (cut != std::u16string::npos && cut > 0)
                sub.resize(cut);
            // For a font listed twice the first substitute is kept, because emplace does not
            // overwrite. An entry without a font name is dropped, while an empty substitute is
            // accepted.
            if (!font.empty())
                m_font.Substitutes.emplace(std::move(font), std::move(sub));
        }
    }

    m_normal.CSConversionIndex = r.Int("AdvancedInfo", "CSConversionIndex", m_normal.CSConversionIndex);
    m_normal.DeleteBlankPage = r.Int("AdvancedInfo", "DeleteBlankPage", m_normal.DeleteBlankPage);

    TemplateTextSettings& t = m_text;
    t.FontWinPrior = r.Bool("InputPlugIn2", "FontWinPrior", false);
    t.FontScanPath = r.TextOr("InputPlugIn2", "FontScanPath", 259, u"");
    t.ImageScanPath = r.TextOr("InputPlugIn2", "ImageScanPath", 259, u"");

    const char* p0 = "InputPlugIn0";
    // Set here because the record starts with 0, while a text without the key has to give 4; the
    // read below uses it as its fallback.
    t.TABSIZE = 4;
    t.FILTER = r.Bool(p0, "FILTER", false);
    t.LYINGDOWN = r.Bool(p0, "LYINGDOWN", false);
    t.FONTNAME = r.TextOr(p0, "FONTNAME", 31, u"\u5b8b\u4f53");
    std::u16string western;
    // A missing key gives Calibri, but a key that is present and empty leaves the name empty.
    if (!r.Text(p0, "ENGLISHFONTNAME", 31, western))
        t.ENGLISHFONTNAME = u"Calibri";
    else if (!western.empty())
        t.ENGLISHFONTNAME = western;
    const bool haveSize = r.Has(p0, "FONTSIZE");
    const float size = r.Real(p0, "FONTSIZE", 10.0f);
    const int layer = r.Int(p0, "FONTLAYER", 1);
    // English and layer 2 search only from kFontSizeFirstPoint on, so a size also held earlier in
    // the table resolves to its point entry.
    const int k = MatchFontSize(size, english || layer == 2 ? kFontSizeFirstPoint : 0);
    t.FONTSIZE = haveSize ? size : 10.0f;
    // The English list starts at kFontSizeFirstPoint, so the index is relative to it. An entry
    // three places after that start has index 3 in English and kFontSizeFirstPoint + 3 otherwise.
    // SaveText reverses this and must be given the same language.
    t.FontSizeIndex = k < 0 ? kFontSizeCustom : (english ? k - kFontSizeFirstPoint : k);
    t.HEADER = r.TextOr(p0, "HEADER", 259, u"");
    t.TABSIZE = r.Int(p0, "TABSIZE", t.TABSIZE);
    t.IndentCharSize = r.Real(p0, "IndentCharSize", 2.0f);
    t.ParaDistance = r.Int(p0, "ParaDistance", t.ParaDistance);
    t.LineValue = r.Real(p0, "LineValue", t.LineValue);
    t.OutlineAnalyse = r.Bool(p0, "OutlineAnalyse", t.OutlineAnalyse);

    const char* p1 = "InputPlugIn1";
    t.AutoJust = r.Bool(p1, "AutoJust", false);
    t.OCRTiff = r.Bool(p1, "OCRTiff", false);
    t.OCRDJVU = r.Bool(p1, "OCRDJVU", false);
    t.OCREMBFONT = r.Bool(p1, "OCREMBFONT", false);

    const char* ni = "NormalInformation";
    TemplateNormalSettings& n = m_normal;
    // The fallback of 2 differs from the initial 1 of the structure, so a record loaded from an
    // empty text is not the same as a newly constructed one.
    n.QUIRVersion = r.Int(ni, "QUIRVersion", 2);
    n.PDFSac = r.Bool(ni, "PDFSac", n.PDFSac);
    n.TXTSac = r.Bool(ni, "TXTSac", n.TXTSac);
    n.PDFTypePage = r.Bool(ni, "PDFTypePage", n.PDFTypePage);
    n.PDFOutline = r.Bool(ni, "PDFOutline", false);
    n.PDFVertical = r.Bool(ni, "PDFVertical", false);
    n.WORDSac = r.Bool(ni, "WORDSac", n.WORDSac);
    n.PDFTable = r.Bool(ni, "PDFTable", n.PDFTable);
    n.PDFPara = r.Bool(ni, "PDFPara", n.PDFPara);
    n.ReadModePhone = r.Int(ni, "ReadModePhone", 0);
    n.ReadModePad = r.Int(ni, "ReadModePad", 1);
    n.ReadModePC = r.Int(ni, "ReadModePC", 1);
    // A PDF conversion needs one of its three layouts.
    if (n.PDFSac && !n.PDFTypePage && !n.PDFTable && !n.PDFPara)
        n.PDFPara = n.PDFTypePage = true;
}

std::string CParaTPLX::SaveText(std::string_view old, bool withScanPaths, bool english) const
{
    // A key not yet in the text goes to the end of its section, so the order of the calls below is
    // the key order of a new file. Moving a call changes that order, but not that of a file which
    // already has the keys.
    TemplateWriter w(old);
    const char* gi = "GeneralInformation";
    w.Int(gi, "QUIRFileType", m_page.QUIRFileType);
    // Written from the field and not from the size of the set. A load reads just this many
    // numbered names, so the count must agree with the list before a save; SubstituteFontCount
    // follows the same rule.
    w.Int(gi, "EmbeddedTTFFontCount", m_font.EmbeddedTTFFontCount);
    w.Int(gi, "OutputMode", m_carried.OutputMode);
    w.Text(gi, "ParameterTemplateName", m_name);
    w.Bool(gi, "PreProcessIsSet", m_carried.PreProcessIsSet);
    w.Int(gi, "SubstituteFontCount", m_font.SubstituteFontCount);

    const char* jg = "JobOptionGeneral";
    w.Bool(jg, "AdjustFuHaoXY", m_carried.AdjustFuHaoXY);
    w.Real(jg, "PageMarginBottom", m_page.PageMarginBottom);
    w.Real(jg, "PageMarginLeft", m_page.PageMarginLeft);
    w.Real(jg, "PageMarginRight", m_page.PageMarginRight);
    w.Real(jg, "PageMarginTop", m_page.PageMarginTop);
    w.Real(jg, "PageSizeHeight", m_page.PageSizeHeight);
    w.Int(jg, "PageSizeIndex", m_page.PageSizeIndex);
    w.Real(jg, "PageSizeWidth", m_page.PageSizeWidth);
    w.Int(jg, "PageSizeUnitIndex", m_page.PageSizeUnitIndex);
    w.Int(jg, "PatternGray", m_carried.PatternGray);
    w.Int(jg, "PatternType", m_carried.PatternType);
    w.Int(jg, "R", m_carried.R);
    w.Int(jg, "G", m_carried.G);
    w.Int(jg, "B", m_carried.B);
    w.Int(jg, "Compatibility", m_carried.Compatibility);
    w.Bool(jg, "SupportSearch", m_carried.SupportSearch);
    w.Bool(jg, "FileFormat", m_carried.FileFormat);

    const char* ji = "JobOptionImage";
    const TemplateImageSettings& im = m_image;
    w.Bool(ji, "ColorImageCompression", im.ColorImageCompression);
    w.Int(ji, "ColorImageType", im.ColorImageType);
    w.Int(ji, "ColorImageCompressionMathod", im.ColorImageCompressionMathod);
    w.Int(ji, "ColorImageResolution", im.ColorImageResolution);
    w.Bool(ji, "GrayImageCompression", im.GrayImageCompression);
    w.Int(ji, "GrayImageType", im.GrayImageType);
    w.Int(ji, "GrayImageCompressionMathod", im.GrayImageCompressionMathod);
    w.Int(ji, "GrayImageResolution", im.GrayImageResolution);
    w.Bool(ji, "MonoImageCompression", im.MonoImageCompression);
    w.Int(ji, "MonoImageType", im.MonoImageType);
    w.Int(ji, "MonoImageCompressionMathod", im.MonoImageCompressionMathod);
    w.Int(ji, "MonoImageResolution", im.MonoImageResolution);
    w.Bool(ji, "NoReCompressLossyImage", im.NoReCompressLossyImage);
    w.Bool(ji, "UnchangeImage", im.UnchangeImage);

    w.Bool("EmbeddedTTFFontList", "EmbeddedAllTruetype", m_font.EmbeddedAllTruetype);
    std::size_t i = 0;
    // The set is sorted, so the same names get the same numbers whatever order they were added in.
    // Incrementing before use makes the first key "Font1", as the load expects.
    for (const auto& name : m_font.Embedded)
        w.Text("EmbeddedTTFFontList", NumberedKey("Font", ++i).c_str(), name);
    i = 0;
    for (const auto& [font, sub] : m_font.Substitutes) {
        ++i;
        w.Text("SubstituteFontList", NumberedKey("Font", i).c_str(), font);
        w.Text("SubstituteFontList", NumberedKey("SubFont", i).c_str(), sub);
    }
    // This returns to the first section after the font lists; the writer finds the section by
    // name, so the key still joins the others there.
    w.Int(gi, "UsedInputPlugInCount", 3);

    const char* p0 = "InputPlugIn0";
    const TemplateTextSettings& t = m_text;
    // The plug-in names and NewTiff are constants of the format here, written whatever the loaded
    // text held.
    w.String(p0, "Name", "Txt2PS");
    w.Bool(p0, "FILTER", t.FILTER);
    w.Text(p0, "FONTNAME", t.FONTNAME);
    w.Text(p0, "ENGLISHFONTNAME", t.ENGLISHFONTNAME);
    const int count = static_cast<int>(FontSizeTable.size());
    // Turns the list index back into a table position: English index 3 becomes kFontSizeFirstPoint
    // + 3, any other language uses the index as it is.
    const int table = english ? t.FontSizeIndex + kFontSizeFirstPoint : t.FontSizeIndex;
    // A custom size, or an index outside the table, saves FONTSIZE itself and leaves any FONTLAYER
    // in the text alone. The test also guards the table access below.
    if (t.FontSizeIndex < 0 || table < 0 || table >= count) {
        w.Real(p0, "FONTSIZE", t.FONTSIZE);
    } else {
        // A listed size is taken from the table and not from t.FONTSIZE, so code that changes the
        // size must change FontSizeIndex as well.
        w.Real(p0, "FONTSIZE", FontSizeTable[static_cast<std::size_t>(table)]);
        w.Int(p0, "FONTLAYER", english || table >= kFontSizeFirstPoint ? 2 : 1);
    }
    w.Text(p0, "HEADER", t.HEADER);
    w.Int(p0, "TABSIZE", t.TABSIZE);
    w.Real(p0, "IndentCharSize", t.IndentCharSize);
    w.Int(p0, "ParaDistance", t.ParaDistance);
    w.Real(p0, "LineValue", t.LineValue);
    w.Bool(p0, "OutlineAnalyse", t.OutlineAnalyse);

    const char* p1 = "InputPlugIn1";
    w.Bool(p1, "AutoJust", t.AutoJust);
    w.String(p1, "Name", "Tiff2PS");
    w.String(p1, "NewTiff", "TRUE");
    w.Bool(p1, "OCRTiff", t.OCRTiff);
    w.Bool(p1, "OCRDJVU", t.OCRDJVU);
    w.Bool(p1, "OCREMBFONT", t.OCREMBFONT);

    w.Int("AdvancedInfo", "CSConversionIndex", m_normal.CSConversionIndex);
    w.Int("AdvancedInfo", "DeleteBlankPage", m_normal.DeleteBlankPage);

    // SaveToFolder turns this off, so an export adds no scan paths; keys of that section already
    // in the target file stay.
    if (withScanPaths) {
        w.Bool("InputPlugIn2", "FontWinPrior", t.FontWinPrior);
        // An empty path is not written, so a path already in the file is kept.
        if (!t.FontScanPath.empty())
            w.Text("InputPlugIn2", "FontScanPath", t.FontScanPath);
        if (!t.ImageScanPath.empty())
            w.Text("InputPlugIn2", "ImageScanPath", t.ImageScanPath);
    }

    const char* ni = "NormalInformation";
    const TemplateNormalSettings& n = m_normal;
    w.Int(ni, "QUIRVersion", n.QUIRVersion);
    w.Bool(ni, "PDFSac", n.PDFSac);
    w.Bool(ni, "PDFPara", n.PDFPara);
    w.Bool(ni, "PDFTable", n.PDFTable);
    w.Bool(ni, "PDFTypePage", n.PDFTypePage);
    w.Bool(ni, "PDFOutline", n.PDFOutline);
    w.Bool(ni, "PDFVertical", n.PDFVertical);
    w.Bool(ni, "TXTSac", n.TXTSac);
    w.Bool(ni, "WORDSac", n.WORDSac);
    w.Int(ni, "ReadModePhone", n.ReadModePhone);
    w.Int(ni, "ReadModePad", n.ReadModePad);
    w.Int(ni, "ReadModePC", n.ReadModePC);
    return w.Result();
}

bool CParaTPLX::WriteTo(const std::u16string& path, bool withScanPaths) const
{
    auto system = ToSystemPath(path);
    // A missing folder, a read-only file or a folder of that name: nothing is written.
    if (!system || !CanWriteFile(*system))
        return false;
    // Taken before the read and held until the function returns, because the new text is built
    // from the old one and both steps must see the same file.
    FileWriteLock lock(*system);
    std::string old;
    FileReadResult read = ReadWholeFileBytes(*system, old, kTemplateMaxBytes);
    // A missing file is fine: `old` is then empty and SaveText builds all sections from nothing.
    if (read != FileReadResult::Ok && read != FileReadResult::Missing)
        return false;  // a folder, an unreadable or oversized file: never replaced blindly
    return ReplaceFileAtomically(*system, SaveText(old, withScanPaths, GetUILanguage() == 1));
}

bool CParaTPLX::SaveToFile() const
{
    std::u16string stem = TemplateFileStem(m_name);
    if (!IsTemplateFileName(stem))
        return false;
    // The text edited is that of this ".tplx" file. For a record loaded from a file of another
    // type, keys unknown to the editor are therefore not carried over.
    return WriteTo(GetRoamingDataFolder() + u"ParamTPL/" + stem + u".tplx", true);
}

bool CParaTPLX::SaveToFolder(std::u16string_view fileName, std::u16string_view folder) const
{
    std::u16string stem = TemplateFileStem(fileName);
    // An empty folder is refused before back() is called, which is undefined on an empty string.
    if (!IsTemplateFileName(stem) || folder.empty())
        return false;
    std::u16string dir(folder);
    // Both "out" and "out/" lead to the same file, "out/<stem>.tplx".
    if (dir.back() != u'/')
        dir.push_back(u'/');
    return WriteTo(dir + stem + u".tplx", false);
}

}  // namespace tpleditor
