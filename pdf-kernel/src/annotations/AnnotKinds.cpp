// The readers and writers of the annotation kinds' own entries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotations/Annot.h"
#include "object/PdfValueHelpers.h"

namespace {

constexpr double kKindZeroEpsilon = 0.0001;

// In this and the name tables below, a name's position is the integer the annotation holds, so
// "Help" is 3. Reordering a table changes the meaning of held values. In the four tables that are
// also written (text, stamp, highlight, caret) the first name must stay the PDF default, because
// writing index 0 removes the entry.
const char* const kTextIconNames[] = {"Note", "Key", "Comment", "Help", "NewParagraph", "Paragraph", "Insert"};
const char* const kStampIconNames[] = {"Draft",        "Approved",   "Experimental",        "NotApproved",
                                       "AsIs",         "Expired",    "NotForPublicRelease", "Confidential",
                                       "Final",        "Sold",       "Departmental",        "ForComment",
                                       "TopSecret",    "ForPublicRelease"};
const char* const kHighlightNames[] = {"I", "N", "O", "P"};
const char* const kCaretSymbolNames[] = {"None", "P"};
// This table and the two sound tables serve reading alone; the writers of those kinds do not put
// these names back.
const char* const kAttachmentIconNames[] = {"PushPin", "Graph", "Paperclip", "Tag"};
const char* const kSoundIconNames[] = {"Speaker", "Mic"};
const char* const kSoundEncodingNames[] = {"Raw", "Signed", "muLaw", "ALaw"};
// Text states: what State reads as, the model it sets, what State and
// StateModel write (null: removed).
struct KindTextState {
    // Null in row 0 alone, the row for "no state"; a search by text has to start at row 1.
    const char* read;
    // 0 for no model, 1 for the rows that write "Review", 2 for the rows that write "Marked".
    int32_t model;
    const char* state;
    const char* stateModel;
};
// The row number is the annotation's reviewState: 2 is Accepted, 7 is Marked. Rows 1 and 6 are the
// initial states of their models and write StateModel without State.
const KindTextState kTextStates[] = {
    {nullptr, 0, nullptr, nullptr},        {"None", 1, nullptr, "Review"},
    {"Accepted", 1, "Accepted", "Review"}, {"Rejected", 1, "Rejected", "Review"},
    {"Cancelled", 1, "Cancelled", "Review"}, {"Completed", 1, "Completed", "Review"},
    {"Unmarked", 2, nullptr, "Marked"},    {"Marked", 2, "Marked", "Marked"},
};

bool KindIs(const CHULObjectHandle& value, int32_t type) { return value.GetType() == type; }

// Turns a name entry into its table index. A missing entry, a value that is not a name or a name
// outside the table leaves *held alone, so the caller's default survives. The comparison is exact,
// including case.
template <size_t N>
void KindReadName(const CHULObjectHandle& dict, const char* key, const char* const (&table)[N], int32_t* held)
{
    char buffer[kPdfNameBufferSize];
    const CHULObjectHandle value = PdfDictGet(dict, key);
    if (value.GetType() != PDFOBJ_NAME || !PdfGetNameText(value, buffer))
        return;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(buffer, table[i]) == 0)
            *held = static_cast<int32_t>(i);
}

// removeFirst: the table's first value is the PDF default and removes the entry.
template <size_t N>
void KindWriteName(CDLDoc* document, const CHULObjectHandle& dict, const char* key, const char* const (&table)[N],
                   int32_t held, bool removeFirst)
{
    // An index outside the table leaves the entry as it stands in the dictionary, neither written
    // nor removed.
    if (held < 0 || static_cast<size_t>(held) >= N)
        return;
    if (held == 0 && removeFirst)
        dict.DictRemoveByName(key);
    else
        PdfDictSetValue(dict, key, PdfMakeName(document, table[held]));
}

