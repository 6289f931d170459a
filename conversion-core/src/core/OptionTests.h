#pragma once
// The small tests the conversion core makes on ConvertOptions. None changes
// the block; a null block reads as "off" (0, false, empty).
#include <cstdint>
#include <string>

struct ConvertOptions;

// ConvertOptions::QUIRFileType of the two subsets the engines treat apart.
inline constexpr int32_t kSubsetA = 2;
inline constexpr int32_t kSubsetM = 3;

bool GetNoReCompressLossyImage(const ConvertOptions* options);
bool GetUnchangeImage(const ConvertOptions* options);
bool GetOutlineAnalyse(const ConvertOptions* options);
int32_t GetQUIRVersion(const ConvertOptions* options);
// IndentCharSize truncated to an int.
int32_t GetIndentCharSize(const ConvertOptions* options);
// ParaDistance x 0.5.
double GetParaDistance(const ConvertOptions* options);
float GetLineValue(const ConvertOptions* options);
float GetPageSizeWidth(const ConvertOptions* options);
float GetPageSizeHeight(const ConvertOptions* options);
bool HasHeader(const ConvertOptions* options);

// Layout analysis of PDF and ZID sources: off when the engine reported a
// failure, for other source kinds (SourceKindWord) and for subset A; else
// PDFSegmenta when the source is a .zid or .pdf file.
bool UseLayoutAnalysis(const ConvertOptions* options);
bool UseLayoutParagraphs(const ConvertOptions* options);
bool UseLayoutPageType(const ConvertOptions* options);
bool UseLayoutTables(const ConvertOptions* options);
bool UseLayoutOutline(const ConvertOptions* options);
bool UseLayoutVertical(const ConvertOptions* options);
// Structure of text and EPUB sources: off for SourceKindWord 1 and subset A.
bool UseTextStructure(const ConvertOptions* options);
bool UseEpubStructure(const ConvertOptions* options);

// EmbeddedAllTruetype, or the face with its spaces removed (case kept) is
// in EmbeddedTTFFontList.
bool IsFaceEmbedded(const ConvertOptions* options, const char16_t* face);
// The face without spaces is looked up in FaceAliasMap; with a hit, the alias
// and then the face without spaces in SubstituteFontList. The first hit
// goes to `substitute`.
bool ResolveFaceSubstitute(const ConvertOptions* options, const char16_t* face, std::u16string& substitute);
