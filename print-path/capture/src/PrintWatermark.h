#pragma once
// The watermark of a printed job: a text or an image from the job's
// [WaterMark] settings file, built once as a shared graphic and placed on the
// pages of its range by a reference, under or over the printed content.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IQOBDrawParam;
class IQOBFont;
class IQOBFontPackage;
class IQOBGraphicUnit;
class IQOBImage;
class IQOBObjectFactory;
class IQOBPageBlock;
class IQOBResource;
class IQOBText;

namespace printcap {

struct PrintFontTables;

struct WatermarkSettings {
    bool onPaper = true, onScreen = true;
    double hOffset = 0, vOffset = 0;  // centimetres (positive vOffset moves up)
    double boxCy = 0, boxCx = 0;      // millimetres
    int32_t fontSize = 36;            // points
    int32_t hAlign = 1, vAlign = 1;   // 0 left/top, 1 centre, 2 right/bottom
    int32_t type = 0;                 // 0 under the content, otherwise over it
    int32_t opacity = 100;            // percent
    int32_t rotation = 0;             // degrees
    int32_t textColor = 0;            // red bits 0-7, green 8-15, blue 16-23
    int32_t sourceType = 0;           // 0 text, 1 image
    int32_t pageFrom = 0, pageTo = 999, pageRangeType = 0;
    int32_t pageCx = 210, pageCy = 297;
    int32_t blanks = 0;
    std::u16string fontName = u"宋体";
    std::u16string imagePath, imageSourcePath;
    std::u16string text;
};

// The settings of a file's text (GBK "ANSI" strings).
WatermarkSettings ParseWatermarkSettings(const std::string& text);
// The placing matrix of a box bw x bh (millimetres) on a page W x H
// (millimetres), in page units of `unit` millimetres.
std::array<double, 6> WatermarkMatrix(const WatermarkSettings& s, bool image, double pageWidth, double pageHeight,
                                      double boxWidth, double boxHeight, double unit = 0.1);
// The date of the watermark record: YYYY-MM-DD, local time.
std::u16string WatermarkDate();

class CWatermark {
public:
    CWatermark() = default;
    // Reads the settings file: 0, or 18177 for an empty path or a missing file
    // (the watermark is then invalid).
    int32_t Load(const std::string& path);
    // Takes the settings as they are (tests, fuzzing).
    void SetSettings(const WatermarkSettings& settings);
    // The page range, box and source; an image is decoded for its size.
    void Prepare();
    // The shared graphic: 0, or 16903 when its objects cannot be made.
    int32_t Build(IQOBObjectFactory* factory, const PrintFontTables& fonts, const std::u16string& workFolder,
                  int32_t quirVersion);
    bool Valid() const { return m_valid; }
    bool OverContent() const { return m_overContent; }
    // Page numbers count from 1.
    bool OnPage(int32_t page) const;
    // Places one reference on a page of W x H millimetres; 0 or a code.
    int32_t Draw(IQOBObjectFactory* factory, int32_t page, IQOBPageBlock* block, double pageWidth, double pageHeight,
                 double unit = 0.1);
    // At FinalSave: the graphic's objects into the public resources when a
    // page used it, and the watermark record on the graphic.
    void Finish(IQOBResource* publicRes, int32_t quirVersion, const std::u16string& version);

    const WatermarkSettings& Settings() const { return m_settings; }
    double BoxWidth() const { return m_boxWidth; }
    double BoxHeight() const { return m_boxHeight; }
    int32_t LineCount() const { return m_lines; }
    bool Used() const { return m_used; }

private:
    WatermarkSettings m_settings;
    bool m_valid = false;
    bool m_overContent = false;
    bool m_allPages = true;
    int32_t m_from = 1, m_to = 1000;
    double m_boxWidth = 0, m_boxHeight = 0;
    int32_t m_pixelWidth = 0, m_pixelHeight = 0;
    int32_t m_lines = 0;
    std::u16string m_imageFile;
    std::vector<uint8_t> m_imageBytes;
    IQOBGraphicUnit* m_graphic = nullptr;
    IQOBDrawParam* m_param = nullptr;
    IQOBFont* m_font = nullptr;
    IQOBFontPackage* m_package = nullptr;
    IQOBText* m_text = nullptr;
    IQOBImage* m_image = nullptr;
    bool m_used = false;
};

}  // namespace printcap
