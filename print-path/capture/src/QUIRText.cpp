// Text runs of a printed page.
#include "QUIRText.h"

#include <cmath>
#include <cstring>

#include "FlowRegions.h"
#include "PrintEnv.h"
#include "PrnQUIRPage.h"
#include "qob/QOBResource.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Text.h"

namespace {

// Direction values a text object takes; anything else is written as 0.
int32_t TextDirection(int32_t degrees)
{
    // The match is exact: 45, -90 and 360 all become 0.
    return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
}

// A run whose numbers are not all finite cannot be placed: it is skipped.
bool Finite(const TextRecord& run)
{
    // Works on copies from CopyRun, which has zeroed a matrix or origin whose flag is off, so
    // leftover values there cannot reject a run.
    bool finite = std::isfinite(run.size) && std::isfinite(run.originX) && std::isfinite(run.originY) &&
                  std::isfinite(run.charDistance);
    for (double m : run.matrix)
        finite = finite && std::isfinite(m);
    return finite;
}

}  // namespace

void CQUIRText::CopyRun(const TextRecord& from, TextRecord& to)
{
    std::memcpy(&to, &from, sizeof to);
    // The text is read within its units, terminated or not.
    to.text[kPrintTextUnits - 1] = u'\0';
    // Later code reads the matrix without looking at the flag: CanContinueText compares all six
    // numbers and EmitRun takes the translation from it. Leftovers would split runs or shift them.
    if (from.matrixFlag == 0)
        std::fill_n(to.matrix, 6, 0.0);
    if (from.originFlag <= 0) {
        to.originX = 0;
        to.originY = 0;
    }
}

void CQUIRText::CollectRun(const TextRecord& run)
{
    auto copy = std::make_unique<TextRecord>();
    CopyRun(run, *copy);
    m_runs.push_back(std::move(copy));
}

// Compares what is set once per text object or its reference. Origin and charDistance are left out
// because each text code carries its own.
bool CQUIRText::CanContinueText(const TextRecord& run, const TextRecord* previous)
{
    if (!previous)
        return false;
    // Sizes 10.5 and 10.505 may join, 10.5 and 10.52 may not. The negated test also refuses a size
    // that is not a number.
    if (run.fontId != previous->fontId || !(std::fabs(run.size - previous->size) < 0.01))
        return false;
    if (run.readDirection != previous->readDirection || run.charDirection != previous->charDirection)
        return false;
    if (run.styleA != previous->styleA || run.styleB != previous->styleB || run.joinKey1 != previous->joinKey1 ||
        run.joinKey2 != previous->joinKey2 || run.color != previous->color || run.matrixFlag != previous->matrixFlag)
        return false;
    for (int k = 0; k < 6; ++k)
        if (run.matrix[k] != previous->matrix[k])
            return false;
    // A page without flow regions accepts every origin.
    return true;
}

// The previous run must exist; Flush makes sure by testing CanContinueText first. Positions come
// from the matrix translation when the run has a matrix, else from its origin.
bool CQUIRText::SameArea(const TextRecord& previous, const TextRecord& run) const
{
    const CFlowPage* flow = m_page->Flow();
    if (!flow)
        return true;
    const auto x = [](const TextRecord& r) { return r.matrixFlag ? r.matrix[4] : r.originX; };
    const auto y = [](const TextRecord& r) { return r.matrixFlag ? r.matrix[5] : r.originY; };
    return flow->SameFlowArea(x(previous), y(previous), x(run), y(run), run.size);
}

// One draw parameter serves all runs of the page with the same styles and color. A failed creation
// is not remembered, so the next run tries again, and the run is then emitted without a parameter.
IQOBDrawParam* CQUIRText::ColorParam(const TextRecord& run)
{
    for (const ColorEntry& entry : m_colors)
        if (entry.styleA == run.styleA && entry.styleB == run.styleB && entry.color == run.color)
            return entry.param;
    IQOBObjectFactory* factory = m_document->Factory();
    auto* param = factory ? static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM)) : nullptr;
    if (!param)
        return nullptr;
    // The lowest byte goes first: 0x336699 gives 153, 102, 51.
    param->SetFillColor(int32_t(run.color & 0xFF), int32_t((run.color >> 8) & 0xFF), int32_t((run.color >> 16) & 0xFF));
    if (m_page->Resources())
        m_page->Resources()->AddObject(param);
    m_colors.push_back({run.styleA, run.styleB, run.color, run.readDirection, param});
    return param;
}

