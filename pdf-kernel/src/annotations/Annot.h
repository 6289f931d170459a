#pragma once
// The annotation model of a page: one object of a kind class per annotation
// dictionary, chosen by Subtype (the kinds of PdfAnnotKind). An object keeps
// its dictionary and the values decoded from it, and an edit state (0 as
// read, 1 modified, 2 new, 3 removed) that Commit turns into a record of the
// document's change list before a save. Rectangles are left, top, right,
// bottom; the Rect array is [left bottom right top].
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "annotations/AnnotCodecs.h"
#include "hul/Document.h"
#include "hul/HULAnnot.h"
#include "hul/PdfAnnot.h"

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
class CPdfAnnotInterfaceObject;

class CPdfAnnot : public IPdfAnnot {
public:
    explicit CPdfAnnot(int32_t kind);
    ~CPdfAnnot() override;
    CPdfAnnot(const CPdfAnnot&) = delete;
    CPdfAnnot& operator=(const CPdfAnnot&) = delete;

    // Interfaces by id; null for an id the class does not implement. The
    // public ones (28 and above) make the interface object.
    void* QueryInterface(int32_t id) override;
    // The public interface object, made on the first call; null for kinds
    // 13 to 16, which cannot be changed.
    CPdfAnnotInterfaceObject* GetInterfaceObject();
    virtual bool IsMarkup() const { return false; }
    // Brings the dictionary up to date with the members.
    virtual void WriteDictionary();
    // Reads the kind's entries from the dictionary (binds it first).
    virtual void ReadDictionary(const CHULObjectHandle& dict);
    // States 1, 2 and 3 leave a change record in the document's list (2 with
    // a new object number); state 0 none. The state does not change.
    void Commit();

    // The common getters.
    int32_t GetKind() const override { return m_kind; }
    int32_t GetFlags() const override { return m_flags; }
    const char16_t* GetName() const override { return TextOrNull(m_name); }
    const char16_t* GetContents() const override { return TextOrNull(m_contents); }
    const char16_t* GetModDate() const override { return TextOrNull(m_modDate); }
    void GetRect(double out[4]) const override;
    double GetBorderWidth() const override { return m_borderWidth; }
    uint32_t GetDashArray(const double** out) const override;
    uint32_t GetColor(const double** out) const override;
    void SetExtraFlag(bool flag) override { m_extraFlag = flag; }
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
    // The other annotation is listed in the same page's list.
    bool SharesList(const CPdfAnnot* other) const;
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

    std::unique_ptr<CPdfAnnotInterfaceObject> m_interfaceObject;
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

class CPdfMarkupAnnot : public CPdfAnnot, public IPdfMarkupAnnot {
public:
    using CPdfAnnot::CPdfAnnot;
    void* QueryInterface(int32_t id) override;
    bool IsMarkup() const override { return true; }
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;

