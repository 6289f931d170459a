// The structure and style table readers over hostile parts, then what the
// reflow asks of a style table read (its ID index and its CSS style sheet)
// and of a structure read: outline entries, paragraph ranges, references,
// markers' items and the paragraphs as story units (without pages) with
// their XHTML; a short text laid out, drawn and hit tested under a style
// table read.
// Bit 3 of the first byte reads the rest as a story part of its own (root
// "Story") through the feed that hands its paragraphs over one by one.
// The first byte chooses version (low two bits: 1.1, 1.2) and subset (bit 2:
// QUIR_M or QUIR_Full); the rest is a part as XML text or binary XML.
#include <cstdint>
#include <memory>

#include <vector>

#include "fonts/FontCache.h"
#include "model/QuirStructure.h"
#include "parts/FileContext.h"
#include "parts/StoryPartFeed.h"
#include "parts/StructureItems.h"
#include "parts/StructureParts.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/StyleSheet.h"
#include "reflow/XhtmlWriter.h"
#include "render/RenderDevice.h"
#include "schema/PartReader.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/StructureWriter.h"
#include "storage/SaxHandler.h"

namespace {

// The one paragraph of a unit, for the XHTML writer.
class UnitParagraph final : public IQuirParagraphSource {
public:
    explicit UnitParagraph(CQuirParagraphUnit& unit) : m_unit(unit) {}
    CQuirReflowItemList* GetParagraphItems(int32_t) override { return m_unit.GetItems(); }

private:
    CQuirParagraphUnit& m_unit;
};

void WalkUnit(CQuirParagraphUnit& unit, CQuirDiagnostics& diagnostics)
{
    CQuirParagraph& paragraph = unit.Paragraph();
    ReferencesObject(paragraph, 1, 1);
    for (const auto& fragment : paragraph.Fragment) {
        CQuirReflowItemList items;
        for (const auto& child : fragment->Items) {
            child->RefersToObject(fragment->PageID, 1);
            if (auto* marker = dynamic_cast<CQuirMarker*>(child.get())) {
                ValidateMarker(*marker, &diagnostics);
                EmitAndCount(*marker, items, 0, nullptr, 1, nullptr);
            }
        }
        EndFragmentParagraph(*fragment, items);
        CountFragmentItems(*fragment);
        DestroyReflowItems(items);
    }
    unit.LoadItems(nullptr, 1);
    UnitParagraph single(unit);
    CWideString xhtml;
    WriteParagraphs(0, &single, nullptr, 1, xhtml, nullptr);
    double distance = 0, point[2];
    int32_t offset = 0, page = 0;
    unit.GetPageCharOffset(1, &offset);
    unit.HitTest(1, 0, 0, &distance, &offset);
    unit.GetCharPosition(0, &page, point);
    unit.GetItemAt(0);
    unit.EndsWithPageBreak();
}

void WalkStructure(CQuirStructureRoot& root, CQuirDiagnostics& diagnostics)
{
    std::vector<QuirOutlineEntry> entries;
    for (const auto& story : root.Story)
        AppendOutlineEntries(entries, *story);
    for (int32_t target : {0, 1, 2, static_cast<int32_t>(entries.size())}) {
        int32_t counter = 0, end = 0, left = target;
        for (const auto& story : root.Story)
            if (FindParagraphRange(left, *story, counter, end))
                break;
    }
    for (auto& unit : MakeParagraphUnits(root, nullptr))
        WalkUnit(*unit, diagnostics);
    // The copies, ID translations and pruning of page insertion and removal.
    const QuirPageNumberOf pageNumber = [](int32_t id) { return id > 0 ? id % 4 : 0; };
    const QuirStructureIdTranslation translate{[](int32_t id) { return id ^ 0x40; }, [](int32_t) { return 7; }};
    for (const auto& story : root.Story)
        if (std::unique_ptr<CQuirStory> part = CopyStoryRange(*story, pageNumber, 1, 3)) {
            TranslateStoryRefs(*part, translate);
            PruneStoryPages(*part, {0x41, 0x42});
        }
}

// The table's reflow options (direction, hyphenation, text flags, size
// limit) and its first style steer a layout of a short text in a small box,
// its drawing, a hit test and a line's items.
void LayOutUnder(const CQuirStyleTable& table)
{
    static CQuirFileContext* context = [] {
        auto* made = new CQuirFileContext(u"/nonexistent/");
        CZemFontCache::EnsureCreated(made);
        return made;
    }();
    constexpr int kSide = 96;
    CZemFlowLayout layout(context);
    layout.SetStyleTable(&table);
    auto* piece = new CQuirTextPiece(CWideString(u"Reflowed hyphenation text\n\u4e2d\u6587 end"), 0, 1);
    piece->style = table.PieceStyle.empty() ? nullptr : table.PieceStyle.front().get();
    piece->paragraphStyle = piece->style;
    CQuirReflowItemList pieces = {piece, new CQuirLineBreakItem(0)};
    layout.SetBox(kSide, kSide, 1.0, 96);
    CQuirLayoutContext load(nullptr);
    if (layout.LayoutRegion(&load, &pieces, 0, true, 0) == 0 && !layout.Lines().empty()) {
        const int32_t lines = static_cast<int32_t>(layout.Lines().size());
        std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xFFFFFFFFu);
        const RenderTarget target = OpaqueBufferTarget(pixels.data(), kSide, kSide, 96);
        std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, &target));
        if (device && device->Attach(ZEM_TARGET_BUFFER, &target, false, 0)) {
            layout.DrawGlyphs(0, 0, &load, device.get(), lines - 1, 0, 0);
            device->Detach();
        }
        int32_t glyph = -1;
        layout.HitTestLines(kSide / 3.0, kSide / 4.0, 0, lines, 0, 0, &glyph);
        ZemFlowItem items[8];
        int32_t count = 8;
        layout.GetLineBoxes(lines - 1, &count, false, items, 0, 0);
    }
    DestroyReflowItems(pieces);
}

