/*
 * Turns annotation dictionaries of a PDF page into objects and writes edited objects back.
 * CreateAnnotFromDict picks a class from the Subtype name, binds document and list, then calls the
 * virtual ReadDictionary, which decodes entries into members. Edits touch the members and move the
 * edit state; Commit later calls WriteDictionary and files a change record with the document.
 * Reading and writing are layered: markup annotations add their own entries around the common
 * ones, and both layers work on the same bound dictionary. Members at their default value are
 * written by removing the key.
 */
#include "annotations/Annot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotInterfaces.h"
#include "hul/PdfHelpers.h"
#include "object/PdfValueHelpers.h"

namespace {

// Indexed by kind, so the order must follow the numbers of PdfAnnotKind. Slot 0 has no name, and
// code that compares names has to start at 1.
constexpr const char* kAnnotSubtypeNames[] = {
    nullptr,     "Text",  "Popup",    "Link",      "FreeText",  "Highlight", "Underline", "Squiggly",
    "StrikeOut", "Caret", "Stamp",    "Ink",       "Line",      "FileAttachment", "Sound", "Movie",
    "Screen",    "Watermark", "Polygon", "PolyLine", "Square", "Circle"};
// Bounds both the lookup by kind and the search by name, so it must equal the length of the table,
// null slot included.
constexpr int32_t kAnnotKindCount = 22;
// Tolerance for treating a border width or opacity as the default 1: 1.00005 counts as 1 and is
// left out, 1.001 is written.
constexpr double kAnnotDefaultEpsilon = 0.0001;

bool AnnotIsType(const CHULObjectHandle& value, int32_t type) { return value.GetType() == type; }

// A missing entry or one that is not a string leaves the slot as it was, so the member keeps its
// earlier value.
void AnnotReadText(const CHULObjectHandle& dict, const char* key, std::u16string* slot)
{
    const CHULObjectHandle value = PdfDictGet(dict, key);
    if (value.GetType() != PDFOBJ_STRING)
        return;
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    PdfDecodeTextInto(slot, bytes, length);
}

// Empty text removes the key, so an empty entry and an absent one become the same after a write.
void AnnotWriteBytes(const CHULObjectHandle& dict, const char* key, const std::string& bytes)
{
    if (bytes.empty())
        dict.DictRemoveByName(key);
    else
        PdfDictSetValue(dict, key, PdfMakeString(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void AnnotWriteUtf16(const CHULObjectHandle& dict, const char* key, const std::u16string& text)
{
    AnnotWriteBytes(dict, key, PdfEncodeUtf16Text(text.data(), text.size()));
}

void AnnotWriteAnsi(const CHULObjectHandle& dict, const char* key, const std::u16string& text)
{
    AnnotWriteBytes(dict, key, PdfEncodeAnsiText(text.data(), text.size()));
}

// A count of 0 gives an empty array. If no array could be made the loop does not run, and the
// caller gets the handle as it came.
CHULObjectHandle AnnotNumbers(CDLDoc* document, const double* values, uint32_t count)
{
    CHULObjectHandle array = PdfNewArray(document, 0);
    for (uint32_t i = 0; i < count && AnnotIsType(array, PDFOBJ_ARRAY); ++i)
        array.ArrayAdd(CHULObjectHandle(values[i]));
    return array;
}

}  // namespace

CHULObjectHandle PdfAnnotTieValue(const CPdfAnnot* annot)
{
    // A reference, not the dictionary itself: two annotations naming each
    // other would otherwise hold each other's bodies for good.
    const CHULObjectHandle& dict = annot ? annot->GetDictionary() : CHULObjectHandle::Null();
    CHULObjectHandle ref;
    // Only a numbered indirect object can be referred to. A new annotation must therefore have its
    // number before another one that names it is written, or the tie is left out of that
    // dictionary.
    if (dict.GetType() == PDFOBJ_DICTIONARY && dict.IsIndirect() && dict.GetObjNum() > 0)
        ref.InitRef(dict.GetObjNum(), dict.GetGenNum());
    return ref;
}

namespace {

bool AnnotNameIs(const CHULObjectHandle& value, const char* text)
{
    char buffer[kPdfNameBufferSize];
    return value.GetType() == PDFOBJ_NAME && PdfGetNameText(value, buffer) && std::strcmp(buffer, text) == 0;
}

}  // namespace

const char* PdfAnnotSubtypeName(int32_t kind)
{
    return kind > 0 && kind < kAnnotKindCount ? kAnnotSubtypeNames[kind] : nullptr;
}

// The range tests depend on the numeric order of the kinds. Movie, Screen and Watermark (15 to 17)
// fall in the gap between the two ranges, and Popup and Link (2, 3) before the first.
bool PdfAnnotKindIsMarkup(int32_t kind)
{
    return kind == PDFANNOT_TEXT || (kind >= PDFANNOT_FREETEXT && kind <= PDFANNOT_SOUND) ||
           (kind >= PDFANNOT_POLYGON && kind <= PDFANNOT_CIRCLE);
}

// WriteCommonEntries uses this to choose between BS and Border, so moving a kind across changes
// which key its border is saved under.
bool PdfAnnotKindUsesBorderStyle(int32_t kind)
{
    return kind == PDFANNOT_FREETEXT || kind == PDFANNOT_INK || kind == PDFANNOT_LINE ||
           (kind >= PDFANNOT_POLYGON && kind <= PDFANNOT_CIRCLE);
}

CPdfAnnot::CPdfAnnot(int32_t kind) : m_kind(kind) {}

// Defined here because the header only forward-declares the types held by two unique_ptr members,
// and deleting them needs the complete types.
CPdfAnnot::~CPdfAnnot() = default;

// An existing builder is returned as it is, even one bound to a stream of the file. Call
// DiscardAppearance first to start from nothing.
CPdfAnnotAppearance* CPdfAnnot::BeginAppearance()
{
    if (!m_appearance)
        m_appearance = CPdfAnnotAppearance::Begin(this);
    return m_appearance.get();
}

void CPdfAnnot::DiscardAppearance()
{
    if (!m_appearance)
        return;
    // A builder that is not live stands for the appearance read from the file, so AP itself has to
    // go and the annotation must count as modified for Commit to record it. A live one is just
    // dropped.
    if (!m_appearance->IsLive()) {
        // Out of AP the stream is written no more, unless another annotation
        // draws with it too (appearance states are often shared): no removal
        // record, which would take it from that one as well.
        m_dict.DictRemoveByName("AP");
        MarkModified();
    }
    m_appearance.reset();
}

// Does nothing when a builder exists, so a drawing in progress is not replaced. If N is a
// dictionary of appearance states instead of a stream, no builder is made.
void CPdfAnnot::LoadNormalAppearance()
{
    if (m_appearance)
        return;
    const CHULObjectHandle ap = PdfDictGet(m_dict, "AP");
    const CHULObjectHandle normal = AnnotIsType(ap, PDFOBJ_DICTIONARY) ? PdfDictGet(ap, "N") : CHULObjectHandle();
    if (AnnotIsType(normal, PDFOBJ_STREAM))
        m_appearance = std::make_unique<CPdfAnnotAppearance>(this, normal);
}

void* CPdfAnnot::QueryInterface(int32_t id)
{
    // The result is a void pointer, so each case converts to the exact interface type first. With
    // several bases the addresses can differ, and the caller must cast back to that same type.
    switch (id) {
    case PDFANNOT_IID_OBJECT: return this;
    case PDFANNOT_IID_ANNOT: return static_cast<IPdfAnnot*>(this);
    case PDFANNOT_IID_PUBLIC_ANNOT: {
        CPdfAnnotInterfaceObject* object = GetInterfaceObject();
        return object ? static_cast<IHULAnnot*>(object) : nullptr;
    }
    default: return nullptr;
    }
}

// Compares the list arrays themselves through IsSame. A null annotation, or one of its own without
// a list array, gives false.
bool CPdfAnnot::SharesList(const CPdfAnnot* other) const
{
    const CHULObjectHandle& mine = m_annots.GetValue();
    return other && mine.GetType() == PDFOBJ_ARRAY && mine.IsSame(other->m_annots.GetValue());
}

void CPdfAnnot::GetRect(double out[4]) const { std::copy_n(m_rect, 4, out); }

void CPdfAnnot::SetRect(const double rect[4]) { std::copy_n(rect, 4, m_rect); }

// The array stays owned by the annotation, so the pointer must not be freed or kept across a
// change of the dash.
uint32_t CPdfAnnot::GetDashArray(const double** out) const
{
    *out = m_dash.get();
    return m_dashCount;
}

uint32_t CPdfAnnot::GetColor(const double** out) const
{
    *out = m_color.get();
    return m_colorCount;
}

// outRect is filled only on a hit and stays untouched on a miss. Asking with a different kind is a
// miss even when the point lies inside.
bool CPdfAnnot::HitTest(const double point[2], double outRect[4], int32_t kind) const
{
    if (!point || kind != m_kind || !PdfAnnotRectContains(m_rect, point))
        return false;
    if (outRect)
        std::copy_n(m_rect, 4, outRect);
    return true;
}

void CPdfAnnot::MarkModified()
{
    // A new annotation must stay new, or Commit would file it as a modification and skip giving it
    // an object number.
    if (m_editState == PDFANNOT_STATE_READ)
        m_editState = PDFANNOT_STATE_MODIFIED;
}

// The change codes 1, 2 and 3 mean modified, new and removed, like the edit states. Since the
// state is kept, calling this twice files two records.
void CPdfAnnot::Commit()
{
    if (m_editState == PDFANNOT_STATE_READ || !m_document)
        return;
    auto record = std::make_unique<CPdfAnnotEntry>();
    record->dict = m_dict;
    record->kind = m_kind;
    switch (m_editState) {
    case PDFANNOT_STATE_MODIFIED:
        WriteDictionary();
        record->change = 1;
        break;
    case PDFANNOT_STATE_NEW:
        WriteDictionary();
        if (m_dict.GetObjNum() <= 0)  // the list may have numbered it already
            m_document->AssignNewObjectNumber(m_dict);
        record->change = 2;
        break;
    case PDFANNOT_STATE_REMOVED:
        // A removed annotation is recorded without writing its members back into the dictionary.
        record->change = 3;
        break;
    default:
        // The record is still held by the unique_ptr here, so an unexpected state frees it and
        // files nothing.
        return;
    }
    // release() gives up ownership, so the record must not be touched after this call.
    m_document->AddChange(record.release());
}

void CPdfAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    // Bound before reading, because the entry readers take their input from m_dict and not from a
    // parameter.
    m_dict = dict;
    ReadCommonEntries();
}

void CPdfAnnot::WriteDictionary()
{
    WriteSubtype();
    WriteCommonEntries();
}

void CPdfAnnot::WriteSubtype()
{
    if (!AnnotIsType(m_dict, PDFOBJ_DICTIONARY))
        return;
    // An unknown annotation keeps the Subtype it was read with, a name the table does not have.
    if (m_kind == PDFANNOT_UNKNOWN || (m_kind >= PDFANNOT_FILEATTACHMENT && m_kind <= PDFANNOT_SCREEN))
        return;
    if (const char* name = PdfAnnotSubtypeName(m_kind))
        PdfDictSetValue(m_dict, "Subtype", PdfMakeName(m_document, name));
}

// Entries that are missing or of the wrong type mostly leave the member alone, so a fresh object
// shows its defaults. Elements inside a Rect or Border array are the exception: a non-number there
// becomes 0.
void CPdfAnnot::ReadCommonEntries()
{
    if (!AnnotIsType(m_dict, PDFOBJ_DICTIONARY))
        return;
    const CHULObjectHandle rect = PdfDictGet(m_dict, "Rect");
    if (AnnotIsType(rect, PDFOBJ_ARRAY)) {
        // [left bottom right top] into left, top, right, bottom
        const int32_t order[4] = {0, 3, 2, 1};
        // Rect [10 20 110 70] goes to slots 0, 3, 2, 1 and is kept as {10, 70, 110, 20}. The
        // corners are not sorted.
        for (int32_t i = 0; i < 4; ++i) {
            const CHULObjectHandle element = rect.ArrayGetAt(i);
            m_rect[order[i]] = element.IsNumber() ? element.GetNumber() : 0;
        }
    }
    // BS takes precedence over Border in PDF, so Border is not looked at once a BS dictionary is
    // there.
    if (!AnnotIsType(PdfDictGet(m_dict, "BS"), PDFOBJ_DICTIONARY)) {
        const CHULObjectHandle border = PdfDictGet(m_dict, "Border");
        if (AnnotIsType(border, PDFOBJ_ARRAY)) {
            // Border is [horizontal radius, vertical radius, width, optional dash array]: [0 0 2
            // [3 1]] gives width 2 and dash 3, 1.
            const CHULObjectHandle width = border.ArrayGetAt(2);
            m_borderWidth = width.IsNumber() ? width.GetNumber() : 0;
            const CHULObjectHandle dash = border.ArrayGetAt(3);
            if (AnnotIsType(dash, PDFOBJ_ARRAY))
                PdfReadDashArray(dash, &m_dash, &m_dashCount);
        }
    }
    LoadNormalAppearance();
    const CHULObjectHandle color = PdfDictGet(m_dict, "C");
    if (AnnotIsType(color, PDFOBJ_ARRAY))
        PdfReadColor(color, &m_color, &m_colorCount);
    AnnotReadText(m_dict, "Contents", &m_contents);
    AnnotReadText(m_dict, "NM", &m_name);
    AnnotReadText(m_dict, "M", &m_modDate);
    const CHULObjectHandle flags = PdfDictGet(m_dict, "F");
    if (AnnotIsType(flags, PDFOBJ_INTEGER))
        m_flags = flags.GetInteger();
}

// Changes the bound dictionary in place, key by key, so entries the model does not know survive a
// save.
void CPdfAnnot::WriteCommonEntries()
{
    if (!AnnotIsType(m_dict, PDFOBJ_DICTIONARY))
        return;
    if (m_flags != 0)
        PdfDictSetValue(m_dict, "F", PdfMakeInteger(m_flags));
    else
        m_dict.DictRemoveByName("F");
    AnnotWriteUtf16(m_dict, "NM", m_name);
    AnnotWriteUtf16(m_dict, "Contents", m_contents);
    // The swap of slots 1 and 3 undoes the one made when reading: {10, 70, 110, 20} is written as
    // [10 20 110 70].
    const double rect[4] = {m_rect[0], m_rect[3], m_rect[2], m_rect[1]};
    PdfDictSetValue(m_dict, "Rect", AnnotNumbers(m_document, rect, 4));

    // Width 1 without dashes is what PDF assumes when no border entry exists. Width 0 is not plain
    // and must be written, otherwise a hidden border would come back as a line.
    const bool plain = std::fabs(m_borderWidth - 1) <= kAnnotDefaultEpsilon && !m_dash;
    if (PdfAnnotKindUsesBorderStyle(m_kind)) {
        if (plain) {
            m_dict.DictRemoveByName("BS");
        } else {
            // An existing BS is reused, so keys not handled here stay in it.
            CHULObjectHandle bs = PdfDictGet(m_dict, "BS");
            if (!AnnotIsType(bs, PDFOBJ_DICTIONARY))
                bs = PdfNewDictionary(m_document, false, 0);
            // Reached with width 1 when there is a dash: W is then left to its default while D and
            // S are still written.
            if (std::fabs(m_borderWidth - 1) <= kAnnotDefaultEpsilon)
                bs.DictRemoveByName("W");
            else
                PdfDictSetValue(bs, "W", CHULObjectHandle(m_borderWidth));
            if (m_dash) {
                PdfDictSetValue(bs, "D", AnnotNumbers(m_document, m_dash.get(), m_dashCount));
                // Style D marks the border as dashed; the D array has a meaning only together with
                // it.
                PdfDictSetValue(bs, "S", PdfMakeName(m_document, "D"));
            } else {
                bs.DictRemoveByName("D");
                bs.DictRemoveByName("S");
            }
            PdfDictSetValue(m_dict, "BS", bs);
        }
    } else if (plain) {
        m_dict.DictRemoveByName("Border");
    } else {
        // The leading zeros are corner radii, which the model does not hold. A width of 2 with
        // dash 3, 1 is written as [0 0 2 [3 1]].
        const double head[3] = {0, 0, m_borderWidth};
        CHULObjectHandle border = AnnotNumbers(m_document, head, 3);
        if (m_dash && AnnotIsType(border, PDFOBJ_ARRAY))
            border.ArrayAdd(AnnotNumbers(m_document, m_dash.get(), m_dashCount));
        PdfDictSetValue(m_dict, "Border", border);
    }

    if (m_color)
        PdfWriteColor(m_document, m_dict, m_color.get(), m_colorCount, false);
    else
        m_dict.DictRemoveByName("C");
    AnnotWriteAnsi(m_dict, "M", m_modDate);

    // A drawn appearance becomes AP N, a new object of the file.
    if (m_appearance && m_appearance->ContentChanged() && m_appearance->Flush()) {
        CHULObjectHandle ap = PdfDictGet(m_dict, "AP");
        // An existing AP dictionary is kept, so its entries other than N remain.
        if (!AnnotIsType(ap, PDFOBJ_DICTIONARY)) {
            ap = PdfNewDictionary(m_document, false, 0);
            PdfDictSetValue(m_dict, "AP", ap);
        }
        const CHULObjectHandle& stream = m_appearance->GetStream();
        PdfDictSetValue(ap, "N", stream);
        if (m_document) {
            // The stream gets its own number and its own "new" record, apart from the record
            // Commit files for the annotation. Without a document, N is set but nothing is
            // recorded.
            m_document->AssignNewObjectNumber(stream);
            auto record = std::make_unique<CPdfAnnotEntry>();
            record->dict = stream;
            record->change = 2;
            m_document->AddChange(record.release());
        }
    }
}

// Handles the two markup ids and passes the rest to the base class, which answers the common ids
// or returns null.
void* CPdfMarkupAnnot::QueryInterface(int32_t id)
{
    if (id == PDFANNOT_IID_MARKUP)
        return static_cast<IPdfMarkupAnnot*>(this);
    if (id == PDFANNOT_IID_PUBLIC_MARKUP) {
        CPdfAnnotInterfaceObject* object = GetInterfaceObject();
        return object ? object->GetMarkup() : nullptr;
    }
    return CPdfAnnot::QueryInterface(id);
}

void CPdfMarkupAnnot::ReadDictionary(const CHULObjectHandle& dict)
{
    m_dict = dict;
    ReadMarkupEntries();
}

void CPdfMarkupAnnot::WriteDictionary()
{
    WriteSubtype();
    WriteMarkupEntries();
}

// Popup and IRT are not resolved here, because they point to other annotation objects; SetPopup
// and SetInReplyTo supply them. Until that is done, a write takes both keys out of the dictionary.
void CPdfMarkupAnnot::ReadMarkupEntries()
{
    ReadCommonEntries();
    if (!AnnotIsType(m_dict, PDFOBJ_DICTIONARY))
        return;
    AnnotReadText(m_dict, "T", &m_title);
    const CHULObjectHandle opacity = PdfDictGet(m_dict, "CA");
    if (opacity.IsNumber())
        m_opacity = opacity.GetNumber();
    AnnotReadText(m_dict, "CreationDate", &m_creationDate);
    // A missing or different RT leaves the reply type at its default 0, a plain reply, which is
    // also the PDF default.
    const CHULObjectHandle rt = PdfDictGet(m_dict, "RT");
    if (AnnotNameIs(rt, "R"))
        m_replyType = 0;
    else if (AnnotNameIs(rt, "Group"))
        m_replyType = 1;
    const CHULObjectHandle it = PdfDictGet(m_dict, "IT");
    char buffer[kPdfNameBufferSize];
    if (it.GetType() == PDFOBJ_NAME && PdfGetNameText(it, buffer))
        PdfDecodeTextInto(&m_intent, reinterpret_cast<const uint8_t*>(buffer),
                          static_cast<int32_t>(std::strlen(buffer)));
}

void CPdfMarkupAnnot::WriteMarkupEntries()
{
    if (AnnotIsType(m_dict, PDFOBJ_DICTIONARY)) {
        const CHULObjectHandle popup = PdfAnnotTieValue(m_popup);
        if (!popup.IsNone())
            PdfDictSetValue(m_dict, "Popup", popup);
        else
            m_dict.DictRemoveByName("Popup");
        AnnotWriteUtf16(m_dict, "T", m_title);
        if (std::fabs(m_opacity - 1) <= kAnnotDefaultEpsilon)
            m_dict.DictRemoveByName("CA");
        else
            PdfDictSetValue(m_dict, "CA", CHULObjectHandle(m_opacity));
        AnnotWriteAnsi(m_dict, "CreationDate", m_creationDate);
        // RT says how the annotation relates to the one named by IRT, so the two are written
        // together or removed together.
        const CHULObjectHandle replyTo = PdfAnnotTieValue(m_inReplyTo);
        if (!replyTo.IsNone()) {
            PdfDictSetValue(m_dict, "RT", PdfMakeName(m_document, m_replyType ? "Group" : "R"));
            PdfDictSetValue(m_dict, "IRT", replyTo);
        } else {
            m_dict.DictRemoveByName("RT");
            m_dict.DictRemoveByName("IRT");
        }
        const std::string intent = PdfEncodeAnsiText(m_intent.data(), m_intent.size());
        // Reading IT goes through a buffer of this size with a terminating null, so a name that
        // could not be read back is dropped instead of written. The longest one kept is a byte
        // shorter than the buffer.
        if (intent.empty() || intent.size() >= kPdfNameBufferSize)
            m_dict.DictRemoveByName("IT");
        else
            PdfDictSetValue(m_dict, "IT", PdfMakeName(m_document, intent.c_str()));
    }
    // The common layer follows even when the markup entries were skipped; it checks the dictionary
    // for itself.
    WriteCommonEntries();
}

std::unique_ptr<CPdfAnnot> PdfNewAnnotOfKind(int32_t kind)
{
    switch (kind) {
    case PDFANNOT_UNKNOWN: return std::make_unique<CPdfUnknownAnnot>();
    case PDFANNOT_TEXT: return std::make_unique<CPdfTextAnnot>();
    case PDFANNOT_POPUP: return std::make_unique<CPdfPopupAnnot>();
    case PDFANNOT_LINK: return std::make_unique<CPdfLinkAnnot>();
    case PDFANNOT_FREETEXT: return std::make_unique<CPdfFreeTextAnnot>();
    // These kinds share one class, so the kind is passed on; it later decides the Subtype written
    // and the answer of HitTest. The same goes for the polygon and square pairs below.
    case PDFANNOT_HIGHLIGHT:
    case PDFANNOT_UNDERLINE:
    case PDFANNOT_SQUIGGLY:
    case PDFANNOT_STRIKEOUT: return std::make_unique<CPdfTextMarkupAnnot>(kind);
    case PDFANNOT_CARET: return std::make_unique<CPdfCaretAnnot>();
    case PDFANNOT_STAMP: return std::make_unique<CPdfStampAnnot>();
    case PDFANNOT_INK: return std::make_unique<CPdfInkAnnot>();
    case PDFANNOT_LINE: return std::make_unique<CPdfLineAnnot>();
    case PDFANNOT_FILEATTACHMENT: return std::make_unique<CPdfFileAttachmentAnnot>();
    case PDFANNOT_SOUND: return std::make_unique<CPdfSoundAnnot>();
    case PDFANNOT_MOVIE: return std::make_unique<CPdfMovieAnnot>();
    case PDFANNOT_SCREEN: return std::make_unique<CPdfScreenAnnot>();
    case PDFANNOT_WATERMARK: return std::make_unique<CPdfWatermarkAnnot>();
    case PDFANNOT_POLYGON:
    case PDFANNOT_POLYLINE: return std::make_unique<CPdfPolygonAnnot>(kind);
    case PDFANNOT_SQUARE:
    case PDFANNOT_CIRCLE: return std::make_unique<CPdfSquareCircleAnnot>(kind);
    default: return nullptr;
    }
}

std::unique_ptr<CPdfAnnot> CreateAnnotFromDict(CDLDoc* document, const CHULObjectHandle& dict,
                                               const CHULObjectHandle& annots)
{
    if (!document || !AnnotIsType(dict, PDFOBJ_DICTIONARY) || annots.IsNone())
        return nullptr;
    const CHULObjectHandle subtype = PdfDictGet(dict, "Subtype");
    char buffer[kPdfNameBufferSize];
    if (subtype.GetType() != PDFOBJ_NAME || !PdfGetNameText(subtype, buffer))
        return nullptr;
    // A name not in the table stays unknown, so the annotation still gets an object with its
    // common entries instead of being skipped.
    int32_t kind = PDFANNOT_UNKNOWN;
    for (int32_t k = 1; k < kAnnotKindCount; ++k)
        if (std::strcmp(buffer, kAnnotSubtypeNames[k]) == 0)
            kind = k;
    // The kind is between 0 and 21 here, and the factory has a class for each of those, so the
    // result can be used without a null check.
    std::unique_ptr<CPdfAnnot> annot = PdfNewAnnotOfKind(kind);
    annot->SetDocument(document);
    annot->SetAnnotArray(annots);
    // Called after document and list are set, so that the overriding readers find them in place.
    // The edit state stays at "as read", and Commit does nothing until something changes it.
    annot->ReadDictionary(dict);
    return annot;
}
