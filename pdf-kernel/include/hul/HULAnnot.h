#pragma once
// The annotation interfaces of a page (HUL_GetPageAnnotations). The read side
// (IPdf*) hands out an annotation's values; the public side (IHUL*) changes
// them. Interfaces are reached from one another by QueryInterface with the
// ids below. The page's list owns every annotation and every interface
// object: callers never delete them, and an annotation's interfaces end with
// its removal from the list. Rectangles are left, top, right, bottom in the
// page's user space; a point is two doubles (x, y), a quadrilateral four
// points in the order of QuadPoints. Wide strings are UTF-16, null-ended;
// getters answer null for a text that is absent; setters copy what they are
// given (a null text removes the entry).
#include <cstdint>

// Interface ids of QueryInterface.
enum PdfAnnotInterfaceId : int32_t {
    PDFANNOT_IID_OBJECT = 0,  // the annotation (or list) object itself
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
    PDFANNOT_IID_PUBLIC_POPUP = 31,
    PDFANNOT_IID_PUBLIC_TEXT = 32,
    PDFANNOT_IID_PUBLIC_LINK = 33,
    PDFANNOT_IID_PUBLIC_FREETEXT = 34,
    PDFANNOT_IID_PUBLIC_TEXTMARKUP = 35,
    PDFANNOT_IID_PUBLIC_CARET = 36,
    PDFANNOT_IID_PUBLIC_STAMP = 37,
    PDFANNOT_IID_PUBLIC_INK = 38,
    PDFANNOT_IID_PUBLIC_WATERMARK = 41,
    PDFANNOT_IID_PUBLIC_POLYGON = 42,
    PDFANNOT_IID_PUBLIC_SQUARECIRCLE = 43,
    PDFANNOT_IID_PUBLIC_LINE = 44,
};

// Every interface answers QueryInterface; none is deleted by its caller.
class IPdfAnnotUnknown {
public:
    virtual void* QueryInterface(int32_t id) = 0;

protected:
    virtual ~IPdfAnnotUnknown() = default;
};

// The values every annotation has.
class IPdfAnnot : public IPdfAnnotUnknown {
public:
    virtual int32_t GetKind() const = 0;  // PdfAnnotKind
    virtual int32_t GetFlags() const = 0;
    virtual const char16_t* GetName() const = 0;
    virtual const char16_t* GetContents() const = 0;
    virtual void GetRect(double out[4]) const = 0;
    virtual double GetBorderWidth() const = 0;
    virtual uint32_t GetDashArray(const double** out) const = 0;
    virtual uint32_t GetColor(const double** out) const = 0;
    virtual const char16_t* GetModDate() const = 0;
    // Whether the appearance's group in the page data is marked (default true).
    virtual void SetExtraFlag(bool flag) = 0;
};

class IPdfMarkupAnnot : public IPdfAnnotUnknown {
public:
    virtual IPdfAnnot* GetPopup() const = 0;
    virtual const char16_t* GetTitle() const = 0;
    virtual double GetOpacity() const = 0;
    virtual const char16_t* GetCreationDate() const = 0;
    virtual IPdfAnnot* GetInReplyTo() const = 0;
    virtual int32_t GetReplyType() const = 0;  // non-zero: Group
    virtual const char16_t* GetIntent() const = 0;
};

class IPdfTextAnnot : public IPdfAnnotUnknown {
public:
    virtual bool GetOpen() const = 0;
    virtual int32_t GetIcon() const = 0;
    virtual int32_t GetState() const = 0;
    virtual int32_t GetStateModel() const = 0;  // 0 none, 1 Review, 2 Marked
};

class IPdfPopupAnnot : public IPdfAnnotUnknown {
public:
    virtual IPdfAnnot* GetParent() const = 0;
    virtual bool GetOpen() const = 0;
};

class IPdfLinkAnnot : public IPdfAnnotUnknown {
public:
    virtual int32_t GetHighlightMode() const = 0;  // 0 I, 1 N, 2 O, 3 P
    virtual uint32_t GetQuadPoints(const double** out) const = 0;
};

