// The watermark of a printed job.
#include "PrintWatermark.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "FontEmbed.h"
#include "PrintEnv.h"
#include "platform/CodePage.h"
#include "platform/ImageLibrary.h"
#include "platform/RegularFile.h"
#include "qob/QOBDocInfo.h"
#include "qob/QOBResource.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Text.h"
#include "settings/IniFile.h"

namespace printcap {

namespace {

// Turns watermark settings into one shared text or image object and places a reference to it on
// the chosen pages. The calls run in order: Load or SetSettings, Prepare, Build, Draw for each
// page, then Finish. m_valid says whether there is something to stamp, m_graphic is set only once
// Build has succeeded, and m_used records that a page took the mark, which Finish needs before it
// stores anything. Sizes are kept in millimetres and divided by the caller's unit when drawn.
constexpr char kWatermarkSection[] = "WaterMark";
constexpr size_t kMaxWatermarkFile = 1 << 20;
constexpr size_t kMaxWatermarkImage = size_t(64) << 20;
constexpr double kPi = 3.1415926535;
constexpr double kPointMm = 25.4 / 72;
// An image that gives no resolution is taken at the screen's.
constexpr double kDefaultImageDpi = 96;

std::u16string AnsiText(const char* text)
{
    return platform::AnsiToUtf16(text ? text : "").value_or(u"");
}

bool IsFile(const std::u16string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts. A path that cannot be converted
    // becomes empty, and stat then fails.
    return !path.empty() && ::stat(NarrowPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::u16string LowerExtension(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.rfind(u'/');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, "/a.b/c.PNG"
    // gives "png".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    std::u16string ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ext;
}

// The image library's decoder of an image file by its extension; -1 for none.
int32_t DecoderOf(const std::u16string& ext)
{
    if (ext == u"jpg" || ext == u"jpeg")
        return platform::kImageJpeg;
    if (ext == u"tif" || ext == u"tiff")
        return platform::kImageTiff;
    if (ext == u"bmp")
        return platform::kImageBmp;
    if (ext == u"png")
        return platform::kImagePng;
    return -1;
}

std::vector<std::u16string> SplitLines(const std::u16string& text)
{
    // Only the pair CR LF ends a line. Empty text gives one empty line, and "a\r\n" gives "a" and
    // an empty line, so the result has at least one entry.
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, at == std::u16string::npos ? at : at - start));
        if (at == std::u16string::npos)
            return lines;
        start = at + 2;
    }
}

}  // namespace

WatermarkSettings ParseWatermarkSettings(const std::string& text)
{
    WatermarkSettings s;
    COptimizeIniFile ini("", 0, 0, 0);
    ini.ParseText(text.data(), text.size());
    const char* section = kWatermarkSection;
    s.onPaper = ini.ReadBool(section, "bOnPaper", 1) != 0;
    s.onScreen = ini.ReadBool(section, "bOnScreen", 1) != 0;
    s.hOffset = ini.ReadFloat(section, "fHOffset", 0);
    s.vOffset = ini.ReadFloat(section, "fVOffset", 0);
    s.boxCy = ini.ReadFloat(section, "fBoxCy", 0);
    s.boxCx = ini.ReadFloat(section, "fBoxCx", 0);
    s.fontSize = ini.ReadInteger(section, "nFontSize", 36);
    s.hAlign = ini.ReadInteger(section, "nHAlign", 1);
    s.vAlign = ini.ReadInteger(section, "nVAlign", 1);
    s.type = ini.ReadInteger(section, "nType", 0);
    s.opacity = ini.ReadInteger(section, "nOpacity", 100);
    s.rotation = ini.ReadInteger(section, "nRotation", 0);
    s.textColor = ini.ReadInteger(section, "TxtColor", 0);
    s.sourceType = ini.ReadInteger(section, "nSourceType", 0);
    s.pageFrom = ini.ReadInteger(section, "nPageRangeFrom", 0);
    s.pageTo = ini.ReadInteger(section, "nPageRangeTo", 999);
    s.pageRangeType = ini.ReadInteger(section, "nPageRangeType", 0);
    s.pageCx = ini.ReadInteger(section, "fPageCx", 210);
    s.pageCy = ini.ReadInteger(section, "fPageCy", 297);
    s.blanks = ini.ReadInteger(section, "nBlank", 0);
    s.fontName = AnsiText(ini.ReadString(section, "czFontName", "\xCB\xCE\xCC\xE5", 0));  // 宋体
    s.imagePath = AnsiText(ini.ReadString(section, "czImagePath", "", 0));
    s.imageSourcePath = AnsiText(ini.ReadString(section, "czImageSourcePath", "", 0));
    s.text = AnsiText(ini.ReadString(section, "czSourceText", "", 0));
    // Numbers that cannot place a box are taken as none.
    for (double* v : {&s.hOffset, &s.vOffset, &s.boxCy, &s.boxCx})
        if (!std::isfinite(*v) || std::fabs(*v) > 1e6)
            *v = 0;
    // The clamps keep later arithmetic in range: a size of 0 or less becomes 1, so the text height
    // stays positive, and an opacity of 150 becomes 100.
    s.fontSize = std::clamp(s.fontSize, 1, 1000);
    s.opacity = std::clamp(s.opacity, 0, 100);
    s.blanks = std::clamp(s.blanks, 0, 256);
    return s;
}

