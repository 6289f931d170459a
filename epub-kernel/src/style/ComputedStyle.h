#pragma once
// Computed styles: a chain of matched-style ids (root first) becomes one
// complete record: the element's own matched style, the inherited groups of
// its ancestors and the initial values for the rest. One record per chain.
#include <cstdint>
#include <vector>

struct EKBookModel;
struct EKStyleRecord;

// Flags are OR-ed into the record, cached or not. With inheritOnly every entry
// of the chain counts as an ancestor. Null for an empty chain (unless
// inheritOnly) or when memory runs out.
EKStyleRecord* ComputeStyle(EKBookModel* book, const std::vector<int32_t>& chain, uint16_t flags,
                            bool inheritOnly);
