// Text units of a hostile resource part measured and extracted. The input is
// a byte that picks the units' directions, then a resource part (XML text of
// version 1.2, QUIR_Full). Every text unit's runs are built, measured,
// asked for glyph positions and bounds, made into chunks that meet their
// neighbours as the page text does, cut into sub-range boxes and written
// back as XML.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"
#include "fonts/FontCache.h"
#include "model/QuirDocModel.h"
#include "parts/FileContext.h"
#include "schema/PartReader.h"
#include "serializers/TextUnitWriter.h"
#include "storage/SaxHandler.h"
#include "text/TextExtraction.h"
#include "text/TextLayout.h"
#include "text/TextRuns.h"

// Parses the bytes after the first into a resource part and takes its text units in group order
// through measuring, bounds, runs and writing. Each run visited also leaves a chunk in one list
// shared by all units. A last pass over that list compares neighbours, so the end of one unit can
// meet the start of the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    CQuirSchema* schema = GetSchema(kQuirVersion12, QUIR_SUBSET_FULL);
    if (!schema)
        return 0;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    // The return value is not tested; the slot alone decides whether the run goes on.
    ReadQuirPartBytes(*schema, *reader, data + 1, size - 1, u"/res.xml", diagnostics, part);
    if (part.Slot() != QUIR_ROOT_RESOURCE)
        return 0;
    CQuirFileContext context(u"/nonexistent/");
    if (CZemFontCache::EnsureCreated(&context) != 0 && !context.GetFontCache())
        context.SetFontCache(new CZemFontCache());
    static const int32_t kTurns[4] = {0, 90, 180, 270};
    auto* res = part.As<CQuirResPart>();
    std::vector<CTextChunk> chunks;
    for (auto& group : res->Groups) {
        if (!group)
            continue;
        for (auto& item : group->Items) {
            auto* unit = dynamic_cast<CQuirTextUnit*>(item.get());
            if (!unit)
                continue;
            unit->SetFileContext(&context);
            // Bits 0-1 pick the reading direction and bits 2-3 the character direction: a selector
            // of 6 gives 180 and 90.
            unit->ReadDirection = kTurns[selector & 3];
            unit->CharDirection = kTurns[(selector >> 2) & 3];
            EnsureMeasured(*unit);
            double box[4];
            GetTextUnitBounds(*unit, box);
            for (int32_t index = 0; index < unit->RunCount && index < 64; ++index) {
                double* positions = nullptr;
                int32_t count = 0;
                if (GetGlyphPositions(index, &count, *unit, CFloatMatrix(), &positions) == 0)
                    delete[] positions;
                TextRun* run = TextRunAt(*unit, index);
                if (!run)
                    break;
                const int32_t length = static_cast<int32_t>(run->text.size());
                // Each range runs from first to the end of the run, so a length of 3 gives (-1, 4)
                // down to (3, 0), with both the start before the text and the empty tail tried.
                for (int32_t first = -1; first <= length && first < 8; ++first)
                    SubRangeBox(box, run, unit->ReadDirection, first, length - first);
                chunks.emplace_back();
                MakeChunk(run, chunks.back(), nullptr, unit->ReadDirection);
            }
            MeasureAll(*unit);
            CEosDynamicMemoryStream written;
            if (std::unique_ptr<IXmlWriter> writer{CreateXmlTextWriter(&written)}) {
                const XmlWriterOptions options;
                writer->StartDocument(&options);
                writer->StartElement(u"Text");
                // The shifts overlap, as the first keeps the top two bits too: 0xB0 gives 1 + 11 %
                // 3 = 3 and 0x100 + 2 = 0x102.
                WriteTextUnitElement(*unit, writer.get(), 1 + (selector >> 4) % 3, 0x100 + (selector >> 6) % 3);
                writer->EndElement(u"Text");
                writer->EndDocument();
            }
            // The context is declared after the part and so destroyed before it; the units must
            // not keep its address.
            unit->SetFileContext(nullptr);
        }
    }
    for (size_t i = 1; i < chunks.size(); ++i) {
        CTextChunk& previous = chunks[i - 1];
        if (SameLine(previous, chunks[i])) {
            if (!IsRepeat(previous, chunks[i]))
                InsertGap(previous, chunks[i]);
        } else {
            // The first pair has no chunk before it, hence the null.
            JoinHyphen(&chunks[i], previous, i > 1 ? &chunks[i - 2] : nullptr);
        }
    }
    return 0;
}