std::array<double, 6> WatermarkMatrix(const WatermarkSettings& s, bool image, double pageWidth, double pageHeight,
                                      double boxWidth, double boxHeight, double unit)
{
    // x and y are the centre of the box. Alignment 0 puts the box at the left or top edge, 2 at
    // the right or bottom, and other values centre it.
    const double x = s.hAlign == 0 ? boxWidth / 2 : s.hAlign == 2 ? pageWidth - boxWidth / 2 : pageWidth / 2;
    const double y = s.vAlign == 0 ? boxHeight / 2 : s.vAlign == 2 ? pageHeight - boxHeight / 2 : pageHeight / 2;
    const double theta = s.rotation / 180.0 * kPi;
    const double c = std::cos(theta), sn = std::sin(theta);
    // dx and dy lead from the centre of the box to the object's origin. An image starts at its top
    // left corner; text starts at its first baseline, one font size below the top of a box of
    // height boxCy.
    const double dx = -boxWidth / 2;
    const double dy = image ? -boxHeight / 2 : s.fontSize * kPointMm - s.boxCy / 2;
    // Turning dx and dy with the same angle as the object keeps the box centre in place at each
    // rotation. The offsets are scaled by ten to millimetres, and a positive vOffset moves the
    // mark up because y grows downwards.
    const double e = c * dx + sn * dy + 10 * s.hOffset + x;
    const double f = c * dy - sn * dx - 10 * s.vOffset + y;
    // An unrotated, centred image of 50 x 20 mm on a 210 x 297 page without offsets gets 105 - 25
    // = 80 and 148.5 - 10 = 138.5; with a unit of 0.1 these become 800 and 1385.
    return {c, -sn, sn, c, e / unit, f / unit};
}

std::u16string WatermarkDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The text holds only ASCII digits and hyphens, so widening it char by char gives correct
    // UTF-16.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t CWatermark::Load(const std::string& path)
{
    // Cleared first, so a failed load also switches off a mark set earlier.
    m_valid = false;
    std::string text;
    if (path.empty() || platform::ReadRegularFile(path, text, kMaxWatermarkFile) != platform::RegularFileStatus::Ok)
        return 18177;
    SetSettings(ParseWatermarkSettings(text));
    return 0;
}

void CWatermark::SetSettings(const WatermarkSettings& settings)
{
    m_settings = settings;
    // Clamped again because settings can arrive here without having been parsed. The blanks go
    // before the whole text, so only its first line is indented.
    if (m_settings.sourceType == 0)
        m_settings.text = std::u16string(size_t(std::clamp(m_settings.blanks, 0, 256)), u' ') + m_settings.text;
    // For an image this only checks that a file is there; Prepare decides whether it can be
    // decoded.
    m_valid = m_settings.sourceType == 0 ? !m_settings.text.empty()
                                         : IsFile(m_settings.imageSourcePath) || IsFile(m_settings.imagePath);
}

