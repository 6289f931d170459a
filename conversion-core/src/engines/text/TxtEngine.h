#pragma once
// CTxt2QUIREngine: plain-text sources (.txt). The whole text is decoded
// (CTextFileRead), laid out page by page with the block layout library's
// simple processor, and written as text objects of the builder: runs of
// evenly spaced characters become one text code each. An optional header
// line with a rule stands on every page, chapter headings become outline
// entries, and subsets of the two fonts used are embedded at the end.
//
// Lengths are in tenths of a millimetre; the layout works in pixels of a
// 96 dpi screen (pixelSize tenths of a millimetre each); font sizes are in
// points.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/QUIREngine.h"
#include "engines/text/ChapterDetect.h"
#include "engines/text/TextStore.h"
#include "qob/QOBTypes.h"

namespace ostral {
class ISimpleBlockProcessor;
struct SimpleLayoutGlyph;
}  // namespace ostral
class CTextFileRead;
class FontSubsetEmbedder;
class FreeTypeFace;
class IQOBFont;
class IQOBFontPackage;
class IQOBText;
class IQOBPath;
class IQOBDrawParam;
class IQOBOutlineRoot;

// Result codes of the text engine.
// Tenths of a millimetre per point.
inline constexpr double kPoint = 3.5277777777777777;

inline constexpr int32_t kTextFontRejected = 20993;  // the layout library refused a font file
inline constexpr int32_t kTextLayoutFailed = 20994;  // the layout failed, or a page took no text
inline constexpr int32_t kTextUnreadable = 20995;    // the source could not be read
inline constexpr int32_t kTextNoWidthsFont = 17156;  // widths text without a font object

class CTxt2QUIREngine : public CQUIREngine
{
public:
    CTxt2QUIREngine();
    ~CTxt2QUIREngine() override;

    int32_t Convert(ConvertContext* context) override;

    // Advance of a character in tenths of a millimetre at currentFontSize;
    // the em for characters of 128 and above and for those the Latin face lacks.
    double GetCharAdvance(char16_t c);
    // The W-array text of the measured Latin widths.
    std::u16string WidthsText() const;
    int32_t BuildWidthsText(IQOBFont* font);

    // Text area of a page: left, top, right, bottom.
    struct Area {
        double left, top, right, bottom;
    };

private:
    struct Fonts {
        std::u16string cjkPath, latinPath;
        bool cjkDefault = false, latinDefault = false;
    };

    int32_t PrepareFontsAndPage(const ConvertContext* context, std::u16string& outputFolder, Fonts& fonts);
    double LayoutTitle();
    int32_t LayoutPage(CTextFileRead& reader, int32_t pageNumber, int32_t sourcePage, bool inRange);
    int32_t PreparePage(CZulPageBuilder*& page, int32_t pageNumber);
    int32_t LayoutBlock(const Area& area, bool& done, bool inRange, int32_t pageNumber, int32_t sourcePage,
                        CZulPageBuilder* page);
    // With the text structure, the block also becomes a structure piece
    // that ends its paragraph or fragment as the flags say.
    int32_t FlushTextObject(double top, double bottom, CZulPageBuilder* page, bool paragraphEnd = false,
                            bool blockEnd = false);
    void AddChapterOutlineItem(int32_t pageNumber);
    int32_t WriteSegment(size_t start, size_t count, bool cjk, bool fresh, bool inRange, const Area& area,
                         double charDistance, double paragraphTop, double lineBottom, CZulPageBuilder* page);
    IQOBFont* FontObject(bool cjk);

    int32_t dpi = 96;
    double pixelSize = 254.0 / 96.0;
    std::u16string cjkFontName, latinFontName, cjkFace, latinFace;
    float bodyFontSize = 20.0f;
    float headerFontSize = 10.0f;
    float currentFontSize = 20.0f;
    int32_t tabSize = 4;
    uint8_t filterSwitch = 0;
    std::u16string headerText;
    std::unique_ptr<FontSubsetEmbedder> cjkEmbedder, latinEmbedder;
    IQOBFont* cjkFontObject = nullptr;
    IQOBFont* latinFontObject = nullptr;
    IQOBText* headerTextObject = nullptr;
    IQOBPath* headerRule = nullptr;
    IQOBDrawParam* headerColor = nullptr;
    double headerRight = 0.0;
    double marginTop = 250, marginBottom = 250, marginLeft = 200, marginRight = 200;
    QOBRect pageRect{0.0, 0.0, 2100.0, 2970.0};
    std::unique_ptr<FreeTypeFace> latinFaceFile, cjkFaceFile;
    ostral::ISimpleBlockProcessor* processor = nullptr;
    Fonts fonts;

    CTextStore text;  // the decoded source, in a file of the working folder
    int64_t consumed = -1;
    int64_t textLength = 0;
    float progress = 0.0f;
    bool textRead = false;
    std::map<uint16_t, int32_t> LatinWidthsMap;

    // Kept across blocks.
    double previousX = 0.0;
    double runCharDistance = 0.0;
    double previousAdvance = 0.0;
    ChapterState chapter;
    bool paragraphStart = false;
    IQOBOutlineRoot* outlineRoot = nullptr;

    // The block being walked.
    std::u16string chunk;
    std::vector<double> chunkX, chunkY;
    IQOBText* currentText = nullptr;
    bool currentIsCjk = false;

    int32_t pageNumberNow = 0;
    bool notFoundReported = false;
    bool progressNotified = false;
};
