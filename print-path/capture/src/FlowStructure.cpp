// The reflow structure of a job with Word areas.
#include "FlowStructure.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "FlowRegions.h"
#include "PrnQUIRDoc.h"
#include "PrnQUIRPage.h"
#include "WordInfoLibrary.h"
#include "platform/CodePage.h"
#include "qob/QOBDoc.h"
#include "qob/objects/Structure.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/StructureStyle.h"

namespace printcap {
namespace {

// Piece type by region kind.
int32_t PieceType(int32_t kind)
{
    switch (kind) {
    case 0:
        return QOB_PIECE_PLAIN;
    case 1:
        return QOB_PIECE_GRAPH;
    case 2:
        return QOB_PIECE_IMAGE;
    case 3:
        return QOB_PIECE_TABLE;
    case 4:
        return QOB_PIECE_FORMULA;
    default:
        return QOB_PIECE_PLAIN;
    }
}

// Word's alignment (1 centred, 2 right) to the piece's (1 right, 2 centre).
int32_t PieceAlign(int32_t align)
{
    return align == 1 ? 2 : align == 2 ? 1 : 0;
}

// Differs from PieceAlign only for 3, which is kept here and becomes 0 there.
int32_t StyleAlign(int32_t align)
{
    return align == 1 ? 2 : align == 2 ? 1 : align == 3 ? 3 : 0;
}

std::u16string Numbered(const char16_t* name, int32_t n)
{
    return name + platform::Utf8ToUtf16(std::to_string(n)).value_or(u"");
}

// Styles shared by entries that look alike.
class CPieceStyleCache {
public:
    CPieceStyleCache(IQOBStyleTable* table, int32_t version) : m_table(table), m_version(version) {}

    // Returns the first cached style that matches, or makes one. The region kind is not part of
    // the match, so a shared style keeps the type and name given by the entry that created it.
    // Null means the table is missing or refused a style, and the caller gives up on it.
    IQOBPieceStyle* StyleFor(const FlowEntry& entry, int32_t regionKind)
    {
        for (const Cached& cached : m_cached)
            if (Matches(cached.entry, entry))
                return cached.style;
        IQOBPieceStyle* style = m_table ? m_table->AddPieceStyle() : nullptr;
        if (!style)
            return nullptr;
        if (m_version < 2)
            style->SetType(PieceType(regionKind));
        const char16_t* name = regionKind == 3 ? u"表格样式" : regionKind == 4 ? u"公式样式" : u"正文样式";
        // Each base name has its own counter starting at 0, so the first two table styles end in 0
        // and 1. Paragraphs, fragments and pieces are numbered from 1.
        style->SetName(Numbered(name, m_counters[name]++).c_str());
        style->SetAlign(StyleAlign(entry.align));
        // Entries without a face, such as tables and pictures, get a style without a font.
        if (entry.hasFace && !entry.face.empty() && entry.size > 0 && std::isfinite(entry.size)) {
            const PieceStyleFont font{entry.face.c_str(), entry.size, QOB_PIECE_FONT_UCS2, entry.italic ? 1 : 0,
                                      entry.bold ? 1 : 0};
            style->AddFont(&font);
        }
        // Red sits in the lowest byte: 0x336699 gives 153, 102, 51.
        const int32_t rgb[3] = {entry.color & 0xFF, (entry.color >> 8) & 0xFF, (entry.color >> 16) & 0xFF};
        style->SetTextColor(rgb);
        m_cached.push_back({entry, style});
        return style;
    }

private:
    struct Cached {
        FlowEntry entry;
        IQOBPieceStyle* style;
    };

    // Pictures and tables compare by alignment alone, since their font fields carry nothing. Other
    // entries without a face match on kind only; those with one have to agree in every style
    // field.
    static bool Matches(const FlowEntry& cached, const FlowEntry& entry)
    {
        if (cached.kind != entry.kind)
            return false;
        if (entry.kind == kFlowPicture || entry.kind == kFlowTable)
            return cached.align == entry.align;
        if (!cached.hasFace)
            return !entry.hasFace;
        return entry.hasFace && cached.face == entry.face && cached.bold == entry.bold &&
               cached.italic == entry.italic && cached.align == entry.align && cached.color == entry.color &&
               std::fabs(cached.size - entry.size) < 0.0001;
    }