// Builds a PDF array from a flat run of numbers. The count is of numbers, not points, so callers
// holding x/y pairs pass twice their point count.
CHULObjectHandle KindNumbers(CDLDoc* document, const double* values, size_t count)
{
    CHULObjectHandle array = PdfNewArray(document, 0);
    // The type test stops the loop at once if the array could not be made; the handle is then
    // returned as it is.
    for (size_t i = 0; i < count && KindIs(array, PDFOBJ_ARRAY); ++i)
        array.ArrayAdd(CHULObjectHandle(values[i]));
    return array;
}

// Leaves *open unchanged when the entry is missing or is not a boolean.
void KindReadOpen(const CHULObjectHandle& dict, bool* open)
{
    const CHULObjectHandle value = PdfDictGet(dict, "Open");
    if (KindIs(value, PDFOBJ_BOOLEAN))
        *open = value.GetBool();
}

// False is the PDF default for Open, so a closed annotation loses the entry instead of storing
// false.
void KindWriteOpen(const CHULObjectHandle& dict, bool open)
{
    if (open)
        PdfDictSetValue(dict, "Open", PdfMakeBool(true));
    else
        dict.DictRemoveByName("Open");
}

// Needs at least four elements; a shorter array leaves the output as it was. Within a long enough
// array an element that is not a number reads as 0: [1 2 /X 4] gives 1, 2, 0, 4, while [1 2 3]
// changes nothing.
void KindReadRectDifferences(const CHULObjectHandle& dict, double out[4])
{
    const CHULObjectHandle rd = PdfDictGet(dict, "RD");
    if (!KindIs(rd, PDFOBJ_ARRAY) || rd.ArrayGetCount() <= 3)
        return;
    for (int32_t i = 0; i < 4; ++i) {
        const CHULObjectHandle element = rd.ArrayGetAt(i);
        out[i] = element.IsNumber() ? element.GetNumber() : 0;
    }
}

void KindReadColor(const CHULObjectHandle& dict, const char* key, std::unique_ptr<double[]>* color, uint32_t* count)
{
    const CHULObjectHandle value = PdfDictGet(dict, key);
    if (KindIs(value, PDFOBJ_ARRAY))
        PdfReadColor(value, color, count);
}

// A null colour means no interior, and removing IC is what makes a cleared fill disappear from a
// dictionary that had one.
void KindWriteInterior(CDLDoc* document, const CHULObjectHandle& dict, const std::unique_ptr<double[]>& color,
                       uint32_t count)
{
    if (color)
        PdfWriteColor(document, dict, color.get(), count, true);
    else
        dict.DictRemoveByName("IC");
}

void KindReadLineEndings(const CHULObjectHandle& dict, int32_t* start, int32_t* end)
{
    const CHULObjectHandle value = PdfDictGet(dict, "LE");
    if (KindIs(value, PDFOBJ_ARRAY))
        PdfReadLineEndings(value, start, end);
}

// Cloudy and intensity keep their defaults unless BE is a dictionary.
void KindReadEffect(const CHULObjectHandle& dict, bool* cloudy, double* intensity)
{
    const CHULObjectHandle value = PdfDictGet(dict, "BE");
    if (KindIs(value, PDFOBJ_DICTIONARY))
        PdfReadBorderEffect(value, cloudy, intensity);
}

}  // namespace

// The kinds that read BS themselves reach the base's width and dash here.
#define KIND_READ_BORDER_STYLE()                                              \
    do {                                                                      \
        const CHULObjectHandle bs = PdfDictGet(m_dict, "BS");                 \
        if (KindIs(bs, PDFOBJ_DICTIONARY))                                    \
            PdfReadBorderStyle(bs, &m_borderWidth, &m_dash, &m_dashCount);    \
    } while (0)

// The base reader goes first, as in the other kinds: what follows reads m_dict, not the dict
// argument. An unknown State text leaves reviewState and stateModel at their held values.
void CPdfTextAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadName(m_dict, "Name", kTextIconNames, &icon);
    KindReadOpen(m_dict, &open);
    const CHULObjectHandle state = PdfDictGet(m_dict, "State");
    if (KindIs(state, PDFOBJ_STRING)) {
        const std::string bytes = state.GetStringBytes();
        // Row 0 is skipped because its read text is null, and comparing a std::string with a null
        // pointer is undefined.
        for (int32_t i = 1; i < static_cast<int32_t>(std::size(kTextStates)); ++i)
            if (bytes == kTextStates[i].read) {
                reviewState = i;
                stateModel = kTextStates[i].model;
            }
    }
}

