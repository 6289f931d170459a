#pragma once
// The normal appearance of one annotation: a form XObject stream whose
// content is written as operator lines into a growable buffer, in page
// coordinates. Only a builder over a stream made in memory (Begin) draws; one
// bound to a stream of the file ignores every drawing operation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hul/HULAnnot.h"
#include "hul/PdfValue.h"

class CDLDoc;
class CPdfAnnot;
class CPdfColorSpace;
class CPdfContentContext;
class CPdfContentResourceRef;
class CPdfContentResources;
class CSLContentStream;
class CSLState;
class ISLGroupSink;

class CPdfAnnotAppearance : public IHULAnnotAppearance {
public:
    CPdfAnnotAppearance(CPdfAnnot* annot, const CHULObjectHandle& stream);
    ~CPdfAnnotAppearance() override;
    CPdfAnnotAppearance(const CPdfAnnotAppearance&) = delete;
    CPdfAnnotAppearance& operator=(const CPdfAnnotAppearance&) = delete;

    // A new appearance over the annotation's rectangle: BBox [left bottom
    // right top], Matrix [1 0 0 1 -left -bottom]; null without a document.
    static std::unique_ptr<CPdfAnnotAppearance> Begin(CPdfAnnot* annot);

    void SetLineWidth(double width) override;
    void SetLineCap(int32_t cap) override;
    void SetLineJoin(int32_t join) override;
    void SetMiterLimit(double limit) override;
    // Nothing for more than ten lengths.
    void SetDash(double phase, const double* lengths, uint32_t count) override;
    void SetFlatness(int32_t flatness) override;
    void SetOpacity(double alpha) override;
    // 1 Multiply; any other mode Normal.
    void SetBlendMode(int32_t mode) override;
    void SaveState() override;
    void RestoreState() override;
    void ConcatMatrix(double a, double b, double c, double d, double e, double f) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void DrawPolyline(const double* points, uint32_t count) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void ClosePath() override;
    // rect: left, top, right, bottom.
    void Rectangle(const double rect[4]) override;
    void Stroke() override;
    void Fill(bool nonzero) override;
    void FillStroke(bool nonzero) override;
    void EndPath() override;
    void Clip(bool nonzero) override;
    // 1, 3 or 4 components; other counts write nothing.
    void SetStrokeColor(const double* components, int32_t count) override;
    void SetFillColor(const double* components, int32_t count) override;
    void BeginText() override;
    void EndText() override;
    void SetFont(bool chinese, int32_t size) override;
    void MoveText(double x, double y) override;
    // The text in the ANSI code page, with \, ( and ) escaped.
    void ShowText(const char16_t* text) override;
    void ShowTextAt(const char16_t* text, double x, double y) override;
    void Reset() override;

    // The content into the stream (Length, data); false when not live.
    bool Flush();
    // Runs the appearance stream on the page (the page's state, its empty
    // context and grey colour space) over the annotation's rectangle, placed
    // as PdfAppearanceMatrix places it: into the collector and recorder
    // (data runs) or, as the group "AnnotContent", into the groups. run is
    // the interpreter, which drawing runs keep while their items are used.
    // A drawn appearance is flushed into its stream first. False (nothing
    // run) without a stream with a BBox the rectangle can take.
    bool InterpretInto(CDLDoc* document, const CSLState& page, CPdfContentContext* context, CPdfColorSpace* gray,
                       int32_t mode, ISLGroupSink* groups, CPdfContentResources* collector,
                       CPdfContentResourceRef* graphicList, CSLContentStream* run);
    // A new ExtGState named name in the resources, inheriting BM, CA and ca
    // from the current one, which it becomes.
    CHULObjectHandle AddGraphicsState(const char* name);
    static bool UsesNonNormalBlend(const CHULObjectHandle& resources);

    bool IsLive() const;
    bool ContentChanged() const { return m_changed; }
    bool HasNonNormalBlend() const { return m_nonNormalBlend; }
    const CHULObjectHandle& GetStream() const { return m_stream; }
    std::string GetContent() const { return std::string(m_buffer.get() ? m_buffer.get() : "", m_used); }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    void Append(const std::string& line);
    // Operands in the number format, then the operator and a line feed.
    void Line(std::initializer_list<double> operands, const char* op);
    CHULObjectHandle ResourceDict(const char* key);
    void GraphicsStateLine(const char* entry1, const CHULObjectHandle& value1, const char* entry2,
                           const CHULObjectHandle& value2);

    CHULObjectHandle m_stream;
    CHULObjectHandle m_state;
    std::vector<CHULObjectHandle> m_saved;
    CPdfAnnot* m_annot;
    std::unique_ptr<double[]> m_textPosition;
    int32_t m_stateCounter = 0;
    bool m_nonNormalBlend = false;
    bool m_changed = false;
    std::unique_ptr<char[]> m_buffer;
    uint32_t m_used = 0;
    uint32_t m_capacity = 0;
};

// At most three decimals, trailing zeros and a bare point dropped.
std::string PdfAppearanceNumber(double value);
