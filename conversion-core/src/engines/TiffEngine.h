#pragma once
// CTiff2QUIREngine: a multi-page TIFF as book pages, one page per TIFF page,
// each carrying its page image. On request it lays an invisible text layer
// under each image: the characters recognised by the OCR library, or, for a
// DjVu source (rendered beforehand into a temporary TIFF that is then this
// engine's source), the hidden text of the DjVu page.
//
// The text layer is set in the face "宋体"; when the face is to be embedded
// (subset A, or the options name it) the characters used are collected and
// a subset of the font is embedded at the end. The engine is the OCR text
// sink (see OcrInterface.h) while it converts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QUIREngine.h"
#include "engines/OcrInterface.h"
#include "engines/RasterBitmap.h"

class CZulPageBuilder;
class COCRInterFace;
class FontSubsetEmbedder;
class IQOBFont;
class IQOBFontPackage;
class IQOBText;

class CTiff2QUIREngine : public CQUIREngine, public IOcrTextSink
{
public:
    CTiff2QUIREngine();
    // For a DjVu source: the DjVu file gives the hidden text.
    explicit CTiff2QUIREngine(const char16_t* djvuPath);
    ~CTiff2QUIREngine() override;

    // 0; 16386 (message 356) when the source is not a readable TIFF or a
    // page cannot be decoded; 17153 when a page cannot be made; 16903 when a
    // builder object cannot be made. 0 without pages when FirstPage lies
    // beyond the last page.
    int32_t Convert(ConvertContext* context) override;

    // Stores the page image and places it over width x height units, the
    // page's own size, so that it fills the page.
    int32_t PlacePageImage(FIBITMAP* bitmap, double width, double height, CZulPageBuilder* page,
                           const char16_t* sourcePath);

    // The text sink: one run of text, size, x and y in whole document units.
    // 0, or 16903 when a builder object cannot be made.
    int32_t AddTextRun(int32_t size, const char16_t* text, int32_t x, int32_t y, bool sizeChanged) override;

    // The face of the text layer.
    static constexpr const char16_t* kTextFace = u"宋体";

private:
    struct MultiPage;
    struct CodedPage;
    // A page picture coded as the options ask.
    struct CodedPicture {
        std::vector<uint8_t> bytes;
        int32_t format = 0;
        int32_t width = 0, height = 0;
        bool encoded = false;  // false: the source file is stored instead
        std::string key;       // the coded bytes (PictureKeyOfBytes): a page met again is stored once
    };
    // Reduces the page (over `reduceOver`, when given) and codes it: on any
    // thread, reading only the options.
    void CodePageImage(FIBITMAP* bitmap, const QOBRect* reduceOver, CodedPicture& out,
                       bool shareBytes = false) const noexcept;
    int32_t PlaceCodedPicture(CodedPicture& picture, double width, double height, CZulPageBuilder* page,
                              const char16_t* sourcePath);

    int32_t BuildPages(MultiPage& tiff, ConvertContext* context, int32_t count);
    int32_t BuildSinglePage(MultiPage& tiff, ConvertContext* context);
    void AddTextLayer(FIBITMAP* bitmap, int32_t sourcePage);
    int32_t HandTextToPage();
    int32_t StartText(double points);
    int32_t FinishFonts();
    double Unit() const;

    IQOBFont* m_font = nullptr;
    IQOBText* m_currentText = nullptr;
    CZulPageBuilder* m_currentPage = nullptr;
    std::unique_ptr<FontSubsetEmbedder> m_fontCollector;
    IQOBFontPackage* m_fontFile = nullptr;
    std::u16string m_djvuPath;
    bool m_djvuSource = false;

    std::unique_ptr<COCRInterFace> m_ocr;
    bool m_ocrLoaded = false;
    std::u16string m_tempFolder;
};

inline constexpr int32_t kMsgGeneratingPages = 397;
inline constexpr int32_t kMsgGeneratingPage = 254;
inline constexpr int32_t kMsgOcrStart = 250;
inline constexpr int32_t kMsgOcrEnd = 251;
