#pragma once
// The annotation model of a page: one object of a kind class per annotation
// dictionary, chosen by Subtype (the kinds of PdfAnnotKind). An object keeps
// its dictionary and the values decoded from it, and an edit state (0 as
// read, 1 modified, 2 new, 3 removed) that Commit turns into a record of the
// document's change list before a save. Rectangles are left, top, right,
// bottom; the Rect array is [left bottom right top].
#include <cstdint>
#include <memory>
#include <string>

#include "annotations/AnnotCodecs.h"
#include "hul/Document.h"
#include "hul/PdfAnnot.h"

// Interface identifiers of CPdfAnnot::QueryInterface.
enum PdfAnnotInterfaceId : int32_t {
    PDFANNOT_IID_OBJECT = 0,
    PDFANNOT_IID_ANNOT = 9,
    PDFANNOT_IID_LIST = 10,
    PDFANNOT_IID_MARKUP = 11,
    PDFANNOT_IID_POPUP = 12,
    PDFANNOT_IID_TEXT = 13,
    PDFANNOT_IID_LINK = 14,
    PDFANNOT_IID_FREETEXT = 15,
    PDFANNOT_IID_TEXTMARKUP = 16,
    PDFANNOT_IID_CARET = 17,
    PDFANNOT_IID_STAMP = 18,
    PDFANNOT_IID_INK = 19,
    PDFANNOT_IID_FILEATTACHMENT = 20,
    PDFANNOT_IID_SOUND = 21,
    PDFANNOT_IID_MOVIE = 22,
    PDFANNOT_IID_SCREEN = 23,
    PDFANNOT_IID_WATERMARK = 24,
    PDFANNOT_IID_POLYGON = 25,
    PDFANNOT_IID_SQUARECIRCLE = 26,
    PDFANNOT_IID_LINE = 27,
    PDFANNOT_IID_PUBLIC_ANNOT = 28,
    PDFANNOT_IID_PUBLIC_LIST = 29,
    PDFANNOT_IID_PUBLIC_MARKUP = 30,
};

enum PdfAnnotEditState : int32_t {
    PDFANNOT_STATE_READ = 0,
    PDFANNOT_STATE_MODIFIED = 1,
    PDFANNOT_STATE_NEW = 2,
    PDFANNOT_STATE_REMOVED = 3,
};

// The Subtype of a kind, or null for 0 and numbers outside the table.
const char* PdfAnnotSubtypeName(int32_t kind);
// Markup kinds: 1, 4 to 14, 18 to 21.
bool PdfAnnotKindIsMarkup(int32_t kind);
// Kinds whose border is written as BS (4, 11, 12, 18 to 21); the others use Border.
bool PdfAnnotKindUsesBorderStyle(int32_t kind);

class CPdfAnnotAppearance;

class CPdfAnnot {
public:
    explicit CPdfAnnot(int32_t kind);
    virtual ~CPdfAnnot();
    CPdfAnnot(const CPdfAnnot&) = delete;
    CPdfAnnot& operator=(const CPdfAnnot&) = delete;

    // Interfaces by id; null for an id the class does not implement. The
    // public interfaces (28 and above) are not made here yet: null.
    virtual void* QueryInterface(int32_t id);
    virtual bool IsMarkup() const { return false; }
    // Brings the dictionary up to date with the members.
    virtual void WriteDictionary();
    // Reads the kind's entries from the dictionary (binds it first).
    virtual void ReadDictionary(const CHULObjectHandle& dict);
    // States 1, 2 and 3 leave a change record in the document's list (2 with
    // a new object number); state 0 none. The state does not change.
    void Commit();

    // The common getters.
    int32_t GetKind() const { return m_kind; }
    int32_t GetFlags() const { return m_flags; }
    const char16_t* GetName() const { return TextOrNull(m_name); }
    const char16_t* GetContents() const { return TextOrNull(m_contents); }
    const char16_t* GetModDate() const { return TextOrNull(m_modDate); }
    void GetRect(double out[4]) const;
    double GetBorderWidth() const { return m_borderWidth; }
    uint32_t GetDashArray(const double** out) const;
    uint32_t GetColor(const double** out) const;
    void SetExtraFlag(bool flag) { m_extraFlag = flag; }
    bool GetExtraFlag() const { return m_extraFlag; }

