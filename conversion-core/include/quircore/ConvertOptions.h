#pragma once
// ConvertOptions: the caller's block of conversion settings, handed to
// ConvertFileToQUIR through ConvertParams::Options. Its plain part has the
// layout of the parameter-template block the template files fill: every
// field the core reads sits at its fixed byte offset (checked below); the
// bytes between them belong to the caller. The font maps and the set are
// C++ containers and follow the plain part.
//
// The core only reads the block, except that the entry writes the source
// path into SourcePathCopy and the PDF engine may set LayoutAnalysisFailed.
// The caller owns it and fills the containers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// Face name -> face name, or upper-case face without spaces -> font file
// name. Ordered by plain comparison of the UTF-16 units.
using FontFaceMap = std::map<std::u16string, std::u16string>;
using FontFaceSet = std::set<std::u16string>;

struct ConvertOptionsRecord {
    uint8_t Reserved0[1028] = {};
    float PageSizeWidth = 0.0f;      // millimetres
    float PageSizeHeight = 0.0f;
    uint8_t Reserved1036[8] = {};
    float PageMarginTop = 0.0f;
    float PageMarginBottom = 0.0f;
    float PageMarginLeft = 0.0f;
    float PageMarginRight = 0.0f;
    uint8_t Reserved1060[516] = {};
    int32_t QUIRFileType = 0;        // 2 subset A, 3 subset M, else Full
    int32_t ColorImageResolution = 0;
    uint8_t Reserved1584[12] = {};
    int32_t ColorImageType = 0;
    int32_t GrayImageResolution = 0;
    uint8_t Reserved1604[12] = {};
    int32_t GrayImageType = 0;
    int32_t MonoImageResolution = 0;
    uint8_t Reserved1624[12] = {};
    int32_t MonoImageType = 0;
    uint8_t NoReCompressLossyImage = 0;
    uint8_t UnchangeImage = 0;
    uint8_t Reserved1642[2] = {};
    uint8_t SubstituteFontListSlot[20] = {};  // the map is SubstituteFontList below
    uint8_t EmbeddedTTFFontListSlot[16] = {}; // the set is EmbeddedTTFFontList below
    uint8_t EmbeddedAllTruetype = 0;
    uint8_t Reserved1681[7] = {};
    uint8_t FILTER = 0;
    uint8_t Reserved1689 = 0;
    char16_t FONTNAME[32] = {};
    char16_t ENGLISHFONTNAME[32] = {};
    uint8_t Reserved1818[6] = {};
    float FONTSIZE = 0.0f;
    int32_t TABSIZE = 0;
    char16_t HEADER[260] = {};
    uint8_t OCRTiff = 0;
    uint8_t AutoJust = 0;
    uint8_t OCRDJVU = 0;
    uint8_t Reserved2355[6] = {};
    uint8_t OutlineAnalyse = 0;
    uint8_t Reserved2362[2] = {};
    float IndentCharSize = 0.0f;
    int32_t ParaDistance = 0;
    float LineValue = 0.0f;
    uint8_t Reserved2376[1044] = {};
    int32_t QUIRVersion = 0;         // 0 for 1.0, 1 for 1.1, 2 or more for 1.2
    uint8_t PDFSegmenta = 0;
    uint8_t PDFPara = 0;
    uint8_t PDFTypePage = 0;
    uint8_t PDFTable = 0;
    uint8_t TXTSegmenta = 0;
    uint8_t Reserved3429 = 0;
    uint8_t EPUBSegmenta = 0;
    uint8_t Reserved3431 = 0;
    int32_t ReadModePhone = 0;
    int32_t ReadModePad = 0;
    int32_t ReadModePC = 0;
    uint8_t Reserved3444[8] = {};
    uint8_t PDFOutline = 0;
    uint8_t PDFVertical = 0;
    uint8_t Reserved3454[42] = {};
    const void* LanguageHint = nullptr;
    uint8_t TrueTypeFileMapSlot[16] = {};     // the map is TrueTypeFileMap below
    uint8_t FaceAliasMapSlot[16] = {};        // the map is FaceAliasMap below
    uint8_t Reserved3536[548] = {};
    int32_t SourceKindWord = 0;      // 1: no text or EPUB structure; non-zero: no layout analysis
    char16_t SourcePathCopy[260] = {};
    uint8_t LayoutAnalysisFailed = 0;
    uint8_t Reserved4609[7] = {};
};

