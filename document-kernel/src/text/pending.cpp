// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "text/TextExtraction.h"
#include "text/TextRenderer.h"
#include "zem/ZemResult.h"

// The chunk stays as the caller made it, so whatever its fields held before the call they still
// hold afterwards.
void MakeChunk(TextRun* run, CTextChunk& chunk, const float* transform, int32_t direction) {}
bool SameLine(const CTextChunk& a, const CTextChunk& b) { return false; }
bool IsRepeat(const CTextChunk& a, const CTextChunk& b) { return false; }
bool InsertGap(CTextChunk& previous, const CTextChunk& next) { return false; }
void AddSpace(CTextChunk& chunk, double edge) {}
void JoinHyphen(const CTextChunk* next, CTextChunk& previous, const CTextChunk* beforePrevious) {}
bool SameLineGap(const TextSegment& a, const TextSegment& b, bool& adjacent, bool& needsSpace) { return false; }
bool IsRepeatSegment(const TextSegment& a, const TextSegment& b) { return false; }
// ZEM_E_PENDING comes back with boxes, boxCount, text and textLength as the caller left them.
// Check the result before reading any of the four, and set them beforehand if they are read
// whatever the result.
int32_t AssembleSegments(SegmentList& list, double*& boxes, int32_t& boxCount, CWideString& text, int32_t& textLength,
                         bool withSpaces, bool withLineBreaks, bool mergeBoxes)
{
    return ZEM_E_PENDING;
}
// None of the four box values is written, so a caller that reads them must have set them first.
void SubRangeBox(double box[4], const TextRun* run, int32_t direction, int32_t first, int32_t last) {}
void MappedSubRangeBox(double box[4], const CTextChunk& chunk, int32_t first, int32_t last) {}
// The answer -1 stands for no match, and pattern is not written with it, so it must not be
// followed after a negative result.
int32_t FindFirstOf(const CWideString& text, const std::vector<CWideString>& patterns, int32_t start,
                    const CWideString*& pattern)
{
    return -1;
}
void SplitWords(const CWideString& text, std::vector<CWideString>& words) {}
void RemoveLineBreaks(CWideString& text) {}
void ToLower(CWideString& text) {}
void ToSimplified(CWideString& text) {}
void ExpandLigatures(CWideString& text) {}
bool IsLineBreak(char16_t c) { return false; }
bool IsHighSurrogate(char16_t c) { return false; }
bool IsPunct(char16_t c) { return false; }
bool IsAsciiAlnum(char16_t c) { return false; }
uint32_t CombineSurrogates(char16_t high, char16_t low) { return 0; }
CZemTextRenderer::CZemTextRenderer() {}
// The document is not kept, so a renderer made this way behaves like one made without it.
CZemTextRenderer::CZemTextRenderer(IQuirDocument* document) {}
CZemTextRenderer::~CZemTextRenderer() {}
ostral::ISimpleBlockProcessor* CZemTextRenderer::GetBlockProcessor() { return nullptr; }
// TextRendererTest takes a null engine as its sign to skip the drawing cases. Its Draw helper
// follows the pointer without a test, so the check has to come first.
CZemFontEngine* CZemTextRenderer::GetFontEngine() { return nullptr; }
int32_t CZemTextRenderer::BeginDraw(int32_t kind, RenderTarget* target, const float transform[6], int32_t renderFlags)
{
    return ZEM_E_PENDING;
}
int32_t CZemTextRenderer::EndDraw() { return ZEM_E_PENDING; }
int32_t CZemTextRenderer::SetClip(double left, double top, double right, double bottom) { return ZEM_E_PENDING; }
int32_t CZemTextRenderer::SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) { return ZEM_E_PENDING; }
int32_t CZemTextRenderer::DrawChar(char16_t character, double x, double y) { return ZEM_E_PENDING; }
int32_t CZemTextRenderer::DrawString(const char16_t* text, const double* positions, int32_t count)
{
    return ZEM_E_PENDING;
}
// Test for null before building a std::u16string from the answer.
const char16_t* CZemTextRenderer::GetDefaultFaceName(int32_t charset) { return nullptr; }
int32_t CZemTextRenderer::SetDefaultFace(const char16_t* faceName, int32_t charset) { return ZEM_E_PENDING; }