void CWatermark::Prepare()
{
    const WatermarkSettings& s = m_settings;
    m_allPages = s.pageRangeType == 0;
    // The settings count pages from 0 and OnPage from 1, so the default range 0 to 999 becomes
    // pages 1 to 1000, both ends included.
    m_from = s.pageFrom + 1;
    m_to = s.pageTo + 1;
    m_boxWidth = s.boxCx;
    m_boxHeight = s.boxCy;
    m_overContent = s.type != 0;
    // Text keeps the box from the settings for now; Build replaces its height once the lines are
    // counted.
    if (!m_valid || s.sourceType == 0)
        return;
    // The first image file that decodes; the second choice is read as JPEG only.
    platform::StartImageLibrary();
    const struct {
        const std::u16string& path;
        bool anyKind;
    } choices[] = {{s.imageSourcePath, true}, {s.imagePath, false}};
    for (const auto& choice : choices) {
        if (!IsFile(choice.path))
            continue;
        const int32_t decoder = choice.anyKind ? DecoderOf(LowerExtension(choice.path)) : platform::kImageJpeg;
        std::string bytes;
        if (decoder < 0 ||
            platform::ReadRegularFile(NarrowPath(choice.path), bytes, kMaxWatermarkImage) != platform::RegularFileStatus::Ok)
            break;
        auto image = platform::DecodedImage::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoder);
        if (!image)
            break;
        m_pixelWidth = image->Width();
        m_pixelHeight = image->Height();
        // A resolution of 1 or less counts as not given. An image 960 pixels wide without one is
        // 960 / 96 * 25.4 = 254 mm wide.
        const double dpiX = image->DotsPerInchX() > 1 ? image->DotsPerInchX() : kDefaultImageDpi;
        const double dpiY = image->DotsPerInchY() > 1 ? image->DotsPerInchY() : kDefaultImageDpi;
        m_boxWidth = m_pixelWidth / dpiX * 25.4;
        m_boxHeight = m_pixelHeight / dpiY * 25.4;
        m_imageFile = choice.path;
        // Decoding served only to get the size and resolution; the document receives the file's
        // own bytes.
        m_imageBytes.assign(bytes.begin(), bytes.end());
        return;
    }
    // No image file decodes: nothing is stamped.
    m_valid = false;
}

bool CWatermark::OnPage(int32_t page) const
{
    // Without a finished Build m_graphic is null, so no page is stamped and Draw returns 0.
    return m_valid && m_graphic && (m_allPages || (page >= m_from && page <= m_to));
}