// Follows the pattern of the writers that have entries of their own: subtype first, then those
// entries if m_dict really is a dictionary, then the shared entries of the base.
void CPdfTextAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        KindWriteOpen(m_dict, open);
        KindWriteName(m_document, m_dict, "Name", kTextIconNames, icon, true);
        // The row alone decides both entries; the stateModel field is not consulted. Row 2 writes
        // State "Accepted" and StateModel "Review", row 6 removes State and writes StateModel
        // "Marked", and row 0 removes both. An index outside the table leaves both untouched.
        if (reviewState >= 0 && reviewState < static_cast<int32_t>(std::size(kTextStates))) {
            const KindTextState& row = kTextStates[reviewState];
            for (const auto& [key, text] : {std::pair{"State", row.state}, std::pair{"StateModel", row.stateModel}}) {
                if (text)
                    PdfDictSetValue(m_dict, key, PdfMakeString(text, static_cast<int32_t>(std::strlen(text))));
                else
                    m_dict.DictRemoveByName(key);
            }
        }
    }
    WriteMarkupEntries();
}

void CPdfPopupAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfAnnot::ReadDictionary(dict);
    KindReadOpen(m_dict, &open);
}

void CPdfPopupAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        KindWriteOpen(m_dict, open);
        // The tie is a pointer to another annotation and has to become a PDF value first. When
        // there is no such value, Parent is removed so that the dictionary does not keep naming an
        // old parent.
        const CHULObjectHandle tie = PdfAnnotTieValue(parent);
        if (!tie.IsNone())
            PdfDictSetValue(m_dict, "Parent", tie);
        else
            m_dict.DictRemoveByName("Parent");
    }
    WriteCommonEntries();
}

// Dest wins over A: the action is looked at only when Dest is absent or null. Whichever is used,
// target owns the parsed result.
void CPdfLinkAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfAnnot::ReadDictionary(dict);
    if (!KindIs(m_dict, PDFOBJ_DICTIONARY))
        return;
    const CHULObjectHandle dest = PdfDictGet(m_dict, "Dest");
    if (dest.IsNull() || dest.IsNone()) {
        const CHULObjectHandle action = PdfDictGet(m_dict, "A");
        if (KindIs(action, PDFOBJ_DICTIONARY))
            target.reset(PdfParseAction(action, m_document, ""));
    } else {
        target.reset(PdfParseDestination(dest, m_document));
    }
    KindReadName(m_dict, "H", kHighlightNames, &highlightMode);
    const CHULObjectHandle quadPoints = PdfDictGet(m_dict, "QuadPoints");
    // m_rect goes along with the array, one more reason for the base reader to run before this.
    if (KindIs(quadPoints, PDFOBJ_ARRAY))
        PdfReadQuadPoints(quadPoints, &quads, &quadCount, m_rect);
}

// Nothing in this body writes target, so Dest and A are not touched here. Clearing the quads
// removes QuadPoints, unlike in the text markup kinds, which keep the old entry.
void CPdfLinkAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        KindWriteName(m_document, m_dict, "H", kHighlightNames, highlightMode, true);
        if (quads && quadCount)
            PdfWriteQuadPoints(m_document, m_dict, quads.get(), quadCount);
        else
            m_dict.DictRemoveByName("QuadPoints");
    }
    WriteCommonEntries();
}

