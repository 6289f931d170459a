#pragma once
// Conversions between annotation dictionary values and the members of the
// annotation classes: line endings, quadrilaterals, dash and colour arrays,
// border style and effect, point lists, ink strokes, file specifications with
// their embedded files, and the two text encodings of annotation entries.
// Readers never fail: a value of the wrong type or length leaves the member
// empty (or unchanged where noted). Numbers may be integers or reals.
// Rectangles are left, top, right, bottom; a point is two doubles (x, y), a
// quadrilateral four points in the order of QuadPoints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hul/Document.h"

// Line-ending styles 0 None .. 9 Slash.
constexpr int32_t kPdfLineEndingCount = 10;
// The style's name, or null outside 0..9.
const char* PdfLineEndingName(int32_t style);
// The style of a name; 0 (None) for a name not in the table.
int32_t PdfLineEndingOf(const char* name);

void PdfReadLineEndings(const CHULObjectHandle& array, int32_t* start, int32_t* end);
// Removes LE when both are None.
void PdfWriteLineEndings(CDLDoc* document, const CHULObjectHandle& dict, int32_t start, int32_t end);

// Every point of the quadrilateral lies in the rectangle, edges included.
bool PdfQuadInRect(const double quad[8], const double rect[4]);
// Replaces *quads with the quadrilaterals, or null and 0 when
// the length is not a multiple of 8, an element is not a number or a
// quadrilateral leaves the rectangle.
void PdfReadQuadPoints(const CHULObjectHandle& array, std::unique_ptr<double[]>* quads, uint32_t* count, const double rect[4]);
// Without quads nothing is written and an existing QuadPoints stays.
void PdfWriteQuadPoints(CDLDoc* document, const CHULObjectHandle& dict, const double* quads, uint32_t count);

// Dash lengths, none negative; otherwise null and 0. The old block is freed.
void PdfReadDashArray(const CHULObjectHandle& array, std::unique_ptr<double[]>* dash, uint32_t* count);
// Arrays of 1, 3 or 4 numbers, each clamped to 0..1; otherwise null and 0.
void PdfReadColor(const CHULObjectHandle& array, std::unique_ptr<double[]>* color, uint32_t* count);
// C (or IC with interior) for 1, 3 or 4 components; nothing otherwise.
void PdfWriteColor(CDLDoc* document, const CHULObjectHandle& dict, const double* color, uint32_t count,
                   bool interior);

// W into width when a number; S /D reads D (when an array) into the dash
// array, any other S drops the dash array.
void PdfReadBorderStyle(const CHULObjectHandle& bs, double* width, std::unique_ptr<double[]>* dash, uint32_t* count);
// Cloudy for S /C; I into intensity when a number; intensity clamped to 0..2.
void PdfReadBorderEffect(const CHULObjectHandle& be, bool* cloudy, double* intensity);
void PdfWriteBorderEffect(CDLDoc* document, const CHULObjectHandle& dict, bool cloudy, double intensity);

// Line L: four numbers into a new block of two points (old one freed); a
// non-number leaves null; other lengths leave *points as it was.
void PdfReadLinePoints(const CHULObjectHandle& array, std::unique_ptr<double[]>* points);
// Polygon Vertices: pairs (a trailing odd number ignored).
void PdfReadPointList(const CHULObjectHandle& array, std::unique_ptr<double[]>* points, uint32_t* count);
// FreeText CL: two or three points; other lengths leave the members.
void PdfReadCalloutLine(const CHULObjectHandle& array, std::unique_ptr<double[]>* points, uint32_t* count);

// Ink strokes: each a block of points and its point count.
struct PdfInkStrokes {
    std::vector<std::unique_ptr<double[]>> strokes;
    std::vector<uint32_t> sizes;
    void Clear()
    {
        strokes.clear();
        sizes.clear();
    }
};
// A stroke with a non-number is dropped; an element that is not an array
// drops every stroke and ends the reading.
void PdfReadInkList(const CHULObjectHandle& inkList, PdfInkStrokes* out);

// The bytes of an embedded file are read in blocks of at most this many,
// grown while reading; Params Size is only a hint.
constexpr size_t kPdfEmbeddedReadBlock = 64 * 1024;
// The most bytes an embedded file gives (more are not read).
constexpr size_t kPdfEmbeddedFileLimit = 256u * 1024 * 1024;

// The file of a FileAttachment, Movie or Screen annotation. Strings are
// empty when absent (the getters answer null then).
struct PdfFileSpecRecord {
    std::u16string fileName;        // F
    std::u16string unicodeFileName; // UF
    std::u16string mimeType;        // Subtype of the embedded file stream
    std::u16string creationDate;    // Params CreationDate
    std::u16string modDate;         // Params ModDate
    std::string checkSum;           // Params CheckSum, byte for byte
    bool embedded = false;          // EF F is a stream
    bool hasParams = false;         // the stream has a Params dictionary
    int32_t size = 0;               // Params Size, as stated
    CHULObjectHandle stream;        // the embedded file stream
    bool dataLoaded = false;
    bool dataTruncated = false;     // the limit stopped the reading
    std::vector<uint8_t> data;      // the decoded bytes, read on first request

    void Clear() { *this = PdfFileSpecRecord(); }
    // The embedded data, read on the first call (with a Params dictionary
    // only); limit caps the bytes read.
    const std::vector<uint8_t>& LoadData(size_t limit = kPdfEmbeddedFileLimit);
};

void PdfReadFileSpec(PdfFileSpecRecord* record, const CHULObjectHandle& layout);

// The slot receives the decoded text (UTF-16 after a byte-order mark, else
// the ANSI code page); no bytes store the empty text.
void PdfDecodeTextInto(std::u16string* slot, const uint8_t* bytes, int32_t length);
// FE FF and the UTF-16 code units high byte first; empty for empty text.
std::string PdfEncodeUtf16Text(const char16_t* text, size_t length);
// The text in the ANSI code page; empty for empty text.
std::string PdfEncodeAnsiText(const char16_t* text, size_t length);

// Setters of the public interfaces. A null array or count 0 frees the
// array; the block is replaced when the stored count is below count.
void PdfSetDoubleArray(const double* values, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored);
// The same; a count of 5 or more changes nothing.
void PdfSetColorArray(const double* values, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored);
// Copies when each value is 0 or more and the differences fit the rectangle.
bool PdfSetRectDifferences(const double values[4], double out[4], const double rect[4]);
// Each quadrilateral must lie in the rectangle; the first that does not frees
// the array, sets the count to 0 and answers false.
bool PdfSetQuadList(const double* quads, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored,
                    const double rect[4]);