    // True for the kind asked when the point lies in the rectangle, edges
    // included; the rectangle is copied to outRect (may be null).
    bool HitTest(const double point[2], double outRect[4], int32_t kind) const;

    int32_t GetEditState() const { return m_editState; }
    void SetEditState(int32_t state) { m_editState = state; }
    // 0 becomes 1; other states stay.
    void MarkModified();
    CDLDoc* GetDocument() const { return m_document; }
    void SetDocument(CDLDoc* document) { m_document = document; }
    const CHULObjectHandle& GetDictionary() const { return m_dict; }
    void SetDictionary(const CHULObjectHandle& dict) { m_dict = dict; }
    const CPdfArrayObject& GetAnnotArray() const { return m_annots; }
    void SetAnnotArray(const CHULObjectHandle& annots) { m_annots = CPdfArrayObject(annots); }

    // The appearance builder, or null.
    CPdfAnnotAppearance* GetAppearance() const { return m_appearance.get(); }
    // The builder of a new appearance (the one there is, when there is one).
    CPdfAnnotAppearance* BeginAppearance();
    // Drops the builder; an appearance of the file goes from AP and the file.
    void DiscardAppearance();
    // Binds a builder (not live) to AP N when that is a stream.
    void LoadNormalAppearance();

    // Values a caller sets (the public setters mark the change).
    void SetRect(const double rect[4]);
    void SetFlags(int32_t flags) { m_flags = flags; }
    void SetContents(const std::u16string& text) { m_contents = text; }
    void SetName(const std::u16string& text) { m_name = text; }
    void SetModDate(const std::u16string& text) { m_modDate = text; }
    void SetBorderWidth(double width) { m_borderWidth = width; }
    void SetDashArray(const double* dash, uint32_t count) { PdfSetDoubleArray(dash, count, &m_dash, &m_dashCount); }
    void SetColor(const double* color, uint32_t count) { PdfSetColorArray(color, count, &m_color, &m_colorCount); }

    // The shared layers of the readers and writers.
    void ReadCommonEntries();
    void WriteCommonEntries();

protected:
    static const char16_t* TextOrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }
    // Subtype set to the kind's name (kinds 0 and 13 to 16 write none).
    void WriteSubtype();

    std::unique_ptr<CPdfAnnotAppearance> m_appearance;
    int32_t m_editState = PDFANNOT_STATE_READ;
    CDLDoc* m_document = nullptr;
    CHULObjectHandle m_dict;
    CPdfArrayObject m_annots;
    std::unique_ptr<double[]> m_color;
    double m_borderWidth = 1.0;
    std::unique_ptr<double[]> m_dash;
    uint32_t m_colorCount = 0;
    uint32_t m_dashCount = 0;
    int32_t m_flags = 0;
    std::u16string m_contents;
    std::u16string m_name;
    std::u16string m_modDate;
    bool m_extraFlag = true;
    double m_rect[4] = {0, 0, 0, 0};
    int32_t m_kind = PDFANNOT_UNKNOWN;
};

class CPdfMarkupAnnot : public CPdfAnnot {
public:
    using CPdfAnnot::CPdfAnnot;
    void* QueryInterface(int32_t id) override;
    bool IsMarkup() const override { return true; }
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;

    CPdfAnnot* GetPopup() const { return m_popup; }
    const char16_t* GetTitle() const { return TextOrNull(m_title); }
    double GetOpacity() const { return m_opacity; }
    const char16_t* GetCreationDate() const { return TextOrNull(m_creationDate); }
    CPdfAnnot* GetInReplyTo() const { return m_inReplyTo; }
    int32_t GetReplyType() const { return m_replyType; }
    const char16_t* GetIntent() const { return TextOrNull(m_intent); }

