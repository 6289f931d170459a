#pragma once
// The schema a fuzz input's first byte chooses: its low two bits the version
// (1.0, 1.1, 1.2), the next three the subset (QUIR_A, QUIR_P, QUIR_I, QUIR_M,
// QUIR_Full).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "schema/PartReader.h"
#include "schema/SchemaItems.h"
#include "storage/SaxHandler.h"

inline CQuirSchema* FuzzPartSchema(uint8_t selector)
{
    const int32_t versions[] = {kQuirVersion10, kQuirVersion11, kQuirVersion12, kQuirVersion12};
    const int32_t subsets[] = {QUIR_SUBSET_A, QUIR_SUBSET_P, QUIR_SUBSET_I, QUIR_SUBSET_M, QUIR_SUBSET_FULL};
    return GetSchema(versions[selector & 3], subsets[(selector >> 2) % 5]);
}

// Reads the part that follows the selector byte with the real grammars; the
// reader's result (-1 when the input chooses no schema).
inline int32_t ReadFuzzPart(const uint8_t* data, size_t size, CQuirDiagnostics& diagnostics, CQuirPartObject& part)
{
    CQuirSchema* schema = size < 2 ? nullptr : FuzzPartSchema(data[0]);
    if (!schema)
        return -1;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    return ReadQuirPartBytes(*schema, *reader, data + 1, size - 1, u"/part.xml", diagnostics, part);
}