// Each entry is checked for its type on its own, so one malformed entry leaves its own field at
// the default without stopping the rest.
void CPdfFreeTextAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    if (!KindIs(m_dict, PDFOBJ_DICTIONARY))
        return;
    const CHULObjectHandle da = PdfDictGet(m_dict, "DA");
    if (KindIs(da, PDFOBJ_STRING)) {
        // The length travels with the bytes because a PDF string may hold zero bytes, as UTF-16
        // text does, and cannot be treated as a C string.
        int32_t length = 0;
        const uint8_t* bytes = da.GetString(&length);
        PdfDecodeTextInto(&defaultAppearance, bytes, length);
    }
    const CHULObjectHandle q = PdfDictGet(m_dict, "Q");
    // Values outside 0 to 2 are ignored, so a Q of 5 leaves quadding at its default.
    if (KindIs(q, PDFOBJ_INTEGER) && q.GetInteger() >= 0 && q.GetInteger() <= 2)
        quadding = q.GetInteger();
    const CHULObjectHandle cl = PdfDictGet(m_dict, "CL");
    if (KindIs(cl, PDFOBJ_ARRAY))
        PdfReadCalloutLine(cl, &callout, &calloutCount);
    KindReadLineEndings(m_dict, &startLineEnding, &endLineEnding);
    KIND_READ_BORDER_STYLE();
    KindReadEffect(m_dict, &cloudy, &cloudIntensity);
    KindReadRectDifferences(m_dict, rectDifferences);
}

void CPdfFreeTextAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        // An empty default appearance leaves an existing DA in place; it does not remove it.
        if (!defaultAppearance.empty()) {
            const std::string bytes = PdfEncodeUtf16Text(defaultAppearance.data(), defaultAppearance.size());
            PdfDictSetValue(m_dict, "DA", PdfMakeString(bytes.data(), static_cast<int32_t>(bytes.size())));
        }
        // 1 and 2 are stored, 0 is the PDF default and removes Q, and a value outside that range
        // leaves Q alone.
        if (quadding == 1 || quadding == 2)
            PdfDictSetValue(m_dict, "Q", PdfMakeInteger(quadding));
        else if (quadding == 0)
            m_dict.DictRemoveByName("Q");
        // calloutCount counts points, so a callout of three points is written as six numbers.
        if (callout && calloutCount)
            PdfDictSetValue(m_dict, "CL", KindNumbers(m_document, callout.get(), calloutCount * 2u));
        else
            m_dict.DictRemoveByName("CL");
        // RD is written even when all four differences are 0, which replaces any earlier values.
        PdfDictSetValue(m_dict, "RD", KindNumbers(m_document, rectDifferences, 4));
        PdfWriteBorderEffect(m_document, m_dict, cloudy, cloudIntensity);
        PdfWriteLineEndings(m_document, m_dict, startLineEnding, endLineEnding);
    }
    WriteMarkupEntries();
}

void CPdfTextMarkupAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    const CHULObjectHandle quadPoints = PdfDictGet(m_dict, "QuadPoints");
    if (KindIs(quadPoints, PDFOBJ_ARRAY))
        PdfReadQuadPoints(quadPoints, &quads, &quadCount, m_rect);
}

// Without quads the QuadPoints entry stays as read, so an annotation whose quads could not be
// parsed keeps its original ones.
void CPdfTextMarkupAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY) && quads && quadCount)
        PdfWriteQuadPoints(m_document, m_dict, quads.get(), quadCount);
    WriteMarkupEntries();
}

// Both entries are optional: a caret without RD or Sy keeps the field defaults.
void CPdfCaretAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadRectDifferences(m_dict, rectDifferences);
    KindReadName(m_dict, "Sy", kCaretSymbolNames, &symbol);
}

// Symbol 0 ("None") removes Sy and symbol 1 writes the name P; RD is written in either case.
void CPdfCaretAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        PdfDictSetValue(m_dict, "RD", KindNumbers(m_document, rectDifferences, 4));
        KindWriteName(m_document, m_dict, "Sy", kCaretSymbolNames, symbol, true);
    }
    WriteMarkupEntries();
}

void CPdfStampAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadName(m_dict, "Name", kStampIconNames, &icon);
}

// Icon 0 ("Draft") removes Name, since it is the default; icon 12, for instance, writes TopSecret.
void CPdfStampAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY))
        KindWriteName(m_document, m_dict, "Name", kStampIconNames, icon, true);
    WriteMarkupEntries();
}

void CPdfInkAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KIND_READ_BORDER_STYLE();
    const CHULObjectHandle list = PdfDictGet(m_dict, "InkList");
    if (KindIs(list, PDFOBJ_ARRAY)) {
        // The raw array is held next to the parsed strokes, so inkListValue is available even if
        // no stroke could be read from it.
        inkListValue = list;
        PdfReadInkList(list, &ink);
    }
}

void CPdfInkAnnot::WriteDictionary()
{
    WriteSubtype();
    // Without strokes InkList stays as read; the other entries are still
    // written, so edits of an annotation with no readable strokes are kept.
    if (KindIs(m_dict, PDFOBJ_DICTIONARY) && !ink.strokes.empty()) {
        CHULObjectHandle list = PdfNewArray(m_document, 0);
        // strokes and sizes run in parallel: sizes[s] is the number of points in stroke s, so a
        // stroke of 5 points becomes an inner array of 10 numbers.
        for (size_t s = 0; s < ink.strokes.size() && KindIs(list, PDFOBJ_ARRAY); ++s)
            list.ArrayAdd(KindNumbers(m_document, ink.strokes[s].get(), ink.sizes[s] * size_t{2}));
        PdfDictSetValue(m_dict, "InkList", list);
        // Keeps the held value in step with the dictionary; otherwise it would still refer to the
        // list that was just replaced.
        inkListValue = list;
    }
    WriteMarkupEntries();
}

// Points stays null when L is not an array, and the writer relies on that to leave L alone.
void CPdfLineAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    const CHULObjectHandle l = PdfDictGet(m_dict, "L");
    if (KindIs(l, PDFOBJ_ARRAY))
        PdfReadLinePoints(l, &points);
    KindReadColor(m_dict, "IC", &interiorColor, &interiorColorCount);
    KindReadLineEndings(m_dict, &startLineEnding, &endLineEnding);
    KIND_READ_BORDER_STYLE();
}

void CPdfLineAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        // Without end points L stays as it was.
        if (points)
            PdfDictSetValue(m_dict, "L", KindNumbers(m_document, points.get(), 4));
        // Unlike the end points, a missing interior colour is treated as an edit: IC is removed.
        KindWriteInterior(m_document, m_dict, interiorColor, interiorColorCount);
        PdfWriteLineEndings(m_document, m_dict, startLineEnding, endLineEnding);
    }
    WriteMarkupEntries();
}

void CPdfFileAttachmentAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadName(m_dict, "Name", kAttachmentIconNames, &icon);
    const CHULObjectHandle fs = PdfDictGet(m_dict, "FS");
    if (KindIs(fs, PDFOBJ_DICTIONARY))
        PdfReadFileSpec(&file, fs);
}

// Writes the shared markup entries and nothing of this kind's own, so Name and FS stay as they are
// in the dictionary.
void CPdfFileAttachmentAnnot::WriteDictionary() { WriteMarkupEntries(); }

void CPdfSoundAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadName(m_dict, "Name", kSoundIconNames, &icon);
    const CHULObjectHandle sound = PdfDictGet(m_dict, "Sound");
    // Without a sound stream there is nothing more to read; the icon is already set, and the sound
    // fields keep their defaults.
    if (!KindIs(sound, PDFOBJ_STREAM))
        return;
    // The sampling values belong to the stream's own dictionary, not to the annotation's. The rate
    // may be any number, while channels and bits must be integers to be taken.
    const CHULObjectHandle soundDict = sound.GetStreamDict();
    const CHULObjectHandle r = PdfDictGet(soundDict, "R");
    if (r.IsNumber())
        rate = r.GetNumber();
    const CHULObjectHandle c = PdfDictGet(soundDict, "C");
    if (KindIs(c, PDFOBJ_INTEGER))
        channels = c.GetInteger();
    const CHULObjectHandle b = PdfDictGet(soundDict, "B");
    if (KindIs(b, PDFOBJ_INTEGER))
        bitsPerSample = b.GetInteger();
    KindReadName(soundDict, "E", kSoundEncodingNames, &encoding);
}