    IQOBStyleTable* m_table;
    int32_t m_version;
    std::vector<Cached> m_cached;
    std::map<std::u16string, int32_t> m_counters;
};

// The page's regions when it is in the book and holds printed objects.
const std::list<FlowRegion>* RegionsInBook(const CPrnQUIRDoc& document, CPrnPage* printed)
{
    const std::vector<int32_t>& map = document.PageNumberMap();
    auto* page = dynamic_cast<CPrnQUIRPage*>(printed);
    // A page of another class fails the cast and gets -1, which the test below refuses before the
    // map is indexed.
    const int32_t index = page ? page->Index() : -1;
    // Pages removed as blank are not in the book.
    if (!page || !page->Flow() || !page->BuilderPage() || index < 0 || size_t(index) >= map.size() ||
        map[size_t(index)] == 0)
        return nullptr;
    return &page->Flow()->Regions();
}

}  // namespace

// Turns the chains into one story with one section: each region with entries becomes a fragment,
// each entry with a block a piece. It needs the finished regions and the page number map, so it
// belongs after printing. An error ends it at once and leaves what was already added.
int32_t BuildFlowStructure(CPrnQUIRDoc& document)
{
    // Nothing to structure: no root is made (an empty story or style table
    // would fail the save).
    bool any = false;
    for (CPrnPage* printed : document.Pages())
        if (const std::list<FlowRegion>* regions = RegionsInBook(document, printed))
            for (const FlowRegion& region : *regions)
                any = any || !region.entries.empty();
    if (!any)
        return 0;
    IQOBStructureRoot* root = document.BuilderDoc() ? document.BuilderDoc()->GetStructureRoot() : nullptr;
    IQOBStory* story = root ? root->AddStory() : nullptr;
    IQOBSection* section = story ? story->AddSection() : nullptr;
    // The chain above passes null along, so this one test also covers a missing document, root or
    // story.
    if (!section)
        return kPrintNoStructureRoot;
    story->SetName(u"文章1");
    section->SetName(u"节1");
    CPieceStyleCache styles(root->GetStyleTable(), document.QUIRVersion());
    IQOBParagraph* paragraph = nullptr;
    // The last region that had entries. It is kept across pages, so a paragraph can go on from the
    // foot of one page to the top of the next.
    const FlowRegion* handled = nullptr;
    int32_t paragraphs = 0, fragments = 0;
    for (CPrnPage* printed : document.Pages()) {
        const std::list<FlowRegion>* regions = RegionsInBook(document, printed);
        if (!regions)
            continue;
        // The plain cast is enough because RegionsInBook returns regions only after its
        // dynamic_cast to this class succeeded.
        IQOBPage* builderPage = static_cast<CPrnQUIRPage*>(printed)->BuilderPage();
        for (const FlowRegion& region : *regions) {
            if (region.entries.empty())
                continue;
            // Both sides have to agree on a join: if the last region of page 1 has continuesNext
            // and the first of page 2 continuesPrevious, the second becomes fragment 2 of the same
            // paragraph. Regions from RegisterBodyBlock carry neither flag and so stand alone.
            if (!paragraph || !region.continuesPrevious || !handled || !handled->continuesNext) {
                paragraph = section->AddParagraph();
                if (!paragraph)
                    return kPrintNoStructureObject;
                paragraph->SetName(Numbered(u"段落", ++paragraphs).c_str());
                fragments = 0;
            }
            handled = &region;
            IQOBFragment* fragment = paragraph->AddFragment();
            if (!fragment)
                return kPrintNoStructureObject;
            fragment->SetPage(builderPage);
            fragment->SetName(Numbered(u"片段", ++fragments).c_str());
            int32_t pieces = 0;
            for (const FlowEntry& entry : region.entries) {
                // An entry whose block or frame could not be made has nothing to refer to;
                // skipping it uses up no piece number.
                if (!entry.block)
                    continue;
                IQOBPiece* piece = fragment->AddPiece();
                IQOBPieceStyle* style = piece ? styles.StyleFor(entry, region.kind) : nullptr;
                if (!style)
                    return kPrintNoStructureObject;
                piece->SetName(Numbered(u"块", ++pieces).c_str());
                piece->SetAlign(PieceAlign(region.align));
                piece->SetType(PieceType(region.kind));
                piece->SetStyle(style);
                // For a table or formula this is the outer block that shows the frame, not the
                // inner one holding the printed objects.
                piece->AddPageBlock(entry.block);
            }
        }
    }
    return 0;
}

}  // namespace printcap