class IPdfFreeTextAnnot : public IPdfAnnotUnknown {
public:
    virtual const char16_t* GetDefaultAppearance() const = 0;
    virtual int32_t GetQuadding() const = 0;
    virtual uint32_t GetCalloutLine(const double** out) const = 0;
    virtual void GetRectDifferences(double out[4]) const = 0;
    virtual bool GetCloudy() const = 0;
    virtual double GetCloudIntensity() const = 0;
    virtual int32_t GetLineEnding(bool start) const = 0;
};

class IPdfTextMarkupAnnot : public IPdfAnnotUnknown {
public:
    virtual uint32_t GetQuadPoints(const double** out) const = 0;
};

class IPdfCaretAnnot : public IPdfAnnotUnknown {
public:
    virtual int32_t GetSymbol() const = 0;  // 0 none, 1 P
    virtual void GetRectDifferences(double out[4]) const = 0;
};

class IPdfStampAnnot : public IPdfAnnotUnknown {
public:
    virtual int32_t GetIcon() const = 0;
};

class IPdfInkAnnot : public IPdfAnnotUnknown {
public:
    virtual uint32_t GetStrokeCount() const = 0;
    // The stroke's point count (null and 0 past the end).
    virtual uint32_t GetStroke(uint32_t index, const double** out) const = 0;
};

// The embedded file of a FileAttachment, Movie or Screen annotation.
class IPdfEmbeddedFileAnnot : public IPdfAnnotUnknown {
public:
    virtual bool HasEmbeddedFile() const = 0;
    virtual const char16_t* GetMimeType() const = 0;
    virtual int32_t GetFileSize() const = 0;  // Params Size, as the file states it
    virtual const char16_t* GetFileCreationDate() const = 0;
    virtual const char16_t* GetFileModDate() const = 0;
    virtual const char* GetCheckSum() const = 0;
    // The decoded bytes, read on the first call (bounded); the length.
    virtual uint32_t GetFileData(const uint8_t** out) = 0;
};

class IPdfFileAttachmentAnnot : public IPdfEmbeddedFileAnnot {
public:
    virtual int32_t GetIcon() const = 0;
    virtual const char16_t* GetFileName() const = 0;
    virtual const char16_t* GetUnicodeFileName() const = 0;
};

class IPdfSoundAnnot : public IPdfAnnotUnknown {
public:
    virtual int32_t GetIcon() const = 0;
    virtual double GetRate() const = 0;
    virtual int32_t GetChannels() const = 0;
    virtual int32_t GetBitsPerSample() const = 0;
    virtual int32_t GetEncoding() const = 0;
};

class IPdfMovieAnnot : public IPdfEmbeddedFileAnnot {
public:
    virtual const char16_t* GetTitle() const = 0;
    // Two ints, or null without an aspect.
    virtual const int32_t* GetAspect() const = 0;
    virtual int32_t GetRotation() const = 0;
    virtual bool GetPoster() const = 0;
    virtual const char16_t* GetFileName() const = 0;
    virtual const char16_t* GetUnicodeFileName() const = 0;
};

class IPdfScreenAnnot : public IPdfEmbeddedFileAnnot {};

class IPdfWatermarkAnnot : public IPdfAnnotUnknown {
public:
    virtual const double* GetMatrix() const = 0;  // six numbers, or null
    virtual double GetH() const = 0;
    virtual double GetV() const = 0;
};

class IPdfPolygonAnnot : public IPdfAnnotUnknown {
public:
    virtual uint32_t GetVertices(const double** out) const = 0;
    virtual uint32_t GetInteriorColor(const double** out) const = 0;
    virtual bool GetCloudy() const = 0;
    virtual double GetCloudIntensity() const = 0;
    virtual int32_t GetLineEnding(bool start) const = 0;
};

class IPdfSquareCircleAnnot : public IPdfAnnotUnknown {
public:
    virtual uint32_t GetInteriorColor(const double** out) const = 0;
    virtual bool GetCloudy() const = 0;
    virtual double GetCloudIntensity() const = 0;
    virtual void GetRectDifferences(double out[4]) const = 0;
};