void CPdfSoundAnnot::WriteDictionary() { WriteMarkupEntries(); }

// T is the movie's title here and is read by this kind itself, since it derives from the plain
// annotation base and not from the markup one.
void CPdfMovieAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfAnnot::ReadDictionary(dict);
    const CHULObjectHandle t = PdfDictGet(m_dict, "T");
    if (KindIs(t, PDFOBJ_STRING)) {
        int32_t length = 0;
        const uint8_t* bytes = t.GetString(&length);
        PdfDecodeTextInto(&title, bytes, length);
    }
    const CHULObjectHandle movie = PdfDictGet(m_dict, "Movie");
    if (!KindIs(movie, PDFOBJ_DICTIONARY))
        return;
    const CHULObjectHandle f = PdfDictGet(movie, "F");
    if (KindIs(f, PDFOBJ_DICTIONARY))
        PdfReadFileSpec(&file, f);
    const CHULObjectHandle rotate = PdfDictGet(movie, "Rotate");
    if (KindIs(rotate, PDFOBJ_INTEGER))
        rotation = rotate.GetInteger();
    const CHULObjectHandle aspectValue = PdfDictGet(movie, "Aspect");
    if (KindIs(aspectValue, PDFOBJ_ARRAY) && aspectValue.ArrayGetCount() >= 2) {
        // Assumed true, then withdrawn if either element is not an integer. aspect can be half
        // filled in that case: [640 /X] stores 640 but ends with hasAspect false, so check the
        // flag before using the values.
        hasAspect = true;
        for (int32_t i = 0; i < 2; ++i) {
            const CHULObjectHandle element = aspectValue.ArrayGetAt(i);
            if (!KindIs(element, PDFOBJ_INTEGER))
                hasAspect = false;
            else
                aspect[i] = element.GetInteger();
        }
    }
    const CHULObjectHandle posterValue = PdfDictGet(movie, "Poster");
    if (KindIs(posterValue, PDFOBJ_BOOLEAN))
        poster = posterValue.GetBool();
}

void CPdfMovieAnnot::WriteDictionary() { WriteCommonEntries(); }

// Follows the path A, R, C, D down to the file specification of the media clip. The loop tests
// each container before stepping into it, and the value under D is tested after the loop. If a
// link is missing or is not a dictionary, mediaFile stays as it was.
void CPdfScreenAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfAnnot::ReadDictionary(dict);
    CHULObjectHandle step = PdfDictGet(m_dict, "A");
    for (const char* key : {"R", "C", "D"}) {
        if (!KindIs(step, PDFOBJ_DICTIONARY))
            return;
        step = PdfDictGet(step, key);
    }
    if (KindIs(step, PDFOBJ_DICTIONARY))
        PdfReadFileSpec(&mediaFile, step);
}

void CPdfScreenAnnot::WriteDictionary() { WriteCommonEntries(); }

void CPdfWatermarkAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfAnnot::ReadDictionary(dict);
    const CHULObjectHandle fixed = PdfDictGet(m_dict, "FixedPrint");
    if (!KindIs(fixed, PDFOBJ_DICTIONARY))
        return;
    const CHULObjectHandle m = PdfDictGet(fixed, "Matrix");
    // The first six elements must all be numbers; extra ones are ignored. One bad element discards
    // the whole matrix instead of leaving a partly filled one, whereas a missing or short array
    // leaves matrix untouched.
    if (KindIs(m, PDFOBJ_ARRAY) && m.ArrayGetCount() > 5) {
        std::unique_ptr<double[]> values(new double[6]);
        bool ok = true;
        for (int32_t i = 0; i < 6 && ok; ++i) {
            const CHULObjectHandle element = m.ArrayGetAt(i);
            ok = element.IsNumber();
            values[i] = element.GetNumber();
        }
        if (ok)
            matrix = std::move(values);
        else
            matrix.reset();
    }
    const CHULObjectHandle hv = PdfDictGet(fixed, "H");
    if (hv.IsNumber())
        h = hv.GetNumber();
    const CHULObjectHandle vv = PdfDictGet(fixed, "V");
    if (vv.IsNumber())
        v = vv.GetNumber();
}

