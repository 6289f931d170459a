#pragma once
// The schema a fuzz input's first byte chooses: its low two bits the version
// (1.0, 1.1, 1.2), the next three the subset (QUIR_A, QUIR_P, QUIR_I, QUIR_M,
// QUIR_Full).
#include <cstdint>

#include "schema/SchemaItems.h"

inline CQuirSchema* FuzzPartSchema(uint8_t selector)
{
    const int32_t versions[] = {kQuirVersion10, kQuirVersion11, kQuirVersion12, kQuirVersion12};
    const int32_t subsets[] = {QUIR_SUBSET_A, QUIR_SUBSET_P, QUIR_SUBSET_I, QUIR_SUBSET_M, QUIR_SUBSET_FULL};
    return GetSchema(versions[selector & 3], subsets[(selector >> 2) % 5]);
}
