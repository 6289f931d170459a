#pragma once
// The normal appearance of one annotation: a form XObject stream whose
// content is written as operator lines into a growable buffer, in page
// coordinates. Only a builder over a stream made in memory (Begin) draws; one
// bound to a stream of the file ignores every drawing operation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hul/PdfValue.h"

class CPdfAnnot;

class CPdfAnnotAppearance {
public:
    CPdfAnnotAppearance(CPdfAnnot* annot, const CHULObjectHandle& stream);
    virtual ~CPdfAnnotAppearance();
    CPdfAnnotAppearance(const CPdfAnnotAppearance&) = delete;
    CPdfAnnotAppearance& operator=(const CPdfAnnotAppearance&) = delete;

    // A new appearance over the annotation's rectangle: BBox [left bottom
    // right top], Matrix [1 0 0 1 -left -bottom]; null without a document.
    static std::unique_ptr<CPdfAnnotAppearance> Begin(CPdfAnnot* annot);

    virtual void SetLineWidth(double width);
    virtual void SetLineCap(int32_t cap);
    virtual void SetLineJoin(int32_t join);
    virtual void SetMiterLimit(double limit);
    // Nothing for more than ten lengths.
    virtual void SetDash(double phase, const double* lengths, uint32_t count);
    virtual void SetFlatness(int32_t flatness);
    virtual void SetOpacity(double alpha);
    // 1 Multiply; any other mode Normal.
    virtual void SetBlendMode(int32_t mode);
    virtual void SaveState();
    virtual void RestoreState();
    virtual void ConcatMatrix(double a, double b, double c, double d, double e, double f);
    virtual void MoveTo(double x, double y);
    virtual void LineTo(double x, double y);
    virtual void DrawPolyline(const double* points, uint32_t count);
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    virtual void ClosePath();
    // rect: left, top, right, bottom.
    virtual void Rectangle(const double rect[4]);
    virtual void Stroke();
    virtual void Fill(bool nonzero);
    virtual void FillStroke(bool nonzero);
    virtual void EndPath();
    virtual void Clip(bool nonzero);
    // 1, 3 or 4 components; other counts write nothing.
    virtual void SetStrokeColor(const double* components, int32_t count);
    virtual void SetFillColor(const double* components, int32_t count);
    virtual void BeginText();
    virtual void EndText();
    virtual void SetFont(bool chinese, int32_t size);
    virtual void MoveText(double x, double y);
    // The text in the ANSI code page, with \, ( and ) escaped.
    virtual void ShowText(const char16_t* text);
    virtual void ShowTextAt(const char16_t* text, double x, double y);
    virtual void Reset();

    // The content into the stream (Length, data); false when not live.
    bool Flush();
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
