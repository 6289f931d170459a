// The validating part reader with the real grammars over hostile parts. The
// first byte chooses the schema: its low two bits the version (1.0, 1.1,
// 1.2), the next three the subset (QUIR_A, QUIR_P, QUIR_I, QUIR_M,
// QUIR_Full). The rest is a part as XML text, read into the model and then
// destroyed with it.
#include <cstdint>
#include <memory>

#include "FuzzPartSchema.h"
#include "schema/PartReader.h"
#include "storage/SaxHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    if (ReadFuzzPart(data, size, diagnostics, part) < 0)
        return 0;
    for (int32_t i = 0; i < diagnostics.GetCount(); ++i)
        diagnostics.GetEntry(i);
    return 0;
}
