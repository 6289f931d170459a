#pragma once
// Text extraction: runs placed on a page as chunks, lines and gaps between
// them, hyphen joining, segments assembled into text with boxes, and the
// character helpers of searching.
#include <cstdint>
#include <vector>

#include "base/WideString.h"

struct TextRun;

struct CTextChunk {
    TextRun* run = nullptr;
    float transform[6] = {1, 0, 0, 1, 0, 0};
    int32_t direction = 0;  // 0, 90, 180, 270
    double box[4] = {};     // left, top, right, bottom
    CWideString text;       // with a space at every kerning mark flagged as a space
    bool spaced = false;
};

struct TextSegment {
    double box[4];
    int32_t direction;
    CWideString text;
};

struct SegmentList {
    std::vector<TextSegment*> segments;
    double* boxes = nullptr;  // four doubles a box, owned
    CWideString text;
};

void MakeChunk(TextRun* run, CTextChunk& chunk, const float* transform, int32_t direction);
// The chunk's box under its transform.
void ChunkPageBox(const CTextChunk& chunk, double out[4]);
bool SameLine(const CTextChunk& a, const CTextChunk& b);
bool IsRepeat(const CTextChunk& a, const CTextChunk& b);
bool InsertGap(CTextChunk& previous, const CTextChunk& next);
void AddSpace(CTextChunk& chunk, double edge);
void JoinHyphen(const CTextChunk* next, CTextChunk& previous, const CTextChunk* beforePrevious);
bool SameLineGap(const TextSegment& a, const TextSegment& b, bool& adjacent, bool& needsSpace);
bool IsRepeatSegment(const TextSegment& a, const TextSegment& b);
int32_t AssembleSegments(SegmentList& list, double*& boxes, int32_t& boxCount, CWideString& text,
                         int32_t& textLength, bool withSpaces, bool withLineBreaks, bool mergeBoxes);
void SubRangeBox(double box[4], const TextRun* run, int32_t direction, int32_t first, int32_t last);
void MappedSubRangeBox(double box[4], const CTextChunk& chunk, int32_t first, int32_t last);
int32_t FindFirstOf(const CWideString& text, const std::vector<CWideString>& patterns, int32_t start,
                    const CWideString*& pattern);
void SplitWords(const CWideString& text, std::vector<CWideString>& words);
void RemoveLineBreaks(CWideString& text);
void ToLower(CWideString& text);
void ToSimplified(CWideString& text);
void ExpandLigatures(CWideString& text);
bool IsLineBreak(char16_t c);
bool IsHighSurrogate(char16_t c);
bool IsPunct(char16_t c);
bool IsAsciiAlnum(char16_t c);
uint32_t CombineSurrogates(char16_t high, char16_t low);
