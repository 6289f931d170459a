#pragma once
// The piece style family: the style table of a structure root and its
// piece styles. WriteStyleTable fills the root of "StyleTable.xml"; a
// style's background image is stored beside it in the package folder
// current while the table is written.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ValueArray.h"
#include "base/WideString.h"
#include "objects/NamedCopy.h"
#include "qob/objects/StructureStyle.h"

class IXmlWriter;

// A font of a piece style, with its own copy of the name.
struct PieceStyleFontCopy {
    CWideString name;
    bool hasName = false;
    double size = 0.0;
    int32_t encoding = QOB_PIECE_FONT_NONE;
    int32_t style = 0;
    int32_t weight = 0;
};

class CQOBPieceStyle final : public IQOBPieceStyle
{
public:
    CQOBPieceStyle(QOBDocumentKey key, int32_t id);

    void SetName(const char16_t* name) override;
    void SetType(int32_t type) override { m_type = type; }
    void SetBaseStyle(IQOBPieceStyle* base) override;
    void SetTextColor(const int32_t* rgb) override;
    void SetAlign(int32_t align) override { m_align = align; }
    void SetIndent(double indent) override { m_indent = indent; }
    void SetLineGap(double gap) override { m_lineGap = gap; }
    void SetParaSpacing(double spacing) override { m_paraSpacing = spacing; }
    void AddFont(const PieceStyleFont* font) override;
    void SetBgColorACMYK(const double* acmyk) override;
    void SetBgColorCMYK(const double* cmyk) override;
    void SetBgColorARGB(const int32_t* argb) override;
    void SetBgColorRGB(const int32_t* rgb) override;
    const QOBNamedBuffer* SetBgImage(const QOBNamedBuffer* image) override;
    void SetMargin(double left, double right, double top, double bottom) override;

    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    int32_t GetID() const { return m_id; }
    void AssignId(int32_t id) { m_id = id; }

private:
    friend int32_t WritePieceStyle(IXmlWriter* writer, CQOBPieceStyle* style, int32_t version);

    QOBDocumentKey m_documentKey;
    int32_t m_id;
    CWideString m_name;
    int32_t m_type = 1;
    int32_t m_baseId = 0;
    int32_t m_textColor[3] = {0, 0, 0};
    int32_t m_align = 0;
    double m_indent = 2.0;
    double m_lineGap = 1.0;
    double m_paraSpacing = 0.0;
    std::vector<PieceStyleFontCopy> m_fonts;
    CQuirValueArray m_bgColor;
    NamedCopy m_bgImage;
    double m_margins[4] = {0.0, 0.0, 0.0, 0.0};
};

class CQOBStyleTable final : public IQOBStyleTable
{
public:
    explicit CQOBStyleTable(QOBDocumentKey key) : m_documentKey(key) {}

    IQOBPieceStyle* AddPieceStyle() override;

    const std::vector<std::unique_ptr<CQOBPieceStyle>>& GetStyles() const { return m_styles; }

private:
    QOBDocumentKey m_documentKey;
    std::vector<std::unique_ptr<CQOBPieceStyle>> m_styles;
};

// The object ID of a piece style, 0 for null.
int32_t PieceStyleIdOf(IQOBPieceStyle* style);

// Fills an open "StyleTable" element; 0 or the first code.
int32_t WriteStyleTable(IXmlWriter* writer, CQOBStyleTable* table, int32_t version);
// Fills an open "PieceStyle" element.
int32_t WritePieceStyle(IXmlWriter* writer, CQOBPieceStyle* style, int32_t version);
