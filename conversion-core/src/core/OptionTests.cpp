/*
 * Turns fields of a ConvertOptions block into yes/no answers, numbers and font lookups. The layout
 * tests form a chain: paragraphs and page type need layout analysis, and tables, outline and
 * vertical text need paragraphs, so switching off one link also switches off what rests on it.
 * Text and EPUB structure stand apart from that chain. The font tests remove the spaces from a
 * face before looking it up, so a key stored with spaces would not be found.
 */
#include "core/OptionTests.h"

#include <algorithm>
#include <cmath>

#include "core/Extensions.h"
#include "base/WideText.h"
#include "quircore/ConvertOptions.h"

namespace {

// Copies a fixed-size field into a string that has its own terminator, so that its c_str() can be
// passed on even when the text fills the field.
std::u16string FieldText(const char16_t* field, size_t units)
{
    return std::u16string(field, BoundedLength(field, units));
}

}  // namespace

bool GetNoReCompressLossyImage(const ConvertOptions* options)
{
    return options != nullptr && options->NoReCompressLossyImage != 0;
}

bool GetUnchangeImage(const ConvertOptions* options)
{
    return options != nullptr && options->UnchangeImage != 0;
}

bool GetOutlineAnalyse(const ConvertOptions* options)
{
    return options != nullptr && options->OutlineAnalyse != 0;
}

int32_t GetQUIRVersion(const ConvertOptions* options)
{
    return options != nullptr ? options->QUIRVersion : 0;
}

int32_t GetIndentCharSize(const ConvertOptions* options)
{
    // Truncated; a value no int holds (or no number) cannot reach the cast.
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (options == nullptr || !std::isfinite(options->IndentCharSize))
        return 0;
    // The clamp has to come before the cast, because converting a float outside the range of int
    // is undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483520.
    return static_cast<int32_t>(std::clamp(options->IndentCharSize, -kLimit, kLimit));
}

double GetParaDistance(const ConvertOptions* options)
{
    return options != nullptr ? options->ParaDistance * 0.5 : 0.0;
}

float GetLineValue(const ConvertOptions* options)
{
    return options != nullptr ? options->LineValue : 0.0f;
}

float GetPageSizeWidth(const ConvertOptions* options)
{
    return options != nullptr ? options->PageSizeWidth : 0.0f;
}

float GetPageSizeHeight(const ConvertOptions* options)
{
    return options != nullptr ? options->PageSizeHeight : 0.0f;
}

bool HasHeader(const ConvertOptions* options)
{
    return options != nullptr && options->HEADER[0] != 0;
}

bool UseLayoutAnalysis(const ConvertOptions* options)
{
    // SourceKindWord has to be 0 here, while the text and EPUB tests refuse only the value 1; a
    // value of 2 therefore rules out layout analysis but not those two.
    if (options == nullptr || options->LayoutAnalysisFailed != 0 || options->SourceKindWord != 0 ||
        options->QUIRFileType == kSubsetA)
        return false;
    std::u16string source = FieldText(options->SourcePathCopy, std::size(options->SourcePathCopy));
    if (HasExtensionUpper(source.c_str(), u"zid") || HasExtensionUpper(source.c_str(), u"pdf"))
        return options->PDFSegmenta != 0;
    return false;
}

bool UseLayoutParagraphs(const ConvertOptions* options)
{
    return UseLayoutAnalysis(options) && options->PDFPara != 0;
}

bool UseLayoutPageType(const ConvertOptions* options)
{
    return UseLayoutAnalysis(options) && options->PDFTypePage != 0;
}

bool UseLayoutTables(const ConvertOptions* options)
{
    // In effect three switches must be on together: PDFSegmenta, PDFPara and PDFTable.
    return UseLayoutParagraphs(options) && options->PDFTable != 0;
}

bool UseLayoutOutline(const ConvertOptions* options)
{
    return UseLayoutParagraphs(options) && options->PDFOutline != 0;
}

bool UseLayoutVertical(const ConvertOptions* options)
{
    return UseLayoutParagraphs(options) && options->PDFVertical != 0;
}

bool UseTextStructure(const ConvertOptions* options)
{
    if (options == nullptr || options->SourceKindWord == 1 || options->QUIRFileType == kSubsetA)
        return false;
    return options->TXTSegmenta != 0;
}

bool UseEpubStructure(const ConvertOptions* options)
{
    if (options == nullptr || options->SourceKindWord == 1 || options->QUIRFileType == kSubsetA)
        return false;
    return options->EPUBSegmenta != 0;
}

bool IsFaceEmbedded(const ConvertOptions* options, const char16_t* face)
{
    if (options == nullptr)
        return false;
    // Tested before the face, so a null face also gives true when all fonts are embedded.
    if (options->EmbeddedAllTruetype != 0)
        return true;
    if (face == nullptr)
        return false;
    return options->EmbeddedTTFFontList.count(RemoveSpaces(face)) != 0;
}

bool ResolveFaceSubstitute(const ConvertOptions* options, const char16_t* face, std::u16string& substitute)
{
    if (options == nullptr || face == nullptr)
        return false;
    std::u16string key = RemoveSpaces(face);
    auto alias = options->FaceAliasMap.find(key);
    // A face without an alias entry ends here, even if SubstituteFontList has an entry under its
    // own name.
    if (alias == options->FaceAliasMap.end())
        return false;
    // The alias takes precedence over the face's own name. When both miss, substitute keeps its
    // old value.
    for (const std::u16string& name : {alias->second, key}) {
        auto hit = options->SubstituteFontList.find(name);
        if (hit != options->SubstituteFontList.end()) {
            substitute = hit->second;
            return true;
        }
    }
    return false;
}