void CPdfWatermarkAnnot::WriteDictionary()
{
    WriteSubtype();
    // Without matrix and offsets no FixedPrint is written; the common entries
    // still are, so edits of such an annotation are kept.
    const bool hasH = std::fabs(h) >= kKindZeroEpsilon;
    // The absolute value is compared so that negative offsets are kept: -0.5 is written, -0.00005
    // is not.
    const bool hasV = std::fabs(v) >= kKindZeroEpsilon;
    if (KindIs(m_dict, PDFOBJ_DICTIONARY) && (matrix || hasH || hasV)) {
        // A fresh dictionary replaces the earlier FixedPrint as a whole, so it holds Type plus
        // whichever of Matrix, H and V are set; other entries of the old one do not carry over.
        CHULObjectHandle fixed = PdfNewDictionary(m_document, false, 0);
        if (KindIs(fixed, PDFOBJ_DICTIONARY)) {
            PdfDictSetValue(fixed, "Type", PdfMakeName(m_document, "FixedPrint"));
            if (matrix)
                PdfDictSetValue(fixed, "Matrix", KindNumbers(m_document, matrix.get(), 6));
            if (hasH)
                PdfDictSetValue(fixed, "H", CHULObjectHandle(h));
            if (hasV)
                PdfDictSetValue(fixed, "V", CHULObjectHandle(v));
            PdfDictSetValue(m_dict, "FixedPrint", fixed);
        }
    }
    WriteCommonEntries();
}

// Reads the outline, line endings, fill, border and cloud effect independently; Vertices that is
// not an array leaves the vertex list empty without stopping the others.
void CPdfPolygonAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    const CHULObjectHandle vertexList = PdfDictGet(m_dict, "Vertices");
    if (KindIs(vertexList, PDFOBJ_ARRAY))
        PdfReadPointList(vertexList, &vertices, &vertexCount);
    KindReadLineEndings(m_dict, &startLineEnding, &endLineEnding);
    KindReadColor(m_dict, "IC", &interiorColor, &interiorColorCount);
    KIND_READ_BORDER_STYLE();
    KindReadEffect(m_dict, &cloudy, &cloudIntensity);
}

void CPdfPolygonAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        // vertexCount counts x/y pairs, so four vertices give eight numbers. With no vertices the
        // entry stays as read.
        if (vertices && vertexCount)
            PdfDictSetValue(m_dict, "Vertices", KindNumbers(m_document, vertices.get(), vertexCount * size_t{2}));
        KindWriteInterior(m_document, m_dict, interiorColor, interiorColorCount);
        PdfWriteBorderEffect(m_document, m_dict, cloudy, cloudIntensity);
        PdfWriteLineEndings(m_document, m_dict, startLineEnding, endLineEnding);
    }
    WriteMarkupEntries();
}

// RD is read here as for free text and carets: fewer than four elements leave the differences at
// their defaults.
void CPdfSquareCircleAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    CPdfMarkupAnnot::ReadDictionary(dict);
    KindReadColor(m_dict, "IC", &interiorColor, &interiorColorCount);
    KIND_READ_BORDER_STYLE();
    KindReadEffect(m_dict, &cloudy, &cloudIntensity);
    KindReadRectDifferences(m_dict, rectDifferences);
}

// A cleared fill removes IC, while RD is rewritten on each call, with zeros if no differences were
// set.
void CPdfSquareCircleAnnot::WriteDictionary()
{
    WriteSubtype();
    if (KindIs(m_dict, PDFOBJ_DICTIONARY)) {
        KindWriteInterior(m_document, m_dict, interiorColor, interiorColorCount);
        PdfWriteBorderEffect(m_document, m_dict, cloudy, cloudIntensity);
        PdfDictSetValue(m_dict, "RD", KindNumbers(m_document, rectDifferences, 4));
    }
    WriteMarkupEntries();
}

#undef KIND_READ_BORDER_STYLE