    // The ties are not owned; the list clears them when the other goes.
    void SetPopup(CPdfAnnot* popup) { m_popup = popup; }
    void SetInReplyTo(CPdfAnnot* annot) { m_inReplyTo = annot; }
    void SetReplyType(int32_t group) { m_replyType = group; }
    void SetTitle(const std::u16string& text) { m_title = text; }
    void SetOpacity(double opacity) { m_opacity = opacity; }
    void SetCreationDate(const std::u16string& text) { m_creationDate = text; }
    void SetIntent(const std::u16string& text) { m_intent = text; }

    void ReadMarkupEntries();
    void WriteMarkupEntries();

protected:
    int32_t m_replyType = 0;
    CPdfAnnot* m_popup = nullptr;
    CPdfAnnot* m_inReplyTo = nullptr;
    std::u16string m_title;
    std::u16string m_creationDate;
    std::u16string m_intent;
    double m_opacity = 1.0;
};

// A kind class answers its own interface id with itself.
template <class Base, int32_t Iid>
class CPdfKindAnnot : public Base {
public:
    using Base::Base;
    void* QueryInterface(int32_t id) override { return id == Iid ? this : Base::QueryInterface(id); }
};

class CPdfUnknownAnnot : public CPdfAnnot {
public:
    CPdfUnknownAnnot() : CPdfAnnot(PDFANNOT_UNKNOWN) {}
};

class CPdfTextAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_TEXT> {
public:
    CPdfTextAnnot() : CPdfKindAnnot(PDFANNOT_TEXT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t icon = 0;
    int32_t reviewState = 0;
    int32_t stateModel = 0;  // 0 none, 1 Review, 2 Marked
    bool open = false;
};

class CPdfPopupAnnot : public CPdfKindAnnot<CPdfAnnot, PDFANNOT_IID_POPUP> {
public:
    CPdfPopupAnnot() : CPdfKindAnnot(PDFANNOT_POPUP) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    CPdfAnnot* parent = nullptr;  // not owned
    bool open = false;
};

class CPdfLinkAnnot : public CPdfKindAnnot<CPdfAnnot, PDFANNOT_IID_LINK> {
public:
    CPdfLinkAnnot() : CPdfKindAnnot(PDFANNOT_LINK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::unique_ptr<CPdfLinkTarget> target;
    std::unique_ptr<double[]> quads;
    uint32_t quadCount = 0;
    int32_t highlightMode = 0;  // 0 I, 1 N, 2 O, 3 P
};

class CPdfFreeTextAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_FREETEXT> {
public:
    CPdfFreeTextAnnot() : CPdfKindAnnot(PDFANNOT_FREETEXT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::unique_ptr<double[]> callout;
    uint32_t calloutCount = 0;
    bool cloudy = false;
    double cloudIntensity = 0;
    double rectDifferences[4] = {0, 0, 0, 0};
    std::u16string defaultAppearance;
    int32_t startLineEnding = 0;
    int32_t endLineEnding = 0;
    int32_t quadding = 0;  // 0 left, 1 centred, 2 right
};

class CPdfTextMarkupAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_TEXTMARKUP> {
public:
    explicit CPdfTextMarkupAnnot(int32_t kind) : CPdfKindAnnot(kind), markupKind(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t markupKind;
    std::unique_ptr<double[]> quads;
    uint32_t quadCount = 0;
};

class CPdfCaretAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_CARET> {
public:
    CPdfCaretAnnot() : CPdfKindAnnot(PDFANNOT_CARET) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t symbol = 0;  // 0 none, 1 P
    double rectDifferences[4] = {0, 0, 0, 0};
};

class CPdfStampAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_STAMP> {
public:
    CPdfStampAnnot() : CPdfKindAnnot(PDFANNOT_STAMP) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t icon = 0;
};

class CPdfInkAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_INK> {
public:
    CPdfInkAnnot() : CPdfKindAnnot(PDFANNOT_INK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    CHULObjectHandle inkListValue;
    PdfInkStrokes ink;
};

class CPdfLineAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_LINE> {
public:
    CPdfLineAnnot() : CPdfKindAnnot(PDFANNOT_LINE) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::unique_ptr<double[]> points;  // two points, made by the first SetPoints
    std::unique_ptr<double[]> interiorColor;
    uint32_t interiorColorCount = 0;
    int32_t startLineEnding = 0;
    int32_t endLineEnding = 0;
};

class CPdfFileAttachmentAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_FILEATTACHMENT> {
public:
    CPdfFileAttachmentAnnot() : CPdfKindAnnot(PDFANNOT_FILEATTACHMENT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t icon = 0;  // 0 PushPin, 1 Graph, 2 Paperclip, 3 Tag
    PdfFileSpecRecord file;
};

class CPdfSoundAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_SOUND> {
public:
    CPdfSoundAnnot() : CPdfKindAnnot(PDFANNOT_SOUND) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t icon = 0;      // 0 Speaker, 1 Mic
    int32_t encoding = 0;  // 0 Raw, 1 Signed, 2 muLaw, 3 ALaw
    double rate = 0;
    int32_t channels = 1;
    int32_t bitsPerSample = 8;
};

class CPdfMovieAnnot : public CPdfKindAnnot<CPdfAnnot, PDFANNOT_IID_MOVIE> {
public:
    CPdfMovieAnnot() : CPdfKindAnnot(PDFANNOT_MOVIE) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::u16string title;
    bool hasAspect = false;
    int32_t aspect[2] = {0, 0};
    int32_t rotation = 0;
    bool poster = false;
    PdfFileSpecRecord file;
};

class CPdfScreenAnnot : public CPdfKindAnnot<CPdfAnnot, PDFANNOT_IID_SCREEN> {
public:
    CPdfScreenAnnot() : CPdfKindAnnot(PDFANNOT_SCREEN) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    PdfFileSpecRecord mediaFile;
};

class CPdfWatermarkAnnot : public CPdfKindAnnot<CPdfAnnot, PDFANNOT_IID_WATERMARK> {
public:
    CPdfWatermarkAnnot() : CPdfKindAnnot(PDFANNOT_WATERMARK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::unique_ptr<double[]> matrix;  // six numbers, or none
    double h = 0;
    double v = 0;
};

class CPdfPolygonAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_POLYGON> {
public:
    explicit CPdfPolygonAnnot(int32_t kind) : CPdfKindAnnot(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t startLineEnding = 0;
    int32_t endLineEnding = 0;
    std::unique_ptr<double[]> vertices;
    std::unique_ptr<double[]> interiorColor;
    uint32_t vertexCount = 0;
    uint32_t interiorColorCount = 0;
    bool cloudy = false;
    double cloudIntensity = 0;
};

class CPdfSquareCircleAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, PDFANNOT_IID_SQUARECIRCLE> {
public:
    explicit CPdfSquareCircleAnnot(int32_t kind) : CPdfKindAnnot(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    std::unique_ptr<double[]> interiorColor;
    uint32_t interiorColorCount = 0;
    bool cloudy = false;
    double cloudIntensity = 0;
    double rectDifferences[4] = {0, 0, 0, 0};
};

// The value that ties a dictionary to the annotation (Popup, IRT, Parent):
// a reference to its object, or none while it has no number of the file.
CHULObjectHandle PdfAnnotTieValue(const CPdfAnnot* annot);

// A new object of the kind's class (null outside 0..21); kind 0 makes an
// unknown annotation. The caller binds document, dictionary and array.
std::unique_ptr<CPdfAnnot> PdfNewAnnotOfKind(int32_t kind);
// The object of an annotation dictionary, its entries read; null without a
// document, a dictionary, the Annots array or a Subtype name.
std::unique_ptr<CPdfAnnot> CreateAnnotFromDict(CDLDoc* document, const CHULObjectHandle& dict,
                                               const CHULObjectHandle& annots);
