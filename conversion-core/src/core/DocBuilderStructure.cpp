// The structure tree and piece styles of subset M documents.
#include <cmath>
#include <string>

#include "core/DocBuilder.h"
#include "core/PageBuilder.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Structure.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/StructureStyle.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr int32_t kJustified = 3;
constexpr int32_t kTextMarker = 2;
constexpr int32_t kTablePiece = 4;
constexpr int32_t kPicturePiece = 3;

// Joins a stem and a decimal number, so the stem 节 with 3 gives 节3. Digits are plain ASCII, which
// lets each char widen directly to UTF-16.
std::u16string Numbered(const char16_t* stem, int32_t number)
{
    std::u16string name = stem;
    for (char c : std::to_string(number))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

void GiveStyleFont(IQOBPieceStyle* style, const char16_t* face, double size, bool flagA, bool flagB)
{
    // A null or empty face falls back to 宋体, and the sign of the size is dropped: -12 is stored as
    // 12.
    const PieceStyleFont font{face && *face ? face : u"宋体", std::fabs(size), QOB_PIECE_FONT_UCS2, flagA ? 1 : 0,
                              flagB ? 1 : 0};
    style->AddFont(&font);
}

}  // namespace

// Has to succeed before the other style and piece methods can work: they take m_styleTable and
// m_story from here and return an error or do nothing while these are null. The style made here
// becomes the current body style, still without a font.
int32_t CZulDocBuilder::CreateStructureRoot()
{
    if (EnsureStructureRoot() != QUIR_OK)
        return QUIR_E_NO_STRUCTURE;
    m_styleTable = m_structureRoot->GetStyleTable();
    if (m_styleTable == nullptr)
        return QUIR_E_NO_STYLE;
    m_currentBodyStyle = m_styleTable->AddPieceStyle();
    if (m_currentBodyStyle == nullptr)
        return QUIR_E_NO_STYLE;
    m_currentBodyStyle->SetAlign(kJustified);
    m_currentBodyStyle->SetName(u"正文样式1");
    m_story = m_structureRoot->AddStory();
    if (m_story == nullptr)
        return QUIR_E_NO_STRUCTURE;
    m_story->SetName(u"文章1");
    return QUIR_OK;
}

int32_t CZulDocBuilder::CreateTableStyle()
{
    m_tableStyle = m_styleTable ? m_styleTable->AddPieceStyle() : nullptr;
    if (m_tableStyle == nullptr)
        return QUIR_E_NO_STYLE;
    m_tableStyle->SetIndent(0.0);
    m_tableStyle->SetName(u"表格样式1");
    return QUIR_OK;
}

// Records whichever style is current as body style 1, so it belongs after CreateStructureRoot and
// before a switch to the second style.
void CZulDocBuilder::SetBodyStyleFont(const char16_t* face, double size, const char*, bool flagA, bool flagB)
{
    if (m_currentBodyStyle == nullptr)
        return;
    GiveStyleFont(m_currentBodyStyle, face, size, flagA, flagB);
    m_bodyStyle1 = m_currentBodyStyle;
}

// Only registers the style; pieces keep using the current one until SelectBodyStyle(false).
int32_t CZulDocBuilder::CreateSecondBodyStyle(const char16_t* face, double size, const char*, bool flagA, bool flagB)
{
    IQOBPieceStyle* style = m_styleTable ? m_styleTable->AddPieceStyle() : nullptr;
    if (style == nullptr)
        return QUIR_E_NO_STYLE;
    style->SetAlign(kJustified);
    style->SetName(u"正文样式2");
    GiveStyleFont(style, face, size, flagA, flagB);
    m_bodyStyle2 = style;
    return QUIR_OK;
}

void CZulDocBuilder::SelectBodyStyle(bool first)
{
    IQOBPieceStyle* style = first ? m_bodyStyle1 : m_bodyStyle2;
    // A style not created yet leaves the current choice in place.
    if (style != nullptr)
        m_currentBodyStyle = style;
}

// Each call replaces the style that later titles use. Without a face it gets neither font nor
// name, and the name counter does not advance.
int32_t CZulDocBuilder::CreateTitleStyle(const char16_t* face, double size, const char*, bool flagA, bool flagB)
{
    m_titleStyle = m_styleTable ? m_styleTable->AddPieceStyle() : nullptr;
    if (m_titleStyle == nullptr)
        return QUIR_E_NO_STYLE;
    if (face != nullptr) {
        GiveStyleFont(m_titleStyle, face, size, flagA, flagB);
        m_titleStyle->SetName(Numbered(u"标题样式", ++m_titleStyleCount).c_str());
    }
    m_titleStyle->SetIndent(0.0);
    return QUIR_OK;
}