int32_t CQUIRText::Flush()
{
    if (!m_page)
        return kPrintNoPage;
    int32_t result = 0;
    const TextRecord* previous = nullptr;
    for (const auto& run : m_runs) {
        // A skipped run leaves previous and m_current as they were, so the run after it can still
        // join the one before it.
        if (run->text[0] == u'\0' || !Finite(*run))
            continue;
        FontRecord* font = m_document->FindFont(run->fontId);
        if (!font)
            continue;
        // Runs of different sizes share one font record, so it takes this run's size before it is
        // handed on.
        font->size = run->size;
        if (!font->font)
            continue;
        // m_current is null after a failed object or reference, which forces a new object even
        // when the attributes agree.
        const bool joins = m_current && CanContinueText(*run, previous) && SameArea(*previous, *run);
        IQOBDrawParam* param = ColorParam(*run);
        result = EmitRun(*run, *font, joins, param);
        previous = run.get();
    }
    // The previous run must outlive the loop: free the runs only now.
    m_runs.clear();
    // The next Flush has no previous run, so it must start with a new object.
    m_current = nullptr;
    return result;
}

// Each run adds one text code; only a run that does not join also creates the object, its
// reference and its place on the page.
int32_t CQUIRText::EmitRun(const TextRecord& run, FontRecord& font, bool joins, IQOBDrawParam* param)
{
    if (!m_document->Template())
        return kPrintNoTemplate;
    IQOBObjectFactory* factory = m_document->Factory();
    if (!joins) {
        m_current = factory ? static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT)) : nullptr;
        if (!m_current)
            return kPrintNoObject;
        m_current->SetFont(font.font);
        m_current->SetFontSize(run.size);
    }
    const size_t length = std::char_traits<char16_t>::length(run.text);
    std::vector<uint32_t> glyphs;
    std::vector<CGTransformRecord> mapping;
    if (m_document->WillEmbed(font)) {
        for (size_t i = 0; i < length; ++i) {
            // Records every unit of an embedded font's text in order on the font's list, with -1
            // in the field that does not apply: "AB" with codeKind 0 adds {-1, 65} and {-1, 66}.
            // The nodes stay linked to the font record after this call.
            auto* node = new FontCodeNode{run.codeKind != 0 ? int32_t(run.text[i]) : -1,
                                          run.codeKind != 0 ? -1 : int32_t(run.text[i]), nullptr};
            (font.codesTail ? font.codesTail->next : font.codesHead) = node;
            font.codesTail = node;
        }
    } else if (run.codeKind == 0) {
        // The units serve as glyph numbers, one transform for each. The glyphs must be complete
        // before their addresses are taken, as growing the vector would leave the mapping pointing
        // at freed memory.
        glyphs.assign(run.text, run.text + length);
        mapping.reserve(length);
        for (size_t i = 0; i < length; ++i)
            mapping.push_back(CGTransformRecord{int32_t(i), 1, 1, &glyphs[i], 0, nullptr});
    }
    TextCodeRecord code {};
    code.text = run.text;
    code.x = run.originX;
    code.y = run.originY;
    // Distances up to 0.1, negative ones included, count as none: 0.08 becomes 0, while 0.5 is
    // kept.
    code.charDistance = run.charDistance > 0.1 ? run.charDistance : 0.0;
    code.transformCount = int32_t(mapping.size());
    code.transforms = mapping.empty() ? nullptr : mapping.data();
    m_current->AddTextCode(code);
    if (run.readDirection != 0)
        m_current->SetReadDirection(TextDirection(run.readDirection));
    if (run.charDirection != 0)
        m_current->SetCharDirection(TextDirection(run.charDirection));
    // A joined run is done here: the object already has its reference, color, matrix and block
    // from its first run.
    if (joins)
        return 0;

    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference) {
        // Without a reference the object is on no page, so no later run may join it.
        m_current = nullptr;
        return kPrintNoObject;
    }
    if (param)
        reference->SetDrawParam(param);
    reference->SetGraphicUnit(m_current);
    // Inside a table or formula frame the object is drawn from the frame's origin.
    double origin[2] = {0, 0};
    // Must come before the matrix is built, because it fills in origin.
    m_page->PlaceText(reference, run, font, origin);
    const bool matrix = run.matrixFlag != 0;
    // With a frame origin of (50, 80), a matrix translation of (60, 100) becomes (10, 20). A run
    // without a matrix gets the identity moved by (-50, -80).
    const float ctm[6] = {float(matrix ? run.matrix[0] : 1.0), float(matrix ? run.matrix[1] : 0.0),
                          float(matrix ? run.matrix[2] : 0.0), float(matrix ? run.matrix[3] : 1.0),
                          float(run.matrix[4] - origin[0]), float(run.matrix[5] - origin[1])};
    reference->SetCTM(ctm);
    if (m_document->QUIRVersion() == 0)
        reference->SetBoundary(QOBRect{0, 0, 0, 0});
    if (m_page->Resources())
        m_page->Resources()->AddObject(m_current);
    return 0;
}