// A story part read paragraph by paragraph, each walked as a story unit.
void ReadStoryPart(int32_t version, int32_t subset, const uint8_t* data, size_t size)
{
    CQuirSchemaElement* root = StoryPartRoot(version, subset);
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    if (!root || !reader || size == 0)
        return;
    CQuirDiagnostics diagnostics;
    CQuirStory story;
    CQuirSchemaSaxHandler handler(root, &story, &diagnostics);
    size_t count = 0;
    CQuirStoryPartFeed feed(handler, [&](std::unique_ptr<CQuirParagraph> paragraph) {
        CQuirParagraphUnit unit(std::move(paragraph), nullptr);
        WalkUnit(unit, diagnostics);
        if (++count > 1000)
            throw CQuirReadAbort("enough");
    });
    reader->SetHandler(&feed);
    reader->ParseMemory(data, static_cast<int64_t>(size));
    reader->SetHandler(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int32_t version = (data[0] & 1) ? kQuirVersion12 : kQuirVersion11;
    int32_t subset = (data[0] & 4) ? QUIR_SUBSET_FULL : QUIR_SUBSET_M;
    CQuirSchema* schema = GetSchema(version, subset);
    if (!schema)
        return 0;
    if (data[0] & 8) {
        ReadStoryPart(version, subset, data + 1, size - 1);
        return 0;
    }
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    ReadQuirPartBytes(*schema, *reader, data + 1, size - 1, u"/Doc_0/StyleTable.xml", diagnostics, part);
    if (part.Slot() == QUIR_ROOT_STYLE_TABLE && part.Object()) {
        auto* table = part.As<CQuirStyleTable>();
        table->RebuildIndex();
        for (const auto& style : table->PieceStyle)
            FindListItemByID(style->ID, table);
        char16_t* css = nullptr;
        if (table->GetCSS(&css, (data[0] & 2) ? 0.0 : 0.25) == 0)
            delete[] css;
        LayOutUnder(*table);
    } else if (part.Slot() == QUIR_ROOT_STRUCTURE && part.Object()) {
        WalkStructure(*part.As<CQuirStructureRoot>(), diagnostics);
    }
    return 0;
}