// Appends one piece, opening whichever of section, paragraph and fragment is not open. Mode 1
// holds the paragraph open for a continuation, and mode 2 on the next call joins it. Example: a
// text piece with mode 1, endsParagraph and endsFragment closes 片段1 but keeps its paragraph; the
// next piece, with mode 2, becomes 块1 of 片段2 there and adds no second marker.
int32_t CZulDocBuilder::AddStructurePiece(CZulPageBuilder* page, int32_t pieceKind, bool endsParagraph,
                                          bool attachContent, int32_t markerValue, bool endsFragment, double width,
                                          double height, int32_t mode)
{
    (void)width;
    (void)height;
    if (m_continuation) {
        m_continuation = false;
        // The expected continuation did not come, so the held paragraph is given up and fragment
        // numbering restarts.
        if (mode != 2) {
            m_paragraph = nullptr;
            m_fragmentCount = 0;
        } else {
            // The paragraph got its marker in its first part; this keeps the continued text from
            // adding another.
            m_markerPending = true;
        }
    }
    if (mode == 1)
        m_continuation = true;

    if (m_section == nullptr) {
        m_section = m_story ? m_story->AddSection() : nullptr;
        if (m_section == nullptr)
            return QUIR_E_NO_STRUCTURE;
        m_section->SetName(Numbered(u"节", ++m_sectionCount).c_str());
    }
    if (m_paragraph == nullptr) {
        m_paragraph = m_section->AddParagraph();
        if (m_paragraph == nullptr)
            return QUIR_E_NO_PARAGRAPH;
        m_paragraph->SetName(Numbered(u"段落", ++m_paragraphCount).c_str());
    }
    if (m_fragment == nullptr) {
        m_fragment = m_paragraph->AddFragment();
        if (m_fragment == nullptr)
            return QUIR_E_NO_PARAGRAPH;
        m_fragment->SetName(Numbered(u"片段", ++m_fragmentCount).c_str());
        // The page is set only when a fragment is created, so text moving to another page needs
        // endsFragment on the last piece before it.
        if (page != nullptr)
            m_fragment->SetPage(page->page);
    }
    // While this flag is set, a paragraph is under way and adds no marker. For text pieces A, B, C
    // with B ending the paragraph, A adds a marker, B clears the flag and C adds the next marker.
    if (m_markerPending) {
        if (endsParagraph)
            m_markerPending = false;
    } else if (pieceKind == 0) {
        if (IQOBMarker* marker = m_fragment->AddMarker()) {
            marker->SetType(kTextMarker);
            marker->SetValue(markerValue);
        }
        m_markerPending = !endsParagraph;
    }
    m_block = m_fragment->AddPiece();
    if (m_block == nullptr)
        return QUIR_E_NO_PARAGRAPH;
    m_block->SetName(Numbered(u"块", ++m_blockCount).c_str());
    if (pieceKind == 2) {
        m_block->SetType(kTablePiece);
        // The table style is made on first need, so documents without tables have none.
        if (m_tableStyle == nullptr)
            CreateTableStyle();
        m_block->SetStyle(m_tableStyle);
    } else {
        // Text pieces, kind 0, get no SetType call and keep the type they were created with.
        if (pieceKind == 1)
            m_block->SetType(kPicturePiece);
        m_block->SetStyle(m_currentBodyStyle);
    }
    if (attachContent && page != nullptr)
        m_block->AddPageBlock(page->GetContentLayer());
    if (endsParagraph && !m_continuation) {
        m_paragraph = nullptr;
        m_fragmentCount = 0;
    }
    // Ending a paragraph also ends its fragment, while endsFragment alone lets the paragraph run
    // on. Block numbers restart with each fragment.
    if ((endsParagraph && !m_continuation) || endsFragment) {
        m_fragment = nullptr;
        m_blockCount = 0;
    }
    return QUIR_OK;
}

// Starts a new section whose first paragraph holds just the title. The section stays open, so body
// pieces that follow land in it, and the section number keeps counting through the whole document.
int32_t CZulDocBuilder::AddTitlePiece(IQOBPageBlock* contentLayer, CZulPageBuilder* page)
{
    m_paragraphCount = m_fragmentCount = m_blockCount = 0;
    m_section = m_story ? m_story->AddSection() : nullptr;
    if (m_section == nullptr)
        return QUIR_E_NO_STRUCTURE;
    m_section->SetName(Numbered(u"节", ++m_sectionCount).c_str());
    m_paragraph = m_section->AddParagraph();
    m_fragment = m_paragraph ? m_paragraph->AddFragment() : nullptr;
    m_block = m_fragment ? m_fragment->AddPiece() : nullptr;
    if (m_block == nullptr)
        return QUIR_E_NO_PARAGRAPH;
    m_paragraph->SetName(Numbered(u"段落", ++m_paragraphCount).c_str());
    m_fragment->SetName(Numbered(u"片段", ++m_fragmentCount).c_str());
    if (page != nullptr)
        m_fragment->SetPage(page->page);
    m_block->SetName(Numbered(u"块", ++m_blockCount).c_str());
    m_block->SetStyle(m_titleStyle);
    if (contentLayer != nullptr)
        m_block->AddPageBlock(contentLayer);
    // Clearing these makes the next body piece open its own paragraph and fragment instead of
    // joining the title.
    m_paragraph = nullptr;
    m_fragment = nullptr;
    m_paragraphCount = m_fragmentCount = m_blockCount = 0;
    return QUIR_OK;
}