class IPdfLineAnnot : public IPdfAnnotUnknown {
public:
    virtual const double* GetPoints() const = 0;  // two points, or null
    virtual uint32_t GetInteriorColor(const double** out) const = 0;
    virtual int32_t GetLineEnding(bool start) const = 0;
};

// The builder of an annotation's normal appearance: content operators in the
// page's user space. Only a new appearance (BeginAppearance) draws; one read
// from the file ignores every drawing operation.
class IHULAnnotAppearance {
public:
    virtual void SetLineWidth(double width) = 0;
    virtual void SetLineCap(int32_t cap) = 0;
    virtual void SetLineJoin(int32_t join) = 0;
    virtual void SetMiterLimit(double limit) = 0;
    // Nothing for more than ten lengths.
    virtual void SetDash(double phase, const double* lengths, uint32_t count) = 0;
    virtual void SetFlatness(int32_t flatness) = 0;
    virtual void SetOpacity(double alpha) = 0;
    // 1 Multiply; any other mode Normal.
    virtual void SetBlendMode(int32_t mode) = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void ConcatMatrix(double a, double b, double c, double d, double e, double f) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void DrawPolyline(const double* points, uint32_t count) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void ClosePath() = 0;
    virtual void Rectangle(const double rect[4]) = 0;
    virtual void Stroke() = 0;
    virtual void Fill(bool nonzero) = 0;
    virtual void FillStroke(bool nonzero) = 0;
    virtual void EndPath() = 0;
    virtual void Clip(bool nonzero) = 0;
    // 1, 3 or 4 components; other counts draw nothing.
    virtual void SetStrokeColor(const double* components, int32_t count) = 0;
    virtual void SetFillColor(const double* components, int32_t count) = 0;
    virtual void BeginText() = 0;
    virtual void EndText() = 0;
    virtual void SetFont(bool chinese, int32_t size) = 0;
    virtual void MoveText(double x, double y) = 0;
    // The text in the ANSI code page.
    virtual void ShowText(const char16_t* text) = 0;
    virtual void ShowTextAt(const char16_t* text, double x, double y) = 0;
    virtual void Reset() = 0;

protected:
    virtual ~IHULAnnotAppearance() = default;
};

// The public setters. Every setter (and a new appearance begun) marks an
// annotation read from the file as changed, so the next save rewrites its
// dictionary; a new annotation is written whole.
class IHULAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetFlags(int32_t flags) = 0;
    virtual void SetName(const char16_t* text) = 0;
    virtual void SetContents(const char16_t* text) = 0;
    virtual void SetRect(const double rect[4]) = 0;
    // A negative width stores 0.
    virtual void SetBorderWidth(double width) = 0;
    virtual void SetDashArray(const double* dash, uint32_t count) = 0;
    // More than four components change nothing; 0 removes the colour.
    virtual void SetColor(uint32_t count, const double* color) = 0;
    virtual void SetModDate(const char16_t* text) = 0;
    virtual IHULAnnotAppearance* GetAppearance() = 0;
    // The builder of a new appearance (the present one when there is one);
    // null when none can be made.
    virtual IHULAnnotAppearance* BeginAppearance() = 0;
    // Drops the appearance; one of the file goes from the file at the save.
    virtual void DiscardAppearance() = 0;
};

// Ties (popup, reply) take annotations of the same page's list only; others
// are not stored.
class IHULMarkupAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetPopup(IPdfAnnot* popup) = 0;
    virtual void SetTitle(const char16_t* text) = 0;
    // Outside 0..1: ignored.
    virtual void SetOpacity(double opacity) = 0;
    virtual void SetCreationDate(const char16_t* text) = 0;
    virtual void SetInReplyTo(bool group, IPdfAnnot* annot) = 0;
    virtual void SetIntent(const char16_t* text) = 0;
};

class IHULPopupAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetParent(IPdfAnnot* parent) = 0;
    virtual void SetOpen(int32_t open) = 0;
};

class IHULTextAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetOpen(int32_t open) = 0;
    virtual void SetIcon(int32_t icon) = 0;
    // A non-zero state with set true: the state, model Marked for 6 and 7,
    // Review otherwise; else no state and no model.
    virtual void SetState(int32_t state, bool set) = 0;
};

class IHULLinkAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetHighlightMode(int32_t mode) = 0;
    // False (quads cleared) when a quadrilateral leaves the rectangle.
    virtual bool SetQuadPoints(uint32_t count, const double* quads) = 0;
};

class IHULFreeTextAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetDefaultAppearance(const char16_t* text) = 0;
    virtual void SetQuadding(int32_t quadding) = 0;
    virtual void SetCalloutLine(const double* points, uint32_t count) = 0;
    // False (nothing changed) for a negative value or differences wider or
    // taller than the rectangle.
    virtual bool SetRectDifferences(double left, double top, double right, double bottom) = 0;
    // The intensity is clamped to 0..2.
    virtual void SetBorderEffect(bool cloudy, double intensity) = 0;
    virtual void SetLineEnding(int32_t style, bool start) = 0;
};

class IHULTextMarkupAnnot : public IPdfAnnotUnknown {
public:
    // An empty list changes nothing; one leaving the rectangle clears them.
    virtual void SetQuadPoints(uint32_t count, const double* quads) = 0;
};

class IHULCaretAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetSymbol(int32_t symbol) = 0;
    virtual bool SetRectDifferences(double left, double top, double right, double bottom) = 0;
};

class IHULStampAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetIcon(int32_t icon) = 0;
};

class IHULInkAnnot : public IPdfAnnotUnknown {
public:
    virtual void AddStroke(const double* points, uint32_t count) = 0;
    // Before the stroke at index (clamped to the last one).
    virtual void InsertStroke(uint32_t index, const double* points, uint32_t count) = 0;
    virtual void RemoveStroke(uint32_t index) = 0;
    // to counts after the removal at from; nothing for indexes past the end.
    virtual void MoveStroke(uint32_t from, uint32_t to) = 0;
};

class IHULWatermarkAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetMatrix(double a, double b, double c, double d, double e, double f) = 0;
    virtual void SetH(double h) = 0;  // clamped to 0..1
    virtual void SetV(double v) = 0;  // clamped to 0..1
};

class IHULPolygonAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetVertices(const double* points, uint32_t count) = 0;
    virtual void SetInteriorColor(const double* color, uint32_t count) = 0;
    virtual void SetBorderEffect(bool cloudy, double intensity) = 0;
    virtual void SetLineEnding(int32_t style, bool start) = 0;
};

class IHULSquareCircleAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetInteriorColor(const double* color, uint32_t count) = 0;
    virtual void SetBorderEffect(bool cloudy, double intensity) = 0;
    virtual bool SetRectDifferences(double left, double top, double right, double bottom) = 0;
};

class IHULLineAnnot : public IPdfAnnotUnknown {
public:
    virtual void SetPoints(double x1, double y1, double x2, double y2) = 0;
    virtual void SetInteriorColor(const double* color, uint32_t count) = 0;
    virtual void SetLineEnding(int32_t style, bool start) = 0;
};

// The page's annotations in Annots order.
class IPdfAnnotList : public IPdfAnnotUnknown {
public:
    virtual int32_t GetCount() const = 0;
    virtual IPdfAnnot* GetAnnot(int32_t index) const = 0;  // null past the end
    virtual int32_t IndexOf(const IPdfAnnot* annot) const = 0;  // -1 when not listed
};

class IHULAnnotList : public IPdfAnnotUnknown {
public:
    // A new annotation of kinds 1 to 12 and 17 to 21; null for the others.
    virtual IPdfAnnot* AddAnnot(int32_t kind) = 0;
    // The new count, or -1. The annotation and its interfaces end here.
    virtual int32_t RemoveAnnot(int32_t index) = 0;
    virtual void RemoveAll() = 0;
};