int32_t CWatermark::Build(IQOBObjectFactory* factory, const PrintFontTables& fonts, const std::u16string& workFolder,
                          int32_t quirVersion)
{
    // No watermark is not an error: the job goes on with 0, even without a factory.
    if (!m_valid)
        return 0;
    if (!factory)
        return 16903;
    const WatermarkSettings& s = m_settings;
    if (s.sourceType != 0) {
        m_image = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        if (!m_image)
            return 16903;
        m_image->SetAlpha(s.opacity / 100.0);
        m_image->SetWidth(m_pixelWidth);
        m_image->SetHeight(m_pixelHeight);
        // Unit sizes are tenths of a millimetre here, so a box of 254 mm gives 2540.
        m_image->SetUnitWidth(m_boxWidth / 0.1);
        m_image->SetUnitHeight(m_boxHeight / 0.1);
        QOBNamedBuffer data {};
        const std::u16string ext = m_imageFile.substr(m_imageFile.rfind(u'.') + 1);
        // copy writes no terminator; the name relies on the record having been zeroed.
        ext.copy(data.name, std::min<size_t>(ext.size(), 31));
        data.count = uint32_t(m_imageBytes.size());
        // Points into a member, not a local buffer, so the bytes outlive this call.
        data.data = m_imageBytes.data();
        m_image->SetImageData(&data);
        m_graphic = m_image;
        return 0;
    }
    m_text = static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT));
    m_param = static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM));
    m_font = static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT));
    if (!m_text || !m_param || !m_font)
        return 16903;
    // Opacity becomes an alpha of 0 to 255, cut to an integer: 50 gives 127. The colour's
    // components are taken from the low byte up, so 0x332211 passes 0x11, 0x22, 0x33.
    m_param->SetFillColor(int32_t(s.opacity * 255 / 100), s.textColor & 0xFF, (s.textColor >> 8) & 0xFF,
                          (s.textColor >> 16) & 0xFF);
    m_font->SetFontName(s.fontName.c_str());
    if (quirVersion == 0)
        m_font->SetEncoding(QOB_ENCODING_OTHER);
    m_text->SetFont(m_font);
    m_text->SetFontSize(s.fontSize);
    FontEmbedCollector collector;
    std::u16string realFace;
    collector.OpenFontForFace(s.fontName, fonts, 0, realFace, 134);
    const std::vector<std::u16string> lines = SplitLines(s.text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line adds no text code, but i still counts it, so the lines below keep their
        // distance.
        if (lines[i].empty())
            continue;
        TextCodeRecord code {};
        code.text = lines[i].c_str();
        code.x = 0;
        // Each line lies one font size below the one before: at 36 points the second is at 36 *
        // 25.4 / 72 / 0.1 = 127 units.
        code.y = s.fontSize * double(i) * kPointMm / 0.1;
        m_text->AddTextCode(code);
        for (char16_t c : lines[i])
            collector.AddCode(c, true);
    }
    m_lines = int32_t(lines.size());
    // Empty lines count too; two lines of 36 points make a box 25.4 mm high. Draw aligns with this
    // height.
    m_boxHeight = s.fontSize * m_lines * kPointMm;
    m_package = static_cast<IQOBFontPackage*>(factory->CreateObject(QOB_KIND_FONT_PACKAGE));
    if (!m_package)
        return 16903;
    // Has to follow the loop above, which collects the characters that the subset must contain.
    collector.EmbedSubset(workFolder, m_package, m_font);
    // Set last, so that a failure on the way leaves OnPage false.
    m_graphic = m_text;
    return 0;
}

int32_t CWatermark::Draw(IQOBObjectFactory* factory, int32_t page, IQOBPageBlock* block, double pageWidth,
                         double pageHeight, double unit)
{
    if (!OnPage(page))
        return 0;
    if (!factory || !block)
        return 16902;
    const std::array<double, 6> m =
        WatermarkMatrix(m_settings, m_settings.sourceType != 0, pageWidth, pageHeight, m_boxWidth, m_boxHeight, unit);
    // Each page gets a reference of its own with its own matrix, since page sizes may differ,
    // while the graphic behind it is shared.
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return 16903;
    const float ctm[6] = {float(m[0]), float(m[1]), float(m[2]), float(m[3]), float(m[4]), float(m[5])};
    reference->SetCTM(ctm);
    reference->SetBoundary(QOBRect{0, 0, m_boxWidth / unit, m_boxHeight / unit});
    reference->SetGraphicUnit(m_graphic);
    if (m_text)
        reference->SetDrawParam(m_param);
    if (!block->AddPageObject(reference))
        return 16902;
    // Set only after the block has accepted the reference, so a mark that reached no page adds no
    // resources in Finish.
    m_used = true;
    return 0;
}

void CWatermark::Finish(IQOBResource* publicRes, int32_t quirVersion, const std::u16string& version)
{
    // The parts that were not built are null and skipped: an image mark adds only the image, a
    // text mark its draw parameters, font, font package and text.
    if (m_used && publicRes) {
        if (m_param)
            publicRes->AddObject(m_param);
        if (m_font)
            publicRes->AddObject(m_font);
        if (m_package)
            publicRes->AddObject(m_package);
        if (m_text)
            publicRes->AddObject(m_text);
        if (m_image)
            publicRes->AddObject(m_image);
    }
    // Custom records exist from version 1.1 on.
    if (!m_graphic || !m_used || quirVersion == 0)
        return;
    // The record hangs on the shared graphic, so it is written once for the document and not for
    // each page.
    if (IQOBCustomObject* record = m_graphic->AddCustomObject()) {
        record->SetAppName(u"Korrind QUIR Converter");
        record->SetAppVersion(version.c_str());
        record->AddProperty(u"VemraWaterMark", WatermarkDate().c_str());
    }
}

}  // namespace printcap