static_assert(offsetof(ConvertOptionsRecord, PageSizeWidth) == 1028);
static_assert(offsetof(ConvertOptionsRecord, PageMarginTop) == 1044);
static_assert(offsetof(ConvertOptionsRecord, PageMarginRight) == 1056);
static_assert(offsetof(ConvertOptionsRecord, QUIRFileType) == 1576);
static_assert(offsetof(ConvertOptionsRecord, ColorImageResolution) == 1580);
static_assert(offsetof(ConvertOptionsRecord, ColorImageType) == 1596);
static_assert(offsetof(ConvertOptionsRecord, GrayImageResolution) == 1600);
static_assert(offsetof(ConvertOptionsRecord, GrayImageType) == 1616);
static_assert(offsetof(ConvertOptionsRecord, MonoImageResolution) == 1620);
static_assert(offsetof(ConvertOptionsRecord, MonoImageType) == 1636);
static_assert(offsetof(ConvertOptionsRecord, NoReCompressLossyImage) == 1640);
static_assert(offsetof(ConvertOptionsRecord, UnchangeImage) == 1641);
static_assert(offsetof(ConvertOptionsRecord, SubstituteFontListSlot) == 1644);
static_assert(offsetof(ConvertOptionsRecord, EmbeddedTTFFontListSlot) == 1664);
static_assert(offsetof(ConvertOptionsRecord, EmbeddedAllTruetype) == 1680);
static_assert(offsetof(ConvertOptionsRecord, FILTER) == 1688);
static_assert(offsetof(ConvertOptionsRecord, FONTNAME) == 1690);
static_assert(offsetof(ConvertOptionsRecord, ENGLISHFONTNAME) == 1754);
static_assert(offsetof(ConvertOptionsRecord, FONTSIZE) == 1824);
static_assert(offsetof(ConvertOptionsRecord, TABSIZE) == 1828);
static_assert(offsetof(ConvertOptionsRecord, HEADER) == 1832);
static_assert(offsetof(ConvertOptionsRecord, OCRTiff) == 2352);
static_assert(offsetof(ConvertOptionsRecord, AutoJust) == 2353);
static_assert(offsetof(ConvertOptionsRecord, OCRDJVU) == 2354);
static_assert(offsetof(ConvertOptionsRecord, OutlineAnalyse) == 2361);
static_assert(offsetof(ConvertOptionsRecord, IndentCharSize) == 2364);
static_assert(offsetof(ConvertOptionsRecord, ParaDistance) == 2368);
static_assert(offsetof(ConvertOptionsRecord, LineValue) == 2372);
static_assert(offsetof(ConvertOptionsRecord, QUIRVersion) == 3420);
static_assert(offsetof(ConvertOptionsRecord, PDFSegmenta) == 3424);
static_assert(offsetof(ConvertOptionsRecord, PDFTable) == 3427);
static_assert(offsetof(ConvertOptionsRecord, TXTSegmenta) == 3428);
static_assert(offsetof(ConvertOptionsRecord, EPUBSegmenta) == 3430);
static_assert(offsetof(ConvertOptionsRecord, ReadModePhone) == 3432);
static_assert(offsetof(ConvertOptionsRecord, ReadModePC) == 3440);
static_assert(offsetof(ConvertOptionsRecord, PDFOutline) == 3452);
static_assert(offsetof(ConvertOptionsRecord, PDFVertical) == 3453);
static_assert(offsetof(ConvertOptionsRecord, LanguageHint) == 3496);
static_assert(offsetof(ConvertOptionsRecord, TrueTypeFileMapSlot) == 3504);
static_assert(offsetof(ConvertOptionsRecord, FaceAliasMapSlot) == 3520);
static_assert(offsetof(ConvertOptionsRecord, SourceKindWord) == 4084);
static_assert(offsetof(ConvertOptionsRecord, SourcePathCopy) == 4088);
static_assert(offsetof(ConvertOptionsRecord, LayoutAnalysisFailed) == 4608);
static_assert(sizeof(ConvertOptionsRecord) == 4616);

// A font file map listed when it is first read (listing the system's fonts
// costs more than converting a small file that embeds its own). Safe to read
// from several threads; the list runs once.
class LazyFontFaceMap {
public:
    explicit LazyFontFaceMap(std::function<void(FontFaceMap&)> list) : m_list(std::move(list)) {}
    const FontFaceMap& Get()
    {
        std::call_once(m_once, [this] {
            if (m_list)
                m_list(m_map);
            m_list = nullptr;
        });
        return m_map;
    }

private:
    std::once_flag m_once;
    std::function<void(FontFaceMap&)> m_list;
    FontFaceMap m_map;
};

struct ConvertOptions : ConvertOptionsRecord {
    FontFaceMap SubstituteFontList;  // face -> substitute face
    FontFaceSet EmbeddedTTFFontList; // faces to embed (spaces removed, case kept)
    FontFaceMap TrueTypeFileMap;     // upper-case face without spaces -> font file name
    FontFaceMap FaceAliasMap;        // face -> other name of the face
    // The installed fonts' files in TrueTypeFileMap's form, looked up after
    // it (its own entries come first); null when the caller lists none.
    std::shared_ptr<LazyFontFaceMap> InstalledTrueTypeFiles;
};
