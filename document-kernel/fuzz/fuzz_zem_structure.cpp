// The structure and style table readers over hostile parts, then what the
// reflow asks of a style table read: its ID index and its CSS style sheet.
// The first byte chooses version (low two bits: 1.1, 1.2) and subset (bit 2:
// QUIR_M or QUIR_Full); the rest is a part as XML text or binary XML.
#include <cstdint>
#include <memory>

#include "model/QuirStructure.h"
#include "reflow/StyleSheet.h"
#include "schema/PartReader.h"
#include "storage/SaxHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int32_t version = (data[0] & 1) ? kQuirVersion12 : kQuirVersion11;
    int32_t subset = (data[0] & 4) ? QUIR_SUBSET_FULL : QUIR_SUBSET_M;
    CQuirSchema* schema = GetSchema(version, subset);
    if (!schema)
        return 0;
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
    } else if (part.Slot() == QUIR_ROOT_STRUCTURE && part.Object()) {
        for (const auto& story : part.As<CQuirStructureRoot>()->Story)
            story->GetSectionCount();
    }
    return 0;
}