    CPdfAnnot* GetPopup() const override { return m_popup; }
    const char16_t* GetTitle() const override { return TextOrNull(m_title); }
    double GetOpacity() const override { return m_opacity; }
    const char16_t* GetCreationDate() const override { return TextOrNull(m_creationDate); }
    CPdfAnnot* GetInReplyTo() const override { return m_inReplyTo; }
    int32_t GetReplyType() const override { return m_replyType; }
    const char16_t* GetIntent() const override { return TextOrNull(m_intent); }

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

// The kind interface of the public interface object, or null.
void* PdfAnnotPublicKindInterface(CPdfAnnot* annot, int32_t id);

// A kind class answers its own interface id with its read interface and its
// public id (none for kinds 13 to 16) with the interface object's.
template <class Base, class Iface, int32_t Iid, int32_t PublicIid>
class CPdfKindAnnot : public Base, public Iface {
public:
    using Base::Base;
    void* QueryInterface(int32_t id) override
    {
        if (id == Iid)
            return static_cast<Iface*>(this);
        if (PublicIid >= 0 && id == PublicIid)
            return PdfAnnotPublicKindInterface(this, id);
        return Base::QueryInterface(id);
    }
};

class CPdfUnknownAnnot : public CPdfAnnot {
public:
    CPdfUnknownAnnot() : CPdfAnnot(PDFANNOT_UNKNOWN) {}
};

class CPdfTextAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfTextAnnot, PDFANNOT_IID_TEXT, PDFANNOT_IID_PUBLIC_TEXT> {
public:
    CPdfTextAnnot() : CPdfKindAnnot(PDFANNOT_TEXT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    bool GetOpen() const override { return open; }
    int32_t GetIcon() const override { return icon; }
    int32_t GetState() const override { return reviewState; }
    int32_t GetStateModel() const override { return stateModel; }
    int32_t icon = 0;
    int32_t reviewState = 0;
    int32_t stateModel = 0;  // 0 none, 1 Review, 2 Marked
    bool open = false;
};

class CPdfPopupAnnot
    : public CPdfKindAnnot<CPdfAnnot, IPdfPopupAnnot, PDFANNOT_IID_POPUP, PDFANNOT_IID_PUBLIC_POPUP> {
public:
    CPdfPopupAnnot() : CPdfKindAnnot(PDFANNOT_POPUP) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    CPdfAnnot* GetParent() const override { return parent; }
    bool GetOpen() const override { return open; }
    CPdfAnnot* parent = nullptr;  // not owned
    bool open = false;
};

class CPdfLinkAnnot : public CPdfKindAnnot<CPdfAnnot, IPdfLinkAnnot, PDFANNOT_IID_LINK, PDFANNOT_IID_PUBLIC_LINK> {
public:
    CPdfLinkAnnot() : CPdfKindAnnot(PDFANNOT_LINK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t GetHighlightMode() const override { return highlightMode; }
    uint32_t GetQuadPoints(const double** out) const override { return (*out = quads.get(), quadCount); }
    std::unique_ptr<CPdfLinkTarget> target;
    std::unique_ptr<double[]> quads;
    uint32_t quadCount = 0;
    int32_t highlightMode = 0;  // 0 I, 1 N, 2 O, 3 P
};

class CPdfFreeTextAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfFreeTextAnnot, PDFANNOT_IID_FREETEXT, PDFANNOT_IID_PUBLIC_FREETEXT> {
public:
    CPdfFreeTextAnnot() : CPdfKindAnnot(PDFANNOT_FREETEXT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    const char16_t* GetDefaultAppearance() const override { return TextOrNull(defaultAppearance); }
    int32_t GetQuadding() const override { return quadding; }
    uint32_t GetCalloutLine(const double** out) const override { return (*out = callout.get(), calloutCount); }
    void GetRectDifferences(double out[4]) const override { std::copy_n(rectDifferences, 4, out); }
    bool GetCloudy() const override { return cloudy; }
    double GetCloudIntensity() const override { return cloudIntensity; }
    int32_t GetLineEnding(bool start) const override { return start ? startLineEnding : endLineEnding; }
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

class CPdfTextMarkupAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfTextMarkupAnnot, PDFANNOT_IID_TEXTMARKUP,
                                                 PDFANNOT_IID_PUBLIC_TEXTMARKUP> {
public:
    explicit CPdfTextMarkupAnnot(int32_t kind) : CPdfKindAnnot(kind), markupKind(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    uint32_t GetQuadPoints(const double** out) const override { return (*out = quads.get(), quadCount); }
    int32_t markupKind;
    std::unique_ptr<double[]> quads;
    uint32_t quadCount = 0;
};

class CPdfCaretAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfCaretAnnot, PDFANNOT_IID_CARET, PDFANNOT_IID_PUBLIC_CARET> {
public:
    CPdfCaretAnnot() : CPdfKindAnnot(PDFANNOT_CARET) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t GetSymbol() const override { return symbol; }
    void GetRectDifferences(double out[4]) const override { std::copy_n(rectDifferences, 4, out); }
    int32_t symbol = 0;  // 0 none, 1 P
    double rectDifferences[4] = {0, 0, 0, 0};
};

class CPdfStampAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfStampAnnot, PDFANNOT_IID_STAMP, PDFANNOT_IID_PUBLIC_STAMP> {
public:
    CPdfStampAnnot() : CPdfKindAnnot(PDFANNOT_STAMP) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t GetIcon() const override { return icon; }
    int32_t icon = 0;
};

class CPdfInkAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfInkAnnot, PDFANNOT_IID_INK, PDFANNOT_IID_PUBLIC_INK> {
public:
    CPdfInkAnnot() : CPdfKindAnnot(PDFANNOT_INK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    uint32_t GetStrokeCount() const override { return static_cast<uint32_t>(ink.strokes.size()); }
    uint32_t GetStroke(uint32_t index, const double** out) const override
    {
        const bool in = index < ink.strokes.size();
        *out = in ? ink.strokes[index].get() : nullptr;
        return in ? ink.sizes[index] : 0;
    }
    CHULObjectHandle inkListValue;
    PdfInkStrokes ink;
};

class CPdfLineAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfLineAnnot, PDFANNOT_IID_LINE, PDFANNOT_IID_PUBLIC_LINE> {
public:
    CPdfLineAnnot() : CPdfKindAnnot(PDFANNOT_LINE) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    const double* GetPoints() const override { return points.get(); }
    uint32_t GetInteriorColor(const double** out) const override
    {
        return (*out = interiorColor.get(), interiorColorCount);
    }
    int32_t GetLineEnding(bool start) const override { return start ? startLineEnding : endLineEnding; }
    std::unique_ptr<double[]> points;  // two points, made by the first SetPoints
    std::unique_ptr<double[]> interiorColor;
    uint32_t interiorColorCount = 0;
    int32_t startLineEnding = 0;
    int32_t endLineEnding = 0;
};

// The embedded-file getters over a kind's file record.
template <class Iface>
class CPdfEmbeddedFileGetters : public Iface {
public:
    bool HasEmbeddedFile() const override { return Record().embedded; }
    const char16_t* GetMimeType() const override { return Text(Record().mimeType); }
    int32_t GetFileSize() const override { return Record().size; }
    const char16_t* GetFileCreationDate() const override { return Text(Record().creationDate); }
    const char16_t* GetFileModDate() const override { return Text(Record().modDate); }
    const char* GetCheckSum() const override { return Record().checkSum.empty() ? nullptr : Record().checkSum.c_str(); }
    uint32_t GetFileData(const uint8_t** out) override
    {
        const std::vector<uint8_t>& data = MutableRecord().LoadData();
        *out = data.empty() ? nullptr : data.data();
        return static_cast<uint32_t>(data.size());
    }

protected:
    static const char16_t* Text(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }
    virtual const PdfFileSpecRecord& Record() const = 0;
    PdfFileSpecRecord& MutableRecord() { return const_cast<PdfFileSpecRecord&>(Record()); }
};

class CPdfFileAttachmentAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, CPdfEmbeddedFileGetters<IPdfFileAttachmentAnnot>,
                           PDFANNOT_IID_FILEATTACHMENT, -1> {
public:
    CPdfFileAttachmentAnnot() : CPdfKindAnnot(PDFANNOT_FILEATTACHMENT) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t GetIcon() const override { return icon; }
    const char16_t* GetFileName() const override { return TextOrNull(file.fileName); }
    const char16_t* GetUnicodeFileName() const override { return TextOrNull(file.unicodeFileName); }
    int32_t icon = 0;  // 0 PushPin, 1 Graph, 2 Paperclip, 3 Tag
    PdfFileSpecRecord file;

protected:
    const PdfFileSpecRecord& Record() const override { return file; }
};

class CPdfSoundAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfSoundAnnot, PDFANNOT_IID_SOUND, -1> {
public:
    CPdfSoundAnnot() : CPdfKindAnnot(PDFANNOT_SOUND) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    int32_t GetIcon() const override { return icon; }
    double GetRate() const override { return rate; }
    int32_t GetChannels() const override { return channels; }
    int32_t GetBitsPerSample() const override { return bitsPerSample; }
    int32_t GetEncoding() const override { return encoding; }
    int32_t icon = 0;      // 0 Speaker, 1 Mic
    int32_t encoding = 0;  // 0 Raw, 1 Signed, 2 muLaw, 3 ALaw
    double rate = 0;
    int32_t channels = 1;
    int32_t bitsPerSample = 8;
};

class CPdfMovieAnnot
    : public CPdfKindAnnot<CPdfAnnot, CPdfEmbeddedFileGetters<IPdfMovieAnnot>, PDFANNOT_IID_MOVIE, -1> {
public:
    CPdfMovieAnnot() : CPdfKindAnnot(PDFANNOT_MOVIE) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    const char16_t* GetTitle() const override { return TextOrNull(title); }
    const int32_t* GetAspect() const override { return hasAspect ? aspect : nullptr; }
    int32_t GetRotation() const override { return rotation; }
    bool GetPoster() const override { return poster; }
    const char16_t* GetFileName() const override { return TextOrNull(file.fileName); }
    const char16_t* GetUnicodeFileName() const override { return TextOrNull(file.unicodeFileName); }
    std::u16string title;
    bool hasAspect = false;
    int32_t aspect[2] = {0, 0};
    int32_t rotation = 0;
    bool poster = false;
    PdfFileSpecRecord file;

protected:
    const PdfFileSpecRecord& Record() const override { return file; }
};

class CPdfScreenAnnot
    : public CPdfKindAnnot<CPdfAnnot, CPdfEmbeddedFileGetters<IPdfScreenAnnot>, PDFANNOT_IID_SCREEN, -1> {
public:
    CPdfScreenAnnot() : CPdfKindAnnot(PDFANNOT_SCREEN) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    PdfFileSpecRecord mediaFile;

protected:
    const PdfFileSpecRecord& Record() const override { return mediaFile; }
};

class CPdfWatermarkAnnot
    : public CPdfKindAnnot<CPdfAnnot, IPdfWatermarkAnnot, PDFANNOT_IID_WATERMARK, PDFANNOT_IID_PUBLIC_WATERMARK> {
public:
    CPdfWatermarkAnnot() : CPdfKindAnnot(PDFANNOT_WATERMARK) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    const double* GetMatrix() const override { return matrix.get(); }
    double GetH() const override { return h; }
    double GetV() const override { return v; }
    std::unique_ptr<double[]> matrix;  // six numbers, or none
    double h = 0;
    double v = 0;
};

class CPdfPolygonAnnot
    : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfPolygonAnnot, PDFANNOT_IID_POLYGON, PDFANNOT_IID_PUBLIC_POLYGON> {
public:
    explicit CPdfPolygonAnnot(int32_t kind) : CPdfKindAnnot(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    uint32_t GetVertices(const double** out) const override { return (*out = vertices.get(), vertexCount); }
    uint32_t GetInteriorColor(const double** out) const override
    {
        return (*out = interiorColor.get(), interiorColorCount);
    }
    bool GetCloudy() const override { return cloudy; }
    double GetCloudIntensity() const override { return cloudIntensity; }
    int32_t GetLineEnding(bool start) const override { return start ? startLineEnding : endLineEnding; }
    int32_t startLineEnding = 0;
    int32_t endLineEnding = 0;
    std::unique_ptr<double[]> vertices;
    std::unique_ptr<double[]> interiorColor;
    uint32_t vertexCount = 0;
    uint32_t interiorColorCount = 0;
    bool cloudy = false;
    double cloudIntensity = 0;
};

class CPdfSquareCircleAnnot : public CPdfKindAnnot<CPdfMarkupAnnot, IPdfSquareCircleAnnot, PDFANNOT_IID_SQUARECIRCLE,
                                                   PDFANNOT_IID_PUBLIC_SQUARECIRCLE> {
public:
    explicit CPdfSquareCircleAnnot(int32_t kind) : CPdfKindAnnot(kind) {}
    void ReadDictionary(const CHULObjectHandle& dict) override;
    void WriteDictionary() override;
    uint32_t GetInteriorColor(const double** out) const override
    {
        return (*out = interiorColor.get(), interiorColorCount);
    }
    bool GetCloudy() const override { return cloudy; }
    double GetCloudIntensity() const override { return cloudIntensity; }
    void GetRectDifferences(double out[4]) const override { std::copy_n(rectDifferences, 4, out); }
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
