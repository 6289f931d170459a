/*
 * Translates between the PDF objects found in annotation dictionaries and plain arrays, numbers
 * and strings. The readers check type and length first and mostly read into a temporary block that
 * reaches the caller only when every element is valid. The writers build a new object and store it
 * under its key, and some remove the key when the value is the default. A third group copies
 * values from a caller into stored arrays and reuses the block where it is large enough. Embedded
 * file data is handled in two steps: PdfReadFileSpec records the stream, and LoadData reads its
 * bytes on first use.
 */
#include "annotations/AnnotCodecs.h"

#include <algorithm>
#include <cstring>

#include "hul/PdfHelpers.h"
#include "hul/PdfPlatform.h"
#include "hul/PdfStream.h"
#include "object/PdfValueHelpers.h"

namespace {

// The position in this table is the style number, used in both directions: 4 stands for
// "OpenArrow". The order is therefore part of the interface, and entry 0, "None", is also the
// answer for unknown names.
constexpr const char* kCodecLineEndingNames[kPdfLineEndingCount] = {
    "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash"};

bool CodecIsArray(const CHULObjectHandle& value) { return value.GetType() == PDFOBJ_ARRAY; }
bool CodecIsDict(const CHULObjectHandle& value) { return value.GetType() == PDFOBJ_DICTIONARY; }

// Reads count numbers of the array from first into out; false at a non-number.
bool CodecReadNumbers(const CHULObjectHandle& array, int32_t first, int32_t count, double* out)
{
    // Elements before a bad one are already in out when this fails, so callers read into a block
    // they can throw away or clear their result.
    for (int32_t i = 0; i < count; ++i) {
        const CHULObjectHandle element = array.ArrayGetAt(first + i);
        if (!element.IsNumber())
            return false;
        out[i] = element.GetNumber();
    }
    return true;
}

bool CodecNameIs(const CHULObjectHandle& value, const char* text)
{
    char buffer[kPdfNameBufferSize];
    return value.GetType() == PDFOBJ_NAME && PdfGetNameText(value, buffer) && std::strcmp(buffer, text) == 0;
}

// The result is not an array when none could be made; callers test that before they store it, so a
// failure leaves the dictionary as it was.
CHULObjectHandle CodecNumberArray(CDLDoc* document, const double* values, uint32_t count)
{
    CHULObjectHandle array = PdfNewArray(document, 0);
    if (!CodecIsArray(array))
        return array;
    array.ArrayReserve(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
        array.ArrayAdd(CHULObjectHandle(values[i]));
    return array;
}

// A value of another type leaves the slot untouched, while an empty string clears it.
void CodecDecodeString(const CHULObjectHandle& value, std::u16string* slot)
{
    if (value.GetType() != PDFOBJ_STRING)
        return;
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    PdfDecodeTextInto(slot, bytes, length);
}

}  // namespace

// Null for a number outside the table, which makes PdfWriteLineEndings skip that name.
const char* PdfLineEndingName(int32_t style)
{
    return style >= 0 && style < kPdfLineEndingCount ? kCodecLineEndingNames[style] : nullptr;
}

// The match is exact, including case. A null name skips the loop and gives 0 as well.
int32_t PdfLineEndingOf(const char* name)
{
    for (int32_t i = 0; name && i < kPdfLineEndingCount; ++i)
        if (std::strcmp(name, kCodecLineEndingNames[i]) == 0)
            return i;
    return 0;
}

// Both styles are 0 unless the array has exactly two elements. Each end is then judged alone, so
// [Square 5] reads as 1 and 0. Either output pointer may be null.
void PdfReadLineEndings(const CHULObjectHandle& array, int32_t* start, int32_t* end)
{
    int32_t* styles[2] = {start, end};
    const bool pair = CodecIsArray(array) && array.ArrayGetCount() == 2;
    for (int32_t i = 0; i < 2; ++i) {
        int32_t style = 0;
        char buffer[kPdfNameBufferSize];
        if (pair) {
            const CHULObjectHandle element = array.ArrayGetAt(i);
            if (element.GetType() == PDFOBJ_NAME && PdfGetNameText(element, buffer))
                style = PdfLineEndingOf(buffer);
        }
        if (styles[i])
            *styles[i] = style;
    }
}

void PdfWriteLineEndings(CDLDoc* document, const CHULObjectHandle& dict, int32_t start, int32_t end)
{
    // No ending on either side is the default, so the entry is removed instead of written.
    if (start == 0 && end == 0) {
        dict.DictRemoveByName("LE");
        return;
    }
    CHULObjectHandle array = PdfNewArray(document, 0);
    if (!CodecIsArray(array))
        return;
    // Both names are written even when one is "None", because PdfReadLineEndings accepts only
    // pairs: styles 0 and 4 give [None OpenArrow].
    for (const int32_t style : {start, end})
        if (const char* name = PdfLineEndingName(style))
            array.ArrayAdd(PdfMakeName(document, name));
    PdfDictSetValue(dict, "LE", array);
}

// The rectangle is left, top, right, bottom with y growing upwards, so rect[3] is the lower limit.
// Points on the edge count as inside. The negated test also turns away NaN.
bool PdfQuadInRect(const double quad[8], const double rect[4])
{
    for (int32_t i = 0; i < 4; ++i) {
        const double x = quad[2 * i];
        const double y = quad[2 * i + 1];
        if (!(rect[0] <= x && x <= rect[2] && rect[3] <= y && y <= rect[1]))
            return false;
    }
    return true;
}

// All or nothing: the length must be a multiple of 8, and a single non-number or one quad outside
// the rectangle leaves the result empty. 16 numbers give a count of 2.
void PdfReadQuadPoints(const CHULObjectHandle& array, std::unique_ptr<double[]>* quads, uint32_t* count,
                       const double rect[4])
{
    quads->reset();
    *count = 0;
    const int32_t length = CodecIsArray(array) ? array.ArrayGetCount() : 0;
    if (length == 0 || length % 8 != 0)
        return;
    std::unique_ptr<double[]> block(new double[static_cast<size_t>(length)]);
    for (int32_t q = 0; q < length / 8; ++q)
        if (!CodecReadNumbers(array, q * 8, 8, block.get() + q * 8) || !PdfQuadInRect(block.get() + q * 8, rect))
            return;
    *quads = std::move(block);
    *count = static_cast<uint32_t>(length / 8);
}

// count is in quads, so 2 quads write 16 numbers. With no quads an existing entry stays in place.
void PdfWriteQuadPoints(CDLDoc* document, const CHULObjectHandle& dict, const double* quads, uint32_t count)
{
    if (!quads || count == 0)
        return;
    CHULObjectHandle array = CodecNumberArray(document, quads, count * 8);
    if (CodecIsArray(array))
        PdfDictSetValue(dict, "QuadPoints", array);
}

// One negative length or non-number rejects the whole pattern. Zero lengths are accepted.
void PdfReadDashArray(const CHULObjectHandle& array, std::unique_ptr<double[]>* dash, uint32_t* count)
{
    dash->reset();
    *count = 0;
    const int32_t length = CodecIsArray(array) ? array.ArrayGetCount() : 0;
    if (length == 0)
        return;
    std::unique_ptr<double[]> block(new double[static_cast<size_t>(length)]);
    if (!CodecReadNumbers(array, 0, length, block.get()))
        return;
    for (int32_t i = 0; i < length; ++i)
        if (block[i] < 0)
            return;
    *dash = std::move(block);
    *count = static_cast<uint32_t>(length);
}

// Takes 1, 3 or 4 components for grey, RGB or CMYK; another length, an empty array included, means
// no colour. Components are clamped, so [1.5 -0.2 0.5] becomes 1, 0, 0.5.
void PdfReadColor(const CHULObjectHandle& array, std::unique_ptr<double[]>* color, uint32_t* count)
{
    color->reset();
    *count = 0;
    const int32_t length = CodecIsArray(array) ? array.ArrayGetCount() : 0;
    if (length != 1 && length != 3 && length != 4)
        return;
    std::unique_ptr<double[]> block(new double[static_cast<size_t>(length)]);
    if (!CodecReadNumbers(array, 0, length, block.get()))
        return;
    for (int32_t i = 0; i < length; ++i)
        block[i] = block[i] > 1 ? 1 : (block[i] > 0 ? block[i] : 0);  // NaN reads as 0
    *color = std::move(block);
    *count = static_cast<uint32_t>(length);
}

// Writes the components as given, without the clamping done on reading. A null colour or another
// count leaves the existing entry alone.
void PdfWriteColor(CDLDoc* document, const CHULObjectHandle& dict, const double* color, uint32_t count, bool interior)
{
    if (!color || (count != 1 && count != 3 && count != 4))
        return;
    CHULObjectHandle array = CodecNumberArray(document, color, count);
    if (CodecIsArray(array))
        PdfDictSetValue(dict, interior ? "IC" : "C", array);
}

// Outputs are also inputs here: without a dictionary nothing changes, and without a numeric W the
// width keeps the value the caller put in.
void PdfReadBorderStyle(const CHULObjectHandle& bs, double* width, std::unique_ptr<double[]>* dash, uint32_t* count)
{
    if (!CodecIsDict(bs))
        return;
    const CHULObjectHandle w = PdfDictGet(bs, "W");
    if (w.IsNumber())
        *width = w.GetNumber();
    if (CodecNameIs(PdfDictGet(bs, "S"), "D")) {
        const CHULObjectHandle d = PdfDictGet(bs, "D");
        // A dashed style without its own array keeps the dash the caller passed in, which lets the
        // caller supply a default. Other styles clear the dash below.
        if (CodecIsArray(d))
            PdfReadDashArray(d, dash, count);
        return;
    }
    dash->reset();
    *count = 0;
}

void PdfReadBorderEffect(const CHULObjectHandle& be, bool* cloudy, double* intensity)
{
    *cloudy = CodecIsDict(be) && CodecNameIs(PdfDictGet(be, "S"), "C");
    const CHULObjectHandle i = CodecIsDict(be) ? PdfDictGet(be, "I") : CHULObjectHandle();
    if (i.IsNumber())
        *intensity = i.GetNumber();
    *intensity = *intensity > 2 ? 2 : (*intensity > 0 ? *intensity : 0);
}

// Without the cloudy effect the whole BE entry goes, which PdfReadBorderEffect then reads as not
// cloudy.
void PdfWriteBorderEffect(CDLDoc* document, const CHULObjectHandle& dict, bool cloudy, double intensity)
{
    if (!cloudy) {
        dict.DictRemoveByName("BE");
        return;
    }
    CHULObjectHandle be = PdfNewDictionary(document, false, 0);
    if (!CodecIsDict(be))
        return;
    PdfDictSetValue(be, "S", PdfMakeName(document, "C"));
    PdfDictSetValue(be, "I", CHULObjectHandle(intensity));
    PdfDictSetValue(dict, "BE", be);
}

// An array of the wrong length leaves the old points standing, while four elements with a
// non-number among them clear the points.
void PdfReadLinePoints(const CHULObjectHandle& array, std::unique_ptr<double[]>* points)
{
    if (!CodecIsArray(array) || array.ArrayGetCount() != 4)
        return;
    std::unique_ptr<double[]> block(new double[4]);
    if (CodecReadNumbers(array, 0, 4, block.get()))
        *points = std::move(block);
    else
        points->reset();
}

void PdfReadPointList(const CHULObjectHandle& array, std::unique_ptr<double[]>* points, uint32_t* count)
{
    points->reset();
    *count = 0;
    // Integer division drops an unpaired last number: 7 elements give 3 points, and the seventh is
    // not looked at.
    const int32_t pairs = CodecIsArray(array) ? array.ArrayGetCount() / 2 : 0;
    if (pairs == 0)
        return;
    std::unique_ptr<double[]> block(new double[static_cast<size_t>(pairs) * 2]);
    if (!CodecReadNumbers(array, 0, pairs * 2, block.get()))
        return;
    *points = std::move(block);
    *count = static_cast<uint32_t>(pairs);
}

// 4 numbers make 2 points and 6 make 3. Another length leaves the stored line unchanged, but a
// non-number in an accepted length clears it.
void PdfReadCalloutLine(const CHULObjectHandle& array, std::unique_ptr<double[]>* points, uint32_t* count)
{
    const int32_t length = CodecIsArray(array) ? array.ArrayGetCount() : 0;
    if (length != 4 && length != 6)
        return;
    const uint32_t needed = static_cast<uint32_t>(length / 2);
    // A new block has room for all 6 numbers, whichever length is read. The old one is reused only
    // if its count covers the points needed, so going from 2 points to 3 makes a new block.
    if (!*points || *count < needed)
        points->reset(new double[6]);
    if (!CodecReadNumbers(array, 0, length, points->get())) {
        points->reset();
        *count = 0;
        return;
    }
    *count = needed;
}

// The strokes and sizes lists run in parallel, one entry each per stroke. An element that is not
// an array empties the whole result, whereas a stroke with a non-number is only left out.
void PdfReadInkList(const CHULObjectHandle& inkList, PdfInkStrokes* out)
{
    out->Clear();
    const int32_t strokes = CodecIsArray(inkList) ? inkList.ArrayGetCount() : 0;
    for (int32_t s = 0; s < strokes; ++s) {
        const CHULObjectHandle stroke = inkList.ArrayGetAt(s);
        if (!CodecIsArray(stroke)) {
            out->Clear();
            return;
        }
        const int32_t pairs = stroke.ArrayGetCount() / 2;
        // The two extra doubles keep the block from being empty when a stroke has no points; such
        // a stroke is kept with size 0. A stroke of 5 numbers gives 2 points.
        std::unique_ptr<double[]> block(new double[static_cast<size_t>(pairs) * 2 + 2]);
        if (!CodecReadNumbers(stroke, 0, pairs * 2, block.get()))
            continue;
        out->strokes.push_back(std::move(block));
        out->sizes.push_back(static_cast<uint32_t>(pairs));
    }
}

// Reads the embedded file at most once and returns a reference to the record's own bytes, so the
// record must outlive its use. Later calls return the same data even if they pass another limit.
const std::vector<uint8_t>& PdfFileSpecRecord::LoadData(size_t limit)
{
    if (dataLoaded)
        return data;
    // Set before the checks below, so a record without a usable stream gives empty data and is not
    // tried again.
    dataLoaded = true;
    if (!embedded || !hasParams)
        return data;
    CPDFStream* source = stream.GetStream();
    if (!source)
        return data;
    // A decoding chain starts its filters here.
    source->Rewind();
    // Size is a hint for the first block only; the block grows as bytes come.
    size_t block = size > 0 ? std::min<size_t>(static_cast<size_t>(size), kPdfEmbeddedReadBlock)
                            : kPdfEmbeddedReadBlock;
    // The first block is bounded by the read block size and by the limit, so a huge Size entry
    // cannot cause a huge allocation.
    data.reserve(std::min(block, limit));
    uint8_t buffer[4096];
    for (;;) {
        if (data.size() >= limit) {
            // Tries for one byte more, because a file that ends exactly at the limit is complete
            // and must not be marked as truncated.
            dataTruncated = source->GetChar() >= 0;
            break;
        }
        // Never asks for more than the limit leaves: with a limit of 5000 the first request is for
        // 4096 bytes and, if that is filled, the next for 904.
        const size_t want = std::min(sizeof(buffer), limit - data.size());
        int64_t got = 0;
        // The end of the data and a read failure end the loop alike, and the bytes read so far are
        // kept.
        if (!source->Read(buffer, static_cast<int64_t>(want), &got) || got <= 0)
            break;
        // Doubles the capacity by hand to keep the copying low while the requested size stays
        // within the limit.
        if (data.size() + static_cast<size_t>(got) > data.capacity())
            data.reserve(std::min(limit, data.capacity() * 2));
        data.insert(data.end(), buffer, buffer + got);
    }
    // Gives back the stream obtained from GetStream; both ways out of the loop come through here.
    source->Release();
    return data;
}

// Goes down level by level and stops where one is missing, so hasParams implies embedded. Fields
// without an entry keep what the record already held. No file data is read here.
void PdfReadFileSpec(PdfFileSpecRecord* record, const CHULObjectHandle& layout)
{
    if (!CodecIsDict(layout))
        return;
    CodecDecodeString(PdfDictGet(layout, "F"), &record->fileName);
    CodecDecodeString(PdfDictGet(layout, "UF"), &record->unicodeFileName);
    const CHULObjectHandle ef = PdfDictGet(layout, "EF");
    if (!CodecIsDict(ef))
        return;
    const CHULObjectHandle file = PdfDictGet(ef, "F");
    if (file.GetType() != PDFOBJ_STREAM)
        return;
    record->embedded = true;
    record->stream = file;
    const CHULObjectHandle fileDict = file.GetStreamDict();
    char buffer[kPdfNameBufferSize];
    const CHULObjectHandle subtype = PdfDictGet(fileDict, "Subtype");
    if (subtype.GetType() == PDFOBJ_NAME && PdfGetNameText(subtype, buffer))
        record->mimeType.assign(buffer, buffer + std::strlen(buffer));
    const CHULObjectHandle params = PdfDictGet(fileDict, "Params");
    if (!CodecIsDict(params))
        return;
    record->hasParams = true;
    const CHULObjectHandle size = PdfDictGet(params, "Size");
    // Only an integer is taken. LoadData uses it as a size hint and does not compare it with the
    // bytes read.
    if (size.GetType() == PDFOBJ_INTEGER)
        record->size = size.GetInteger();
    CodecDecodeString(PdfDictGet(params, "CreationDate"), &record->creationDate);
    CodecDecodeString(PdfDictGet(params, "ModDate"), &record->modDate);
    const CHULObjectHandle checkSum = PdfDictGet(params, "CheckSum");
    // Kept as raw bytes, since a checksum is binary and would be damaged by text decoding.
    if (checkSum.GetType() == PDFOBJ_STRING)
        record->checkSum = checkSum.GetStringBytes();
}

void PdfDecodeTextInto(std::u16string* slot, const uint8_t* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        slot->clear();
    else
        *slot = PdfDecodeText(bytes, length);
}

// Writes the byte order mark FE FF and then each unit with its high byte first, as PDF text
// strings require: "A" becomes FE FF 00 41. Surrogate pairs pass through as two units. Empty text
// gives an empty string without the mark.
std::string PdfEncodeUtf16Text(const char16_t* text, size_t length)
{
    std::string out;
    if (!text || length == 0)
        return out;
    out.reserve(2 * length + 2);
    out += '\xFE';
    out += '\xFF';
    for (size_t i = 0; i < length; ++i) {
        out += static_cast<char>(text[i] >> 8);
        out += static_cast<char>(text[i] & 0xFF);
    }
    return out;
}

std::string PdfEncodeAnsiText(const char16_t* text, size_t length)
{
    std::string out;
    if (!text || length == 0)
        return out;
    const std::u16string copy(text, length);  // terminated for the converter
    // The converter returns a new array that has to be freed here. The assignment copies up to the
    // first zero byte, so a zero inside the text ends it.
    if (char* bytes = WideToMultiByteNew(0, copy.c_str())) {
        out = bytes;
        delete[] bytes;
    }
    return out;
}

// Null or zero values clear the array. Otherwise the block is reused when the stored count covers
// the new one. As the stored count also shrinks, going from 8 values to 4 and back to 8 allocates
// again.
void PdfSetDoubleArray(const double* values, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored)
{
    if (!values || count == 0) {
        array->reset();
        *stored = 0;
        return;
    }
    // The old block is freed before the copy, so values must not point into it when the array
    // grows.
    if (!*array || *stored < count)
        array->reset(new double[count]);
    std::copy(values, values + count, array->get());
    *stored = count;
}

void PdfSetColorArray(const double* values, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored)
{
    // Too many components leave the stored colour unchanged, while a count of 0 passes on and
    // clears it.
    if (count >= 5)
        return;
    PdfSetDoubleArray(values, count, array, stored);
}

// Accepts four insets only if none is negative and opposite ones fit together. For the rectangle
// {0, 100, 200, 0}, insets {10, 5, 10, 5} pass, as 20 <= 200 and 10 <= 100. NaN fails the negated
// tests, and out changes only on success.
bool PdfSetRectDifferences(const double values[4], double out[4], const double rect[4])
{
    // values and rect: left, top, right, bottom
    for (int32_t i = 0; i < 4; ++i)
        if (!(values[i] >= 0))
            return false;
    if (!(values[0] + values[2] <= rect[2] - rect[0]) || !(values[1] + values[3] <= rect[1] - rect[3]))
        return false;
    std::copy(values, values + 4, out);
    return true;
}

// count and stored are in quads of 8 doubles each. An empty list is a valid value: it clears the
// array and returns true.
bool PdfSetQuadList(const double* quads, uint32_t count, std::unique_ptr<double[]>* array, uint32_t* stored,
                    const double rect[4])
{
    if (!quads || count == 0) {
        array->reset();
        *stored = 0;
        return true;
    }
    if (!*array || *stored < count)
        array->reset(new double[static_cast<size_t>(count) * 8]);
    for (uint32_t q = 0; q < count; ++q) {
        // Quads are copied as they pass, so part of the old list may already be overwritten when
        // one fails. The whole list is therefore cleared, and the previous one is not restored.
        if (!PdfQuadInRect(quads + q * 8, rect)) {
            array->reset();
            *stored = 0;
            return false;
        }
        std::copy(quads + q * 8, quads + q * 8 + 8, array->get() + q * 8);
    }
    *stored = count;
    return true;
}
